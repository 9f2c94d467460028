#pragma once
// `vorisp doctor` and the window's driver step: why a port or the USB writer may not open here,
// and how to fix it. Linux has the serial drivers built in, so what can be missing is access:
// the user's right to open the ports (the dialout group, or a uaccess ACL), the udev rule that
// gives the user the USB writer, and brltty, which takes CH340 cables for braille displays.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/UsbDevice.h"
#include "support/MessagePair.h"

namespace vor {

// What the checks read. The real machine's is thisSystem(); tests describe a made-up one.
struct DoctorSystem {
  std::filesystem::path root = "/";  // sys/, proc/, dev/, etc/ and usr/lib/ are read under it
  // Whether this user may open the device for reading and writing.
  std::function<bool(const std::filesystem::path& device)> canOpen;
  // The group that owns the device ("dialout"); empty when unknown.
  std::function<std::string(const std::filesystem::path& device)> groupOf;
  std::vector<std::string> activeGroups;   // the groups this process has now
  std::vector<std::string> accountGroups;  // the groups the account has (from the next login)
  std::string user;
  bool superUser = false;
  // The writers libusb finds, in "USBn" order, each opened and closed again: whether it opens,
  // and why not. Asked only when sysfs shows no writer, as on a machine whose USB is simulated
  // through the stand-in for libusb.
  struct WriterProbe {
    bool opens = false;
    UsbOpenErrorKind kind = UsbOpenErrorKind::Other;
  };
  std::function<std::vector<WriterProbe>()> usbWriters;
};

DoctorSystem thisSystem();

enum class Verdict { Ok, Note, Problem };

struct Finding {
  Verdict verdict = Verdict::Ok;
  OwnedMessage what;  // one line: the subject and what was found
  OwnedMessage fix;   // the command or step that mends it; empty when nothing is to be done
  bool usbWriterOnly = false;  // matters only to someone who has a VOR USB Writer
};

struct DoctorReport {
  std::vector<Finding> findings;
  bool hasProblems() const;
};

// Where the rule is looked for (relative to the root), in udev's order.
inline constexpr const char* kUdevRuleFolders[] = {"etc/udev/rules.d", "run/udev/rules.d",
                                                   "usr/lib/udev/rules.d", "lib/udev/rules.d"};

DoctorReport examineSystem(const DoctorSystem& system);

// The findings, one a line, then the fixes numbered (each fix once).
std::string doctorText(const DoctorReport& report, Language lang);

}  // namespace vor
