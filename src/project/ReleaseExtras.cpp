#include "project/ReleaseExtras.h"

#include <algorithm>

#include "support/AtomicFile.h"

namespace vor {

namespace {

// The project's udev rule (resources/udev/60-vorisp.rules), linked in by the build.
extern "C" const unsigned char vor_udev_rule[];
extern "C" const unsigned long vor_udev_rule_size;

constexpr MessagePair kReadme{
    "Upgrade tool: before the first use\n"
    "\n"
    "0. What the PC needs: Linux on the same kind of processor as the PC that made this tool\n"
    "   (usually x86-64) and the Qt 6 libraries it links, Qt Core, Gui and Widgets 6.4 or\n"
    "   newer (Debian, Ubuntu: sudo apt install libqt6widgets6; Fedora: sudo dnf install\n"
    "   qt6-qtbase-gui). libusb-1.0 (for the VOR USB Writer) and SQLite (for the record of\n"
    "   each chip) are used when present: libusb-1.0-0 and libsqlite3-0 on Debian, Ubuntu.\n"
    "1. Serial ports, USB-serial cables included, belong to the dialout group: add yourself\n"
    "   (sudo usermod -aG dialout $USER) and log in again.\n"
    "2. For the VOR USB Writer, install the rule beside this file:\n"
    "   sudo cp 60-vorisp.rules /etc/udev/rules.d/\n"
    "   sudo udevadm control --reload-rules && sudo udevadm trigger\n"
    "3. CH340 and PL2303 cables need no driver: Linux has them built in. If the port vanishes\n"
    "   a moment after the cable is plugged in, remove the brltty package.\n"
    "4. Start the tool, choose the port (or type its path, /dev/ttyUSB0), click the download\n"
    "   button, then power the device on.\n",
    "升级工具: 首次使用前\n"
    "\n"
    "0. 电脑需要: 与生成本工具的电脑相同处理器 (通常为 x86-64) 的 Linux, 以及本工具链接的\n"
    "   Qt 6 库: Qt Core、Gui 和 Widgets 6.4 或更新版本 (Debian、Ubuntu: sudo apt install\n"
    "   libqt6widgets6; Fedora: sudo dnf install qt6-qtbase-gui)。libusb-1.0 (用于 VOR USB\n"
    "   Writer) 和 SQLite (用于每颗芯片的记录) 存在时使用: Debian、Ubuntu 上为 libusb-1.0-0\n"
    "   和 libsqlite3-0。\n"
    "1. 串口 (包括 USB 转串口线) 属于 dialout 组: 请把自己加入该组\n"
    "   (sudo usermod -aG dialout $USER), 然后重新登录。\n"
    "2. 使用 VOR USB Writer 时, 请安装本文件旁的规则:\n"
    "   sudo cp 60-vorisp.rules /etc/udev/rules.d/\n"
    "   sudo udevadm control --reload-rules && sudo udevadm trigger\n"
    "3. CH340 和 PL2303 串口线不需要驱动程序: Linux 已内置。如果插入后串口很快消失,\n"
    "   请卸载 brltty 软件包。\n"
    "4. 启动本工具, 选择串口 (或输入路径 /dev/ttyUSB0), 点击下载按钮, 然后给设备上电。\n"};

// Keeps the slash of the folder part: "out/tool" with "x" gives "out/x". A path without a slash
// gives the bare name, which is relative to the current directory.
std::string beside(const std::string& path, const std::string& name) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

}  // namespace

// Checks signatures only and decodes no image. The 22 bytes asked of an icon file are its 6-byte
// header and one 16-byte directory entry, and the size tests come first so that no index runs past
// a short input.
bool isReleaseIcon(std::span<const uint8_t> b) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  const bool png = b.size() >= 8 && std::equal(kPng, kPng + 8, b.begin());
  // ICO: reserved 0, type 1, at least one image.
  const bool ico =
      b.size() >= 22 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0 && (b[4] | b[5]) != 0;
  return png || ico;
}

bool releaseFamilyNotice(const ModelRecord& model) {
  return model.traits().oldFamilyNotice;
}

std::string releaseUdevRulePath(const std::string& releasePath) {
  return beside(releasePath, "60-vorisp.rules");
}

std::string releaseReadmePath(const std::string& releasePath) {
  // The README carries the release's name, "out/tool.README.txt" for "out/tool", so releases
  // sharing a folder keep separate ones, while the rule file is common to them.
  const size_t slash = releasePath.rfind('/');
  const std::string name = slash == std::string::npos ? releasePath : releasePath.substr(slash + 1);
  return beside(releasePath, name + ".README.txt");
}

bool writeReleaseExtras(const std::string& releasePath, Language lang, std::string& why) {
  AtomicWriteError error;
  const std::string_view rule(reinterpret_cast<const char*>(vor_udev_rule),
                              static_cast<size_t>(vor_udev_rule_size));
  // The README is not tried when the rule fails. When only the README fails, the rule already
  // written stays in place. Either way error describes the write that failed.
  if (!atomicWriteFile(releaseUdevRulePath(releasePath), rule, &error) ||
      !atomicWriteFile(releaseReadmePath(releasePath), kReadme.in(lang), &error)) {
    why = error.message;
    return false;
  }
  return true;
}

}  // namespace vor
