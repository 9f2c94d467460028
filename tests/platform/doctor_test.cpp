// `vorisp doctor` on made-up machines: ports this user may or may not open, the dialout group
// now or only from the next login, the udev rule in udev's folders or not, the writer attached,
// and brltty taking a CH340 cable.
#include "platform/Doctor.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <set>

namespace vor {
namespace {

namespace fs = std::filesystem;

// A temporary directory plays the root of the file system, and system points the examination at
// it. The defaults describe a user with dialout both active and in the account, and a machine
// where every device opens; a test changes only what it is about. canOpen captures this, so a
// copied or moved machine would keep asking the old object.
class FakeMachine {
 public:
  FakeMachine() {
    char dir[] = "/tmp/vor_doctor_XXXXXX";
    // mkdtemp fills in the X's in place, so dir has to be a writable array. Each machine gets its
    // own directory, and one test's files cannot show up in another's.
    root_ = mkdtemp(dir);
    fs::create_directories(root_ / "sys/class/tty");
    fs::create_directories(root_ / "sys/bus/usb/devices");
    fs::create_directories(root_ / "proc/1");
    write("proc/1/comm", "systemd");
    system.root = root_;
    system.user = "ann";
    system.activeGroups = {"ann", "dialout"};
    system.accountGroups = system.activeGroups;
    // The set is searched at the time of the call, so a path put in denied after construction
    // still counts. The comparison is on the full path, temporary root included, which is why
    // tests insert path(...) and not "/dev/...".
    system.canOpen = [this](const fs::path& device) { return !denied.count(device.string()); };
    system.groupOf = [](const fs::path&) { return std::string("dialout"); };
  }
  ~FakeMachine() { fs::remove_all(root_); }

  // Missing parent folders are made on the way, and an existing file is replaced. The text ends in
  // a newline, as the kernel's own sysfs and proc attributes do.
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((root_ / rel).parent_path());
    std::ofstream(root_ / rel) << text << "\n";
  }
  // A USB device at sys/bus/usb/devices/<name>; with a tty, a CH340-style interface with ttyUSB.
  void usbDevice(const std::string& name, const std::string& vendor, const std::string& product,
                 const std::string& tty = {}) {
    const std::string dir = "sys/devices/usb1/" + name;
    write(dir + "/idVendor", vendor);
    write(dir + "/idProduct", product);
    write(dir + "/busnum", "1");
    // Bus 1 and device 7 make the node dev/bus/usb/001/007, which a test can deny. Every fake
    // device has these numbers, so two on one machine would share that node.
    write(dir + "/devnum", "7");
    fs::create_directories(root_ / dir / (name + ":1.0"));
    // As in real sysfs, the bus folder holds only a link; the attributes live in the directory
    // under sys/devices.
    fs::create_directory_symlink(root_ / dir, root_ / "sys/bus/usb/devices" / name);
    // Without a tty the interface directory stays empty, which is how a cable looks when no serial
    // driver is bound to it.
    if (tty.empty()) return;
    const fs::path node = root_ / dir / (name + ":1.0") / tty;
    fs::create_directories(node);
    fs::create_directories(root_ / "sys/class/tty" / tty);
    // From the tty's device link the USB device is two levels up: ttyUSB0, then 1-2:1.0, then 1-2
    // with idVendor and idProduct.
    fs::create_directory_symlink(node, root_ / "sys/class/tty" / tty / "device");
  }
  std::string path(const std::string& rel) const { return (root_ / rel).string(); }

  DoctorSystem system;
  std::set<std::string> denied;

 private:
  fs::path root_;
};

constexpr const char* kRule =
    "SUBSYSTEM==\"usb\", ATTR{idVendor}==\"564f\", ATTR{idProduct}==\"5212\", TAG+=\"uaccess\"";

std::string textOf(const FakeMachine& machine) {
  return doctorText(examineSystem(machine.system), Language::English);
}

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST(Doctor, AWellSetUpMachineNeedsNothing) {
  FakeMachine m;
  m.usbDevice("1-2", "1a86", "7523", "ttyUSB0");
  m.write("etc/udev/rules.d/60-vorisp.rules", kRule);
  const DoctorReport report = examineSystem(m.system);
  // The machine has a cable but no writer, so this also shows that a missing writer is not a
  // problem.
  EXPECT_FALSE(report.hasProblems());
  const std::string text = doctorText(report, Language::English);
  EXPECT_NE(text.find("Port /dev/ttyUSB0"), std::string::npos) << text;
  EXPECT_NE(text.find("can be opened"), std::string::npos) << text;
  EXPECT_NE(text.find("/etc/udev/rules.d/60-vorisp.rules"), std::string::npos) << text;
  EXPECT_NE(text.find("Nothing to fix."), std::string::npos) << text;
}

TEST(Doctor, PortPermissionsAndTheGroup) {
  struct Case {
    const char* name;
    std::vector<std::string> active, account;
    const char* fix;
  };
  // active is what the running session has, account what the next login will get. With dialout in
  // the account alone, usermod has nothing left to do and only a new login helps.
  const Case cases[] = {
      {"not in the group", {"ann"}, {"ann"}, "sudo usermod -aG dialout ann"},
      {"in the group from the next login", {"ann"}, {"ann", "dialout"}, "log out and in again"},
  };
  for (const Case& c : cases) {
    FakeMachine m;
    m.usbDevice("1-2", "1a86", "7523", "ttyUSB0");
    m.write("usr/lib/udev/rules.d/60-vorisp.rules", kRule);
    m.denied.insert(m.path("dev/ttyUSB0"));
    m.system.activeGroups = c.active;
    m.system.accountGroups = c.account;
    const DoctorReport report = examineSystem(m.system);
    EXPECT_TRUE(report.hasProblems()) << c.name;
    const std::string text = doctorText(report, Language::English);
    EXPECT_NE(text.find("PROBLEM  Port /dev/ttyUSB0"), std::string::npos) << text;
    // The port and the group finding share the fix; it is listed once.
    EXPECT_EQ(count(text, c.fix), 1u) << text;
    EXPECT_NE(text.find("1. "), std::string::npos) << text;
    EXPECT_EQ(text.find("2. "), std::string::npos) << text;
  }
}

TEST(Doctor, TheUdevRule) {
  struct Case {
    const char* file;  // empty: none
    const char* text;
    bool problem;
    const char* says;
  };
  // A file in the right folder is not enough: the third case has one whose text lacks the writer's
  // ids. The fourth has the right text in the wrong folder.
  const Case cases[] = {
      {"etc/udev/rules.d/60-vorisp.rules", kRule, false, "/etc/udev/rules.d/60-vorisp.rules"},
      {"lib/udev/rules.d/60-vorisp.rules", kRule, false, "/lib/udev/rules.d/60-vorisp.rules"},
      {"etc/udev/rules.d/60-vorisp.rules", "# emptied", true, "does not name"},
      {"usr/local/lib/udev/rules.d/60-vorisp.rules", kRule, true, "where udev does not look"},
      {"", "", true, "is not installed"},
  };
  for (const Case& c : cases) {
    FakeMachine m;
    if (*c.file) m.write(c.file, c.text);
    const DoctorReport report = examineSystem(m.system);
    EXPECT_EQ(report.hasProblems(), c.problem) << c.file;
    const std::string text = doctorText(report, Language::English);
    EXPECT_NE(text.find(c.says), std::string::npos) << text;
    if (c.problem) {
      EXPECT_NE(text.find("vorisp doctor --udev-rule | sudo tee"), std::string::npos);
    }
    // A problem with the rule matters only to someone who has a writer.
    for (const Finding& f : report.findings) {
      if (f.verdict == Verdict::Problem) {
        EXPECT_TRUE(f.usbWriterOnly) << f.what.en;
      }
    }
  }
}

TEST(Doctor, TheWriterWithoutPermission) {
  FakeMachine m;
  m.write("etc/udev/rules.d/60-vorisp.rules", kRule);
  m.usbDevice("1-4", "564f", "5212");
  EXPECT_FALSE(examineSystem(m.system).hasProblems());
  // The same machine is examined again, and only the denied node differs, so the new problem can
  // come from nothing else.
  m.denied.insert(m.path("dev/bus/usb/001/007"));
  const std::string text = textOf(m);
  EXPECT_NE(text.find("PROBLEM  VOR USB Writer on USB 1-4: no permission"), std::string::npos)
      << text;
}

// Without a writer in sysfs (no USB bus, or libusb's stand-in), the writers libusb opens count.
TEST(Doctor, WritersThatOnlyLibusbSees) {
  FakeMachine m;
  m.write("etc/udev/rules.d/60-vorisp.rules", kRule);
  using Probe = DoctorSystem::WriterProbe;
  // The probes are numbered from USB1 in the order returned. The first one opened, so its error
  // kind plays no part in the text expected for it.
  m.system.usbWriters = [] {
    return std::vector<Probe>{{true, UsbOpenErrorKind::Other},
                              {false, UsbOpenErrorKind::Permission},
                              {false, UsbOpenErrorKind::Busy},
                              {false, UsbOpenErrorKind::NotFound}};
  };
  const DoctorReport report = examineSystem(m.system);
  EXPECT_TRUE(report.hasProblems());
  const std::string text = doctorText(report, Language::English);
  EXPECT_NE(text.find("ok       VOR USB Writer USB1: can be opened"), std::string::npos) << text;
  EXPECT_NE(text.find("PROBLEM  VOR USB Writer USB2: no permission"), std::string::npos) << text;
  EXPECT_NE(text.find("note     VOR USB Writer USB3: in use by another program"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("USB4"), std::string::npos) << text;  // pulled out meanwhile
  EXPECT_NE(text.find("vorisp doctor --udev-rule | sudo tee"), std::string::npos) << text;

  // A writer in sysfs is the one reported; libusb is not asked again.
  bool asked = false;
  // The empty answer alone would not reveal that libusb had been asked, hence the flag. It is
  // captured by reference and has to be alive whenever the machine is examined.
  m.system.usbWriters = [&asked] {
    asked = true;
    return std::vector<Probe>{};
  };
  m.usbDevice("1-4", "564f", "5212");
  EXPECT_NE(textOf(m).find("VOR USB Writer on USB 1-4: can be opened"), std::string::npos);
  EXPECT_FALSE(asked);
}

TEST(Doctor, BrlttyAndCh340Cables) {
  struct Case {
    bool running;
    bool rule;
    bool cableHasTty;
    Verdict verdict;
    const char* says;
  };
  // A running brltty and a cable without a tty are enough for a problem, with or without the rule.
  // The rule alone, while the cable still has its tty, is only a note.
  const Case cases[] = {
      {true, true, false, Verdict::Problem, "brltty holds the CH340 cable on USB 1-2"},
      {true, false, false, Verdict::Problem, "brltty holds the CH340 cable on USB 1-2"},
      {false, true, true, Verdict::Note, "takes CH340 cables"},
      {false, false, false, Verdict::Ok, "does not claim CH340 cables"},
  };
  for (const Case& c : cases) {
    FakeMachine m;
    m.write("etc/udev/rules.d/60-vorisp.rules", kRule);
    m.usbDevice("1-2", "1a86", "7523", c.cableHasTty ? "ttyUSB0" : "");
    if (c.running) m.write("proc/4242/comm", "brltty");
    if (c.rule) {
      m.write("usr/lib/udev/rules.d/85-brltty.rules",
              "ENV{PRODUCT}==\"1a86/7523/*\", ENV{BRLTTY_BRAILLE_DRIVER}=\"bm\", GOTO=\"x\"");
    }
    const DoctorReport report = examineSystem(m.system);
    // The brltty finding is expected to be the last in the report; a finding added after it would
    // make these checks look at the wrong one.
    const Finding& last = report.findings.back();
    EXPECT_EQ(last.verdict, c.verdict) << c.says;
    EXPECT_NE(last.what.en.find(c.says), std::string::npos) << last.what.en;
    if (c.verdict != Verdict::Ok) {
      EXPECT_NE(last.fix.en.find("brltty"), std::string::npos);
    }
  }
}

TEST(Doctor, ChineseTextsToo) {
  // No rule is written here, so the bare machine already has one problem, and the text contains
  // both the finding and the heading of the fixes.
  FakeMachine m;
  const std::string text = doctorText(examineSystem(m.system), Language::Chinese);
  EXPECT_NE(text.find("未安装 VOR USB 下载器的 udev 规则"), std::string::npos) << text;
  EXPECT_NE(text.find("修复方法:"), std::string::npos) << text;
}

}  // namespace
}  // namespace vor
