#pragma once
// The serial ports present on this machine, read from sysfs, and the reading of a port named on
// the command line. Entries show as "friendly name (device)"; the device is the name under /dev.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

struct PortEntry {
  std::string device;        // name under /dev: "ttyUSB0"
  std::string friendlyName;  // "USB Serial ch341": the USB product and the kernel driver
  std::string driver;        // kernel driver of the device (for USB: the interface's driver)
  bool usb = false;
  // A USB-serial cable of the kind the window selects by itself (drivers ch341 and pl2303).
  bool autoSelect = false;

  std::string devicePath() const { return "/dev/" + device; }
  std::string label() const { return friendlyName + " (" + device + ")"; }
};

// Every tty with a device behind it under <sysRoot>/sys/class/tty, sorted by device name with
// numbers in numeric order (ttyUSB2 before ttyUSB10). Serial-core ports whose UART type is
// unknown (the legacy ttyS placeholders with no hardware) are left out.
std::vector<PortEntry> listSerialPorts(const std::filesystem::path& sysRoot = "/");

struct PortArgument {
  std::string devicePath;  // "/dev/ttyUSB0"; empty for a USB-link entry
  int usbLink = 0;         // n for a USB-link entry "USBn" of the port list, else 0
};

// Reads the PORT argument: a device path ("/dev/ttyUSB0"), a port-list name ("ttyUSB0",
// "USB1"), or a whole port-list entry, whose name is the text inside its last parentheses.
// Empty when the text names no device (empty, or a name that would climb out of /dev).
std::optional<PortArgument> resolvePortArgument(std::string_view text);

}  // namespace vor
