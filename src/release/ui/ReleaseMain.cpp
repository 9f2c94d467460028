// vorisp-release: the field upgrade tool a release is made of. It carries its project at the end
// of its own file and downloads it as `vorisp download --project` would.
//   vorisp-release                     the window
//   vorisp-release --check             prints what the release holds, no window
//   vorisp-release -p PORT --download-now [--exit]   starts at once (scripts, tests); with
//                                      --exit and no display it runs without the window
#include <QApplication>
#include <QMessageBox>
#include <iostream>

#include "release/ReleaseDownload.h"
#include "release/ReleaseHeadless.h"
#include "release/ui/ReleaseWindow.h"
#include "support/Format.h"

namespace {

constexpr vor::MessagePair kUsage{
    "usage: %s [--check] [-p PORT] [--download-now [--exit]] [--serial-state FILE]\n"
    "  --check         print what this release holds, without a window\n"
    "  -p PORT         the port to choose (a device path or a port-list name)\n"
    "  --download-now  start the download at once\n"
    "  --exit          then end with its exit status, the log also on stdout; without a\n"
    "                  display the download runs without the window\n"
    "  --serial-state  keep the next serial numbers in this file instead of the production\n"
    "                  store of this machine\n"
    "  --version       print the version and exit\n"
    "exit status: 0 success, 1 download failed, 2 bad command line or damaged release,\n"
    "3 stopped, 4 wrong chip model, 5 port could not be opened\n",
    "用法: %s [--check] [-p 串口] [--download-now [--exit]] [--serial-state 文件]\n"
    "  --check         显示本发布程序的内容, 不打开窗口\n"
    "  -p 串口         要选择的串口 (设备路径或串口列表中的名称)\n"
    "  --download-now  立即开始下载\n"
    "  --exit          下载结束后以其结果退出, 日志同时输出到标准输出; 没有显示器时\n"
    "                  不打开窗口直接下载\n"
    "  --serial-state  用此文件而不是本机的生产记录保存下一个序列号\n"
    "  --version       显示版本后退出\n"
    "退出状态: 0 成功, 1 下载失败, 2 命令行错误或发布程序已损坏, 3 已停止, 4 芯片型号错误,\n"
    "5 无法打开串口\n"};
constexpr vor::MessagePair kUnknown{"%s: unknown option %s (--help)\n",
                                    "%s: 未知选项 %s (--help)\n"};

// The language of the release, for messages before the window.
vor::Language helpLanguage() {
  static const vor::Language lang = [] {
    const vor::ReleaseReading r = vor::upgrade::readOwnRelease();
    return r.block ? r.block->language : vor::Language::English;
  }();
  return lang;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace vor;
  using namespace vor::upgrade;
  bool check = false;
  WindowChoice choice;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--check") {
      check = true;
    } else if ((a == "-p" || a == "--port") && i + 1 < argc) {
      choice.port = argv[++i];
    } else if (a == "--serial-state" && i + 1 < argc) {
      choice.serialStatePath = argv[++i];
    } else if (a == "--download-now") {
      choice.downloadNow = true;
    } else if (a == "--exit") {
      choice.exitWhenDone = true;
      choice.echoLog = true;
    } else if (a == "--version") {
      std::cout << "vorisp-release " << VOR_VERSION << "\n";
      return 0;
    } else if (a == "-h" || a == "--help") {
      std::cout << formatPrintf(kUsage.in(helpLanguage()), argv[0]);
      return 0;
    } else if (a.rfind("-", 0) == 0 && a.find("platform") == std::string::npos) {
      std::cerr << formatPrintf(kUnknown.in(helpLanguage()), argv[0], a.c_str());
      return 2;
    }
  }
  ReleaseReading release = readOwnRelease();
  const Language lang = release.block ? release.block->language : Language::English;
  if (check) return printCheck("/proc/self/exe", lang);
  // A script that asked for the download and its exit status gets them without a window when
  // there is no display, and never a box it cannot close.
  const bool scripted = choice.downloadNow && choice.exitWhenDone;
  if (!release.project.ok() && (scripted || !displayAvailable()))
    return refuseUnreadableRelease(argv[0], release);
  if (scripted && !displayAvailable())
    return runWithoutWindow(release, {choice.port, choice.serialStatePath});
  if (!release.project.ok()) {
    // Say it on the terminal too: the box may be behind other windows.
    refuseUnreadableRelease(argv[0], release);
  }
  QApplication app(argc, argv);
  if (!release.project.ok()) {
    QMessageBox::critical(nullptr, QString::fromStdString(argv[0]),
                          QString::fromStdString(release.project.error->reason.in(lang)));
    return 2;
  }
  ReleaseWindow window(std::move(release), choice);
  window.show();
  return QApplication::exec();
}
