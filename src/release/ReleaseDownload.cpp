/*
 * Turns a loaded release into what a download needs, and prints a release's contents for
 * `--check`. prepareRun resolves the port and model, fills the settings from the project, lays the
 * operator's choices over them, then adds serial numbers and finally the record to the chip hooks.
 * The window and the run without one both go through it, so they download with the same settings.
 * printCheck starts no run: it shows the project and then the release block.
 */
#include "release/ReleaseDownload.h"

#include <filesystem>
#include <iostream>

#include "extensions/SerialNumbers.h"
#include "platform/PortList.h"
#include "run/ProjectInputs.h"
#include "run/ProjectShow.h"
#include "run/RunSettings.h"
#include "run/SerialSeries.h"
#include "support/Format.h"

namespace vor::upgrade {

namespace {

constexpr MessagePair kPrepareFailed{
    "The download could not be prepared from the release's project (details on the terminal).",
    "无法用发布文件中的项目准备下载 (详情见终端)."};
constexpr MessagePair kNoPort{"\"%s\" names no serial port or USB writer",
                              "\"%s\" 不是串口或 USB 下载器"};
constexpr MessagePair kBlockTitle{"Release:", "发布信息:"};
constexpr MessagePair kBlockLine{"  %-16s %s", "  %-16s %s"};

}  // namespace

// /proc/self/exe is Linux's link to the running executable, so the file is found whatever name or
// directory it was started from.
ReleaseReading readOwnRelease() {
  return loadRelease("/proc/self/exe");
}

bool prepareRun(const ReleaseReading& release, const RunChoice& choice, DownloadSettings& s,
                run::ChipHooks& hooks, std::shared_ptr<run::ProductionLine>& record,
                OwnedMessage& why) {
  // The caller must have a readable release: the block is dereferenced here without a test.
  const ReleaseBlock& block = *release.block;
  const Language lang = block.language;
  // Set before the first step, so that a later early return leaves this general message in place;
  // only the port check replaces it.
  why = formatPair(kPrepareFailed);
  auto resolved = resolvePortArgument(choice.port);
  // A resolved port counts only if it has a device path or a nonzero USB link; with neither it is
  // refused like an unknown name.
  if (!resolved || (resolved->devicePath.empty() && resolved->usbLink == 0)) {
    why = formatPair(kNoPort, choice.port.c_str());
    return false;
  }
  const ModelTable& table = ModelTable::shipped();
  run::ProjectInput input{true, release.project};
  const ModelRecord* model = run::chooseModel(table, {}, input, lang);
  if (!model || !run::applyOptionArguments(*model, {}, s, lang)) return false;
  s.logOptionChanges = true;
  const run::DownloadInputArgs noFiles;
  if (!run::settingsFromProject(input, table, *model, noFiles, {}, lang, false, s)) return false;
  // The operation and baud limits come after settingsFromProject, so that the operator's choice
  // stands over anything the project put into s.
  s.operation = choice.repeat ? Operation::RepeatedDownload : Operation::Download;
  s.minBaud = releaseBaudRate(choice.minBaudIndex);
  s.maxBaud = releaseBaudRate(choice.maxBaudIndex);
  run::GlobalOptions global;
  global.lang = lang == Language::Chinese ? "zh" : "en";
  global.beep = release.project.data.beep;
  // The record of the machine the release runs on; its series are the station's.
  record = std::make_shared<run::ProductionLine>(run::ProductionArgs{choice.db, {}}, lang);
  run::SerialArgs serial = run::serialArgsFrom(release.project.data.serialNumbers);
  // The numbers have one of two sources. Without a state file they come from the block's series,
  // which must be set before keepSeries gets serial; with one, keepSeries is not called.
  if (choice.serialStatePath.empty()) {
    serial.series = block.series;
    record->keepSeries(serial);
  } else {
    serial.statePath = choice.serialStatePath;
  }
  // prepareSettings runs only if the serial numbers could be prepared; either failure leaves the
  // general message in why.
  if (!run::prepareSerialNumbers(serial, *model, global, s, hooks) ||
      !run::prepareSettings(global, table, *model, choice.port, s))
    return false;
  // A warning from the record is only printed; it does not turn the preparation into a failure.
  run::ProductionLine::recordInto(record, hooks, [](const std::string& warning) {
    std::fprintf(stderr, "%s\n", warning.c_str());
  });
  return true;
}

// An unreadable release ends here with kExitBadInput. If showProject fails, its own status is
// returned and the release block is not printed.
int printCheck(const std::string& path, Language lang) {
  run::GlobalOptions global;
  global.lang = lang == Language::Chinese ? "zh" : "en";
  const ReleaseReading r = loadRelease(path);
  if (!r.project.ok()) {
    std::cerr << "vorisp-release: " << run::openFailureLine(path, *r.project.error, lang) << "\n";
    return run::kExitBadInput;
  }
  const int status = run::showProject(path, global);
  if (status != run::kExitSuccess) return status;
  const ReleaseBlock& b = *r.block;
  std::cout << kBlockTitle.in(lang) << "\n";
  // Red is in the lowest byte, so the bytes are taken in reverse for the usual notation:
  // 0x00FF8040 prints as #4080FF.
  const std::string colour =
      formatPrintf("#%02X%02X%02X", b.incrementColor & 0xFF, (b.incrementColor >> 8) & 0xFF,
                   (b.incrementColor >> 16) & 0xFF);
  // The repeat delay is stored as an index from 0, so 0 prints as "1 s" and 4 as "5 s". Icon and
  // help text are given only by size, and an empty series or icon shows as "-".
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
      {{"serial series", "序列号系列"}, b.series.empty() ? "-" : b.series},
      {{"icon", "图标"}, b.icon.empty() ? "-" : std::to_string(b.icon.size()) + " bytes"},
      {{"help text", "帮助信息"}, std::to_string(b.helpText.size()) + " bytes"},
  };
  for (const auto& [name, value] : lines) {
    const std::string n(name.in(lang));
    std::cout << formatPrintf(kBlockLine.in(lang), n.c_str(), value.c_str()) << "\n";
  }
  return run::kExitSuccess;
}

}  // namespace vor::upgrade
