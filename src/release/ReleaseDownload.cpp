/*
 * Lets a release program read the project in its own file, turn it into download settings and
 * print what it holds. Both readOwnRelease and printCheck load through loadRelease, which delivers
 * project and block together. prepareRun then combines the project with the choices made for one
 * run and leaves the result in the caller's settings and hooks. The block supplies the language
 * and, through the release identifier, the name of the file that keeps serial-number state.
 */
#include "release/ReleaseDownload.h"

#include <filesystem>
#include <iostream>

#include "cli/ProjectInputs.h"
#include "cli/ProjectShow.h"
#include "cli/SerialOptions.h"
#include "extensions/SerialNumbers.h"
#include "platform/PortList.h"
#include "support/DataFolder.h"
#include "support/Format.h"

namespace vor::upgrade {

namespace {

constexpr MessagePair kPrepareFailed{
    "The download could not be prepared from the release's project (details on the terminal).",
    "无法用发布文件中的项目准备下载 (详情见终端)."};
constexpr MessagePair kNoPort{"\"%s\" names no serial port", "\"%s\" 不是串口"};
constexpr MessagePair kBlockTitle{"Release:", "发布信息:"};
constexpr MessagePair kBlockLine{"  %-16s %s", "  %-16s %s"};

}  // namespace

ReleaseReading readOwnRelease() {
  // Linux resolves this link to the running program's file, so the project is found whatever name
  // or folder the program was started from.
  return loadRelease("/proc/self/exe");
}

// Keeps only digits and the letters A to F, so braces, slashes and dots never reach the file name:
// "{00AB}" gives "release-00AB.serial-numbers". An identifier with none of these characters falls
// back to "unnamed".
std::string releaseSerialStatePath(const std::string& releaseId) {
  std::string id;
  for (char c : releaseId)
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) id += c;
  return (userDataFolder() / ("release-" + (id.empty() ? "unnamed" : id) + ".serial-numbers"))
      .string();
}

bool prepareRun(const ReleaseReading& release, const RunChoice& choice, DownloadSettings& s,
                cli::ChipHooks& hooks, OwnedMessage& why) {
  // The caller must have checked the release first; an empty block must not get here.
  const ReleaseBlock& block = *release.block;
  const Language lang = block.language;
  // Set in advance as the reason for each later return of false; only the port check replaces it.
  // It is still set on success, so why means something only when the result is false.
  why = formatPair(kPrepareFailed);
  auto resolved = resolvePortArgument(choice.port);
  if (!resolved || resolved->devicePath.empty()) {
    why = formatPair(kNoPort, choice.port.c_str());
    return false;
  }
  const ModelTable& table = ModelTable::shipped();
  cli::ProjectInput input{true, release.project};
  const ModelRecord* model = cli::chooseModel(table, {}, input, lang);
  if (!model || !cli::applyOptionArguments(*model, {}, s, lang)) return false;
  s.logOptionChanges = true;
  const cli::DownloadInputArgs noFiles;
  if (!cli::settingsFromProject(input, table, *model, noFiles, {}, lang, false, s)) return false;
  // The choices for this run are stored after settingsFromProject, which receives the same
  // settings, so they override whatever it put there.
  s.operation = choice.repeat ? Operation::RepeatedDownload : Operation::Download;
  s.minBaud = releaseBaudRate(choice.minBaudIndex);
  s.maxBaud = releaseBaudRate(choice.maxBaudIndex);
  cli::SerialArgs serial = cli::serialArgsFromProject(release.project.data);
  // Without a chosen path the state file is named after the release identifier, so releases with
  // different identifiers keep separate state.
  serial.statePath = choice.serialStatePath.empty() ? releaseSerialStatePath(block.releaseId)
                                                    : choice.serialStatePath;
  cli::CommandContext ctx;
  ctx.global.lang = lang == Language::Chinese ? "zh" : "en";
  ctx.global.beep = release.project.data.beep;
  ctx.helpLanguage = lang;
  // The settings are prepared only if the serial numbers succeeded, and both steps must succeed
  // for a true result.
  return cli::prepareSerialNumbers(serial, *model, choice.repeat, ctx.global, s, hooks) &&
         cli::prepareSettings(ctx, table, *model, choice.port, s);
}

int printCheck(const std::string& path, Language lang) {
  cli::CommandContext ctx;
  ctx.global.lang = lang == Language::Chinese ? "zh" : "en";
  const ReleaseReading r = loadRelease(path);
  // Past this test the block is known to exist, because loadRelease reports a missing one as a
  // project error. That is why it is dereferenced below without another check.
  if (!r.project.ok()) {
    std::cerr << "vorisp-release: " << cli::openFailureLine(path, *r.project.error, lang) << "\n";
    return cli::kExitBadInput;
  }
  // Prints the project part first; if that fails, its status is returned and no block lines
  // follow.
  const int status = cli::showProject(path, ctx);
  if (status != cli::kExitSuccess) return status;
  const ReleaseBlock& b = *r.block;
  std::cout << kBlockTitle.in(lang) << "\n";
  // Red sits in the lowest byte, so the bytes are printed from low to high: 0x00804020 becomes
  // "#204080".
  const std::string colour =
      formatPrintf("#%02X%02X%02X", b.incrementColor & 0xFF, (b.incrementColor >> 8) & 0xFF,
                   (b.incrementColor >> 16) & 0xFF);
  const std::pair<MessagePair, std::string> lines[] = {
      {{"language", "语言"}, b.language == Language::Chinese ? "CH" : "EN"},
      {{"title", "标题"}, b.title},
      {{"button", "下载按钮"}, b.buttonCaption},
      {{"repeat button", "重复按钮"}, b.repeatCaption},
      {{"increment name", "自动增量名称"}, b.incrementName},
      {{"increment name2", "自动增量名称2"}, b.incrementName2},
      {{"increment color", "自动增量颜色"}, colour},
      {{"target model", "目标芯片"}, b.modelName},
      {{"min baud", "最低波特率"}, std::to_string(releaseBaudRate(b.minBaudIndex))},
      {{"max baud", "最高波特率"}, std::to_string(releaseBaudRate(b.maxBaudIndex))},
      {{"repeat delay", "重复延时"}, std::to_string(b.repeatDelayIndex + 1) + " s"},
      {{"release id", "发布标识"}, b.releaseId},
      {{"icon", "图标"}, b.icon.empty() ? "-" : std::to_string(b.icon.size()) + " bytes"},
      {{"help text", "帮助信息"}, std::to_string(b.helpText.size()) + " bytes"},
  };
  for (const auto& [name, value] : lines) {
    // Copied into a string because %s needs text that ends with a zero byte.
    const std::string n(name.in(lang));
    std::cout << formatPrintf(kBlockLine.in(lang), n.c_str(), value.c_str()) << "\n";
  }
  return cli::kExitSuccess;
}

}  // namespace vor::upgrade
