#pragma once
// The port list of the main window: which entries it shows and which one is selected after a
// scan. The serial ports come from the system in device order; USB-link writers follow them.
#include <string>
#include <vector>

#include "platform/PortList.h"

namespace vor {

struct PortChoice {
  std::vector<std::string> labels;  // "friendly name (device)"; "VOR USB Writer (USBn)"
  int selected = -1;                // -1 only when the list is empty
};

// savedIndex is Main_COMx. A USB-serial cable of the auto-selected kind wins over it (the last
// such cable in the list), and an attached USB-link writer wins over both (the first one).
// An index past the list becomes 0.
PortChoice choosePorts(const std::vector<PortEntry>& ports, int usbLinkCount, int savedIndex);

// The text of a USB-link entry.
std::string usbLinkLabel(int number);

// What the worker makes of the selected entry: the name inside its last parentheses is a USB-link
// writer when it begins with "USB" (any case), else a device under /dev.
struct PortTarget {
  enum class Kind { None, Serial, UsbLink };
  Kind kind = Kind::None;
  std::string devicePath;  // Serial: "/dev/ttyUSB0", "/dev/pts/3"
  int usbLink = 0;         // UsbLink: the number after "USB" (0 when none follows)
};
PortTarget portTargetOf(const std::string& label);
// What a session opens for it: "USBn" for a USB-link writer, else the device path.
std::string sessionPortOf(const PortTarget& target);

// Two scans differ when their device lists do (the hot-plug rescan only refills then).
bool samePorts(const std::vector<PortEntry>& a, const std::vector<PortEntry>& b);

}  // namespace vor
