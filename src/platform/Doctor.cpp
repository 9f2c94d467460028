/*
 * Examines what a user needs to reach a chip over a serial cable or the USB writer, and words each
 * result as a finding with a verdict and, where there is one, a fix. The checks take their facts
 * from a DoctorSystem: files are looked up below its root, while permissions, groups and the
 * libusb probe come from its fields and callbacks. thisSystem fills those in from the running
 * process, examineSystem runs the checks in a fixed order over one report, and doctorText turns
 * the report into text. The checks only append to the report, so none depends on another's
 * findings.
 */
#include "platform/Doctor.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

#include "platform/PortList.h"
#include "platform/UsbDevice.h"
#include "support/Format.h"

namespace vor {

namespace fs = std::filesystem;

namespace {

constexpr const char* kSerialGroup = "dialout";
// The ids are kept as lowercase hex text because they are compared with sysfs values and rule
// files that have gone through lower().
constexpr const char* kCh340Vendor = "1a86";
constexpr const char* kCh340Product = "7523";

// A file that is missing or cannot be read gives an empty text, which the callers treat as one
// that does not contain what they look for.
std::string readText(const fs::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The line comes without its newline, so a sysfs value can be compared directly. A file that
// cannot be read gives an empty string.
std::string firstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

std::string lower(std::string text) {
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // the bytes of non-ASCII text can have where char is signed.
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

bool contains(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The path as the user knows it: below the root, with a leading "/".
std::string shown(const fs::path& root, const fs::path& path) {
  // With the root /tmp/r, the path /tmp/r/etc/udev/rules.d/x is shown as /etc/udev/rules.d/x.
  return "/" + path.lexically_relative(root).string();
}

// A finding in order carries an empty fix, which doctorText leaves out of its list.
Finding ok(OwnedMessage what) {
  return {Verdict::Ok, std::move(what), {}};
}

// --- the fixes, one text each, so that findings that share a fix list it once ---

OwnedMessage joinGroupFix(const std::string& group, const std::string& user) {
  static constexpr MessagePair kFix{"sudo usermod -aG %s %s   (then log out and in again)",
                                    "sudo usermod -aG %s %s   (然后注销并重新登录)"};
  return formatPair(kFix, group.c_str(), user.c_str());
}

// For a user whom the group database already lists in the group: a process gets its groups at
// login, so the running session does not have the new one yet.
OwnedMessage loginAgainFix(const std::string& group) {
  static constexpr MessagePair kFix{
      "log out and in again, so that this session has the group %s (or start a shell with "
      "\"newgrp %s\")",
      "注销并重新登录, 使本次会话获得 %s 组 (或用 \"newgrp %s\" 启动新的 shell)"};
  return formatPair(kFix, group.c_str(), group.c_str());
}

OwnedMessage udevRuleFix() {
  static constexpr MessagePair kFix{
      "vorisp doctor --udev-rule | sudo tee /etc/udev/rules.d/60-vorisp.rules && sudo udevadm "
      "control --reload-rules && sudo udevadm trigger   (then plug the writer in again)",
      "vorisp doctor --udev-rule | sudo tee /etc/udev/rules.d/60-vorisp.rules && sudo udevadm "
      "control --reload-rules && sudo udevadm trigger   (然后重新插入下载器)"};
  return formatPair(kFix);
}

OwnedMessage brlttyFix() {
  static constexpr MessagePair kFix{
      "sudo systemctl mask --now brltty-udev.service brltty.service   (or, without a braille "
      "display: sudo apt remove brltty), then plug the cable in again",
      "sudo systemctl mask --now brltty-udev.service brltty.service   (不使用盲文显示器时也可 "
      "sudo apt remove brltty), 然后重新插入串口线"};
  return formatPair(kFix);
}

// --- serial ports and the group ---

void checkPorts(const DoctorSystem& system, DoctorReport& report) {
  // Gives one finding for each port, or a single note when there is none. A port that cannot be
  // opened is sorted by the group that owns its device file, since that decides which fix can
  // help.
  static constexpr MessagePair kNone{
      "Serial ports: none found (plug the cable in; \"vorisp ports\" lists them)",
      "串口: 未找到 (请插入串口线; \"vorisp ports\" 可列出串口)"};
  static constexpr MessagePair kOpens{"Port %s (%s): can be opened", "串口 %s (%s): 可以打开"};
  static constexpr MessagePair kDenied{"Port %s (%s): no permission to open it (group %s)",
                                       "串口 %s (%s): 没有打开的权限 (属于 %s 组)"};
  static constexpr MessagePair kNextLogin{
      "Port %s (%s): no permission yet: %s is in group %s only from the next login",
      "串口 %s (%s): 暂无权限: %s 下次登录后才属于 %s 组"};
  static constexpr MessagePair kAskAdmin{"ask the administrator for read and write access to %s",
                                         "请管理员开放 %s 的读写权限"};

  const auto ports = listSerialPorts(system.root);
  if (ports.empty()) report.findings.push_back({Verdict::Note, formatPair(kNone), {}});
  for (const PortEntry& port : ports) {
    const fs::path device = system.root / "dev" / port.device;
    const std::string path = port.devicePath();
    const char* name = port.friendlyName.c_str();
    // Without a canOpen callback there is nothing to test with, and the port counts as one that
    // can be opened.
    if (!system.canOpen || system.canOpen(device)) {
      report.findings.push_back(ok(formatPair(kOpens, path.c_str(), name)));
      continue;
    }
    const std::string group = system.groupOf ? system.groupOf(device) : std::string();
    // Starts with the plain "no permission" text; of the branches below, only the one for the next
    // login replaces it, and each one sets the fix.
    Finding finding{Verdict::Problem, formatPair(kDenied, path.c_str(), name, group.c_str()), {}};
    // This has to come before the group branches: otherwise the user would be told to join root,
    // or a group without a name.
    if (group.empty() || group == "root") {
      finding.fix = formatPair(kAskAdmin, path.c_str());
    } else if (contains(system.accountGroups, group) && !contains(system.activeGroups, group)) {
      finding.what = formatPair(kNextLogin, path.c_str(), name, system.user.c_str(), group.c_str());
      finding.fix = loginAgainFix(group);
    } else {
      finding.fix = joinGroupFix(group, system.user);
    }
    report.findings.push_back(std::move(finding));
  }
}

// Looks at the membership even when no cable is plugged in. A missing membership is only a note
// here; the problem is reported by checkPorts, for a port that is there and cannot be opened.
void checkSerialGroup(const DoctorSystem& system, DoctorReport& report) {
  static constexpr MessagePair kMember{"User %s is in the %s group (USB-serial ports)",
                                       "用户 %s 属于 %s 组 (USB 转串口)"};
  static constexpr MessagePair kNextLogin{"User %s is in the %s group only from the next login",
                                          "用户 %s 下次登录后才属于 %s 组"};
  static constexpr MessagePair kNotMember{
      "User %s is not in the %s group, which owns the ports of USB-serial cables",
      "用户 %s 不属于 %s 组, 而 USB 转串口线的串口属于该组"};
  // Root opens the ports without the group, so there is nothing to report.
  if (system.superUser) return;
  const std::string group = kSerialGroup;
  const char* user = system.user.c_str();
  if (contains(system.activeGroups, group)) {
    report.findings.push_back(ok(formatPair(kMember, user, kSerialGroup)));
  } else if (contains(system.accountGroups, group)) {
    report.findings.push_back(
        {Verdict::Note, formatPair(kNextLogin, user, kSerialGroup), loginAgainFix(group)});
  } else {
    report.findings.push_back(
        {Verdict::Note, formatPair(kNotMember, user, kSerialGroup), joinGroupFix(group, user)});
  }
}

// --- the USB writer: its udev rule and the writers attached ---

bool namesTheWriter(const std::string& rule) {
  char vendor[8];
  char product[8];
  // Four lowercase hex digits with leading zeros, as udev rules and sysfs write ids: 0x1ab becomes
  // "01ab". The rule is lowercased too, so one written with capital digits matches.
  std::snprintf(vendor, sizeof vendor, "%04x", kUsbWriterVendorId);
  std::snprintf(product, sizeof product, "%04x", kUsbWriterProductId);
  const std::string text = lower(rule);
  return text.find(vendor) != std::string::npos && text.find(product) != std::string::npos;
}

// Adds exactly one finding: the rule is in place, it is there but lacks the ids, it lies below
// /usr/local, or it is nowhere.
void checkUdevRule(const DoctorSystem& system, DoctorReport& report) {
  static constexpr MessagePair kInstalled{"udev rule for the VOR USB Writer: %s",
                                          "VOR USB 下载器的 udev 规则: %s"};
  static constexpr MessagePair kWrong{"udev rule %s does not name the VOR USB Writer (%04x:%04x)",
                                      "udev 规则 %s 中没有 VOR USB 下载器 (%04x:%04x)"};
  static constexpr MessagePair kLocal{
      "udev rule %s is installed where udev does not look (an install with the /usr/local "
      "prefix)",
      "udev 规则 %s 安装在 udev 不读取的目录 (以 /usr/local 为前缀安装)"};
  static constexpr MessagePair kMissing{
      "udev rule for the VOR USB Writer (%s) is not installed: only root can open the writer",
      "未安装 VOR USB 下载器的 udev 规则 (%s): 只有 root 能打开下载器"};
  const std::string file(kUdevRuleFile);
  // The order of the folders matters, because the first one that holds the file settles the
  // result, even when its content is wrong and a later folder has a good copy.
  for (const char* folder : kUdevRuleFolders) {
    const fs::path rule = system.root / folder / file;
    std::error_code error;
    // With the error_code overload, a missing folder or file simply counts as not found instead of
    // throwing.
    if (!fs::is_regular_file(rule, error)) continue;
    const std::string where = shown(system.root, rule);
    if (namesTheWriter(readText(rule))) {
      report.findings.push_back(ok(formatPair(kInstalled, where.c_str())));
    } else {
      report.findings.push_back(
          {Verdict::Problem,
           formatPair(kWrong, where.c_str(), kUsbWriterVendorId, kUsbWriterProductId),
           udevRuleFix(), true});
    }
    return;  // the first one found is the one udev uses
  }
  // Reached only when none of the folders above has the file, so a copy here beside a properly
  // installed one is not reported.
  const fs::path local = system.root / "usr/local/lib/udev/rules.d" / file;
  std::error_code error;
  if (fs::is_regular_file(local, error)) {
    const std::string where = shown(system.root, local);
    report.findings.push_back(
        {Verdict::Problem, formatPair(kLocal, where.c_str()), udevRuleFix(), true});
    return;
  }
  report.findings.push_back(
      {Verdict::Problem, formatPair(kMissing, file.c_str()), udevRuleFix(), true});
}

// One USB device in sysfs. Both ids are in lowercase, ready to be compared as text.
struct UsbDeviceEntry {
  fs::path dir;
  std::string vendor, product;
};

std::vector<UsbDeviceEntry> usbDevices(const fs::path& root) {
  std::vector<UsbDeviceEntry> devices;
  std::error_code error;
  // Where the folder does not exist, error is set and the iterator equals the end, so the result
  // is an empty list.
  for (const auto& entry : fs::directory_iterator(root / "sys/bus/usb/devices", error)) {
    const fs::path dir = entry.path();
    const std::string vendor = lower(firstLine(dir / "idVendor"));
    if (vendor.empty()) continue;  // an interface, not a device
    devices.push_back({dir, vendor, lower(firstLine(dir / "idProduct"))});
  }
  // A directory is listed in no particular order; sorting keeps the report the same from run to
  // run. The order is that of text, so 1-10 comes before 1-2.
  std::sort(devices.begin(), devices.end(),
            [](const auto& a, const auto& b) { return a.dir < b.dir; });
  return devices;
}

// Finds the writers through sysfs first, which needs no permission on the device itself, and tests
// the access to their device nodes. The usbWriters probe is used only when sysfs shows no writer.
void checkWriters(const DoctorSystem& system, DoctorReport& report) {
  static constexpr MessagePair kOpens{"VOR USB Writer on USB %s: can be opened",
                                      "USB %s 上的 VOR USB 下载器: 可以打开"};
  static constexpr MessagePair kDenied{"VOR USB Writer on USB %s: no permission to open it",
                                       "USB %s 上的 VOR USB 下载器: 没有打开的权限"};
  char vendor[8];
  char product[8];
  std::snprintf(vendor, sizeof vendor, "%04x", kUsbWriterVendorId);
  std::snprintf(product, sizeof product, "%04x", kUsbWriterProductId);
  bool found = false;
  for (const UsbDeviceEntry& device : usbDevices(system.root)) {
    if (device.vendor != vendor || device.product != product) continue;
    found = true;
    const std::string bus = firstLine(device.dir / "busnum");
    const std::string number = firstLine(device.dir / "devnum");
    char node[32];
    // Device nodes use three-digit numbers where sysfs has plain ones: bus 1 and device 12 lead to
    // dev/bus/usb/001/012.
    std::snprintf(node, sizeof node, "dev/bus/usb/%03d/%03d", std::atoi(bus.c_str()),
                  std::atoi(number.c_str()));
    const std::string place = device.dir.filename().string();
    if (!system.canOpen || system.canOpen(system.root / node)) {
      report.findings.push_back(ok(formatPair(kOpens, place.c_str())));
    } else {
      report.findings.push_back(
          {Verdict::Problem, formatPair(kDenied, place.c_str()), udevRuleFix()});
    }
  }
  // A writer already reported from sysfs must not be listed a second time under its libusb number.
  if (found || !system.usbWriters) return;
  static constexpr MessagePair kLibusbOpens{"VOR USB Writer USB%d: can be opened",
                                            "VOR USB 下载器 USB%d: 可以打开"};
  static constexpr MessagePair kLibusbDenied{"VOR USB Writer USB%d: no permission to open it",
                                             "VOR USB 下载器 USB%d: 没有打开的权限"};
  static constexpr MessagePair kLibusbBusy{"VOR USB Writer USB%d: in use by another program",
                                           "VOR USB 下载器 USB%d: 已被其他程序占用"};
  static constexpr MessagePair kLibusbFails{"VOR USB Writer USB%d: cannot be opened",
                                            "VOR USB 下载器 USB%d: 无法打开"};
  const auto writers = system.usbWriters();
  for (size_t i = 0; i < writers.size(); ++i) {
    // The writers are numbered from 1, as in the openUsbWriter calls of thisSystem, so the first
    // entry is shown as USB1.
    const int n = static_cast<int>(i + 1);
    const DoctorSystem::WriterProbe& w = writers[i];
    // The kind is looked at only when opening failed. Only a refused permission gets the udev fix;
    // a busy writer is a note, since the other program has merely to let go of it.
    if (w.opens) {
      report.findings.push_back(ok(formatPair(kLibusbOpens, n)));
    } else if (w.kind == UsbOpenErrorKind::Permission) {
      report.findings.push_back({Verdict::Problem, formatPair(kLibusbDenied, n), udevRuleFix()});
    } else if (w.kind == UsbOpenErrorKind::Busy) {
      report.findings.push_back({Verdict::Note, formatPair(kLibusbBusy, n), {}});
    } else if (w.kind != UsbOpenErrorKind::NotFound) {  // not one pulled out meanwhile
      report.findings.push_back({Verdict::Problem, formatPair(kLibusbFails, n), {}});
    }
  }
}

// --- brltty ---

bool brlttyRunning(const fs::path& root) {
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(root / "proc", error)) {
    const std::string pid = entry.path().filename().string();
    if (pid.empty() || !std::all_of(pid.begin(), pid.end(), ::isdigit)) continue;
    if (firstLine(entry.path() / "comm") == "brltty") return true;
  }
  return false;
}

// Looks for a udev rule file with brltty in its name that holds both CH340 ids. They must be in
// the same file, but need not be on the same line.
bool brlttyClaimsCh340(const fs::path& root) {
  for (const char* folder : kUdevRuleFolders) {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(root / folder, error)) {
      const std::string name = entry.path().filename().string();
      if (name.find("brltty") == std::string::npos) continue;
      const std::string text = lower(readText(entry.path()));
      if (text.find(kCh340Vendor) != std::string::npos &&
          text.find(kCh340Product) != std::string::npos)
        return true;
    }
  }
  return false;
}

// A CH340 whose interface has no ttyUSB: something other than the ch341 driver holds it.
bool hasTty(const fs::path& deviceDir) {
  std::error_code error;
  const std::string device = deviceDir.filename().string();
  for (const auto& entry : fs::directory_iterator(deviceDir, error)) {
    // Interface folders are named after the device and a colon: for 1-2 that is 1-2:1.0. The colon
    // keeps out 1-2.1, which is another device behind a hub. rfind with position 0 tests only the
    // start of the name.
    if (entry.path().filename().string().rfind(device + ":", 0) != 0) continue;
    std::error_code inner;
    for (const auto& child : fs::directory_iterator(entry.path(), inner)) {
      const std::string name = child.path().filename().string();
      if (name.rfind("ttyUSB", 0) == 0 || name == "tty") return true;
    }
  }
  return false;
}

// Reports a problem for each CH340 cable without a serial port while brltty runs or has a rule for
// it. With no such cable, the result is one finding: a note if brltty could still take one,
// otherwise that all is in order.
void checkBrltty(const DoctorSystem& system, DoctorReport& report) {
  static constexpr MessagePair kHolding{
      "brltty holds the CH340 cable on USB %s, so it has no serial port",
      "brltty 占用了 USB %s 上的 CH340 串口线, 因此没有串口"};
  static constexpr MessagePair kWaiting{
      "brltty is installed and takes CH340 cables for braille displays when they are plugged in",
      "已安装 brltty, 它会把插入的 CH340 串口线当作盲文显示器占用"};
  static constexpr MessagePair kClear{"brltty: does not claim CH340 cables",
                                      "brltty: 不会占用 CH340 串口线"};
  const bool running = brlttyRunning(system.root);
  const bool claims = brlttyClaimsCh340(system.root);
  bool holding = false;
  // A missing serial port is put down to brltty only if there is a sign of it; without one the
  // devices are not even looked at.
  if (running || claims) {
    for (const UsbDeviceEntry& device : usbDevices(system.root)) {
      if (device.vendor != kCh340Vendor || device.product != kCh340Product) continue;
      // The cable has its serial port, so brltty has not taken it.
      if (hasTty(device.dir)) continue;
      const std::string place = device.dir.filename().string();
      report.findings.push_back(
          {Verdict::Problem, formatPair(kHolding, place.c_str()), brlttyFix()});
      holding = true;
    }
  }
  // The problems above already carry the brltty fix, so the general note would add nothing.
  if (holding) return;
  if (running || claims) {
    report.findings.push_back({Verdict::Note, formatPair(kWaiting), brlttyFix()});
  } else {
    report.findings.push_back(ok(formatPair(kClear)));
  }
}

// Turns group ids into names, without ids that have no name and without repeats. Repeats do occur,
// because thisSystem adds the effective group to a list that may contain it already.
std::vector<std::string> groupNames(const std::vector<gid_t>& ids) {
  std::vector<std::string> names;
  for (gid_t id : ids) {
    if (const group* g = ::getgrgid(id)) {
      // getgrgid returns a pointer to storage that its next call may overwrite, so the name is
      // copied at once.
      if (!contains(names, g->gr_name)) names.emplace_back(g->gr_name);
    }
  }
  return names;
}

}  // namespace

// Notes do not count: a report with a missing group membership but no failing device has no
// problems.
bool DoctorReport::hasProblems() const {
  return std::any_of(findings.begin(), findings.end(),
                     [](const Finding& f) { return f.verdict == Verdict::Problem; });
}

// Collects the facts about the running process. If the user has no passwd entry, user and
// accountGroups are left as they were constructed, while the session's groups are still filled in.
DoctorSystem thisSystem() {
  DoctorSystem system;
  system.canOpen = [](const fs::path& device) {
    // Asks for both read and write permission without opening the device, so looking at a port
    // does not disturb it.
    return ::access(device.c_str(), R_OK | W_OK) == 0;
  };
  system.groupOf = [](const fs::path& device) -> std::string {
    struct stat info {};
    // A device that has gone, like a group id without a name, yields an empty name, which
    // checkPorts answers with the advice to ask the administrator.
    if (::stat(device.c_str(), &info) != 0) return {};
    const group* g = ::getgrgid(info.st_gid);
    return g ? g->gr_name : std::string();
  };
  // The first call returns only the number of groups, and a failure (-1) counts as 0. The extra
  // element keeps the vector from being empty, because a size of 0 in the second call would again
  // only ask for the number.
  std::vector<gid_t> active(static_cast<size_t>(std::max(::getgroups(0, nullptr), 0)) + 1);
  const int count = ::getgroups(static_cast<int>(active.size()), active.data());
  active.resize(count > 0 ? static_cast<size_t>(count) : 0);
  // POSIX leaves open whether getgroups includes the effective group, so it is added here;
  // groupNames drops the repeat.
  active.push_back(::getegid());
  system.activeGroups = groupNames(active);
  system.superUser = ::geteuid() == 0;
  // Runs only when checkWriters calls it, so the writers are not opened if sysfs has already shown
  // one. The number is taken once, and a writer pulled out during the loop shows up as a failed
  // opening.
  system.usbWriters = [] {
    std::vector<DoctorSystem::WriterProbe> writers;
    for (int n = 1, attached = countUsbWriters(); n <= attached; ++n) {
      UsbOpenResult r = openUsbWriter(n);
      writers.push_back({static_cast<bool>(r), r.kind});
    }
    return writers;
  };
  // These groups come from the user database, unlike the session's groups above. A group found
  // here but not there is one the user will have from the next login.
  if (const passwd* me = ::getpwuid(::geteuid())) {
    system.user = me->pw_name;
    int many = 64;
    std::vector<gid_t> account(static_cast<size_t>(many));
    // A negative result means that the list did not fit, and many then holds the number needed:
    // for a user in 80 groups the first call fails with 64 places and the second has 80.
    if (::getgrouplist(me->pw_name, me->pw_gid, account.data(), &many) < 0) {
      account.resize(static_cast<size_t>(many));
      ::getgrouplist(me->pw_name, me->pw_gid, account.data(), &many);
    }
    // After a call that succeeded, many is the number of groups written, so this cuts off the
    // unused places: with 5 groups, 64 entries shrink to 5. Left in, they would be read as group
    // id 0.
    account.resize(static_cast<size_t>(std::max(many, 0)));
    system.accountGroups = groupNames(account);
  }
  return system;
}

// The order of the calls is the order of the lines in the text, and through it the numbering of
// the fixes.
DoctorReport examineSystem(const DoctorSystem& system) {
  DoctorReport report;
  checkPorts(system, report);
  checkSerialGroup(system, report);
  checkUdevRule(system, report);
  checkWriters(system, report);
  checkBrltty(system, report);
  return report;
}

// Writes one line for each finding, then the fixes as a numbered list in the order they first
// appear. The marks are padded to the same width so that the texts after them line up.
std::string doctorText(const DoctorReport& report, Language lang) {
  static constexpr MessagePair kOk{"ok     ", "正常   "};
  static constexpr MessagePair kNote{"note   ", "提示   "};
  static constexpr MessagePair kProblem{"PROBLEM", "问题   "};
  static constexpr MessagePair kFixes{"To fix:", "修复方法:"};
  static constexpr MessagePair kAllWell{"Nothing to fix.", "无需修复。"};
  std::string text;
  std::vector<std::string> fixes;
  for (const Finding& f : report.findings) {
    const MessagePair& mark = f.verdict == Verdict::Ok     ? kOk
                              : f.verdict == Verdict::Note ? kNote
                                                           : kProblem;
    text += std::string(mark.in(lang)) + "  " + f.what.in(lang) + "\n";
    // Compares the texts in the chosen language: when both a missing udev rule and a writer
    // without permission ask for the same command, it is listed once. Findings without a fix add
    // nothing.
    if (!f.fix.in(lang).empty() && !contains(fixes, f.fix.in(lang)))
      fixes.push_back(f.fix.in(lang));
  }
  if (fixes.empty()) {
    text += std::string("\n") + std::string(kAllWell.in(lang)) + "\n";
    return text;
  }
  text += std::string("\n") + std::string(kFixes.in(lang)) + "\n";
  for (size_t i = 0; i < fixes.size(); ++i)
    text += "  " + std::to_string(i + 1) + ". " + fixes[i] + "\n";
  return text;
}

}  // namespace vor
