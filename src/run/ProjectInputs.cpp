#include "run/ProjectInputs.h"

#include <iostream>

#include "options/OptionModel.h"
#include "project/ReleaseBlock.h"
#include "run/SerialSeries.h"

#include "engine/ResetSequence.h"
#include "options/OptionItems.h"
#include "project/ProjectSettings.h"
#include "run/RunSettings.h"
#include "support/Format.h"

namespace vor::run {

namespace {

constexpr MessagePair kModelRequired{"-m/--model is required (or a --project that names a model)",
                                     "需要 -m/--model (或指定了型号的 --project)"};
constexpr MessagePair kProjectModelUnknown{
    "the project names no model this program knows; give one with -m",
    "项目中没有本程序认识的型号; 请用 -m 指定型号"};
constexpr MessagePair kBadResetSequence{"the project's reset sequence \"%s\": %s",
                                        "项目中的复位序列 \"%s\": %s"};
constexpr MessagePair kOtherLayout{
    "the project's options are for %s, whose option bytes %s does not share: the chip's own "
    "options are kept (with the --option edits)",
    "项目的选项属于 %s, 其选项字节与 %s 不同: 保留芯片自身的选项 (加上 --option 的修改)"};
constexpr MessagePair kCodeRequired{"CODEFILE is required (or --project)",
                                    "需要程序文件 (或 --project)"};

std::string withoutLineEnd(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

}  // namespace

std::string openFailureLine(const std::string& path, const ProjectError& error, Language lang) {
  return withoutLineEnd(openProjectFailedMessage(path).in(lang)) + " (" + error.reason.in(lang) +
         ")";
}

std::string projectSeries(const std::string& path, const ProjectReadResult& r) {
  if (!r.fields.has(ProjectField::ReleaseBlock)) return seriesOfProject(path);
  const std::optional<ReleaseBlock> block = decodeReleaseBlock(r.releaseBlock);
  return block ? block->series : std::string();
}

bool loadProjectInput(const std::string& path, Language lang, ProjectInput& out) {
  out.reading = loadProjectFile(path);
  if (out.reading.error) {
    std::cerr << "vorisp: " << openFailureLine(path, *out.reading.error, lang) << "\n";
    return false;
  }
  out.loaded = true;
  // Values the reader had to put right (a debug variable out of its range) are said once.
  for (const OwnedMessage& note : out.reading.notes)
    std::cerr << "vorisp: " << withoutLineEnd(note.in(lang)) << "\n";
  return true;
}

const ModelRecord* chooseModel(const ModelTable& table, const std::string& name,
                               const ProjectInput& project, Language lang) {
  if (!name.empty()) return findModelOrSuggest(table, name, lang);
  if (!project.loaded) {
    std::cerr << "vorisp: " << kModelRequired.in(lang) << "\n";
    return nullptr;
  }
  const ProjectReadResult& r = project.reading;
  const ModelRecord* row =
      r.fields.has(ProjectField::Model) ? table.findByKey(r.data.modelKey) : nullptr;
  if (!row) {
    std::cerr << "vorisp: " << kProjectModelUnknown.in(lang) << "\n";
  }
  return row;
}

bool checkCodeGiven(const DownloadInputArgs& args, const ProjectInput& project, Language lang) {
  if (project.loaded || !args.codeFile.empty()) return true;
  std::cerr << "vorisp: " << kCodeRequired.in(lang) << "\n";
  return false;
}

bool settingsFromProject(const ProjectInput& project, const ModelTable& table,
                         const ModelRecord& model, const DownloadInputArgs& args,
                         const ProjectDownloadChoices& choices, Language lang, bool quiet,
                         DownloadSettings& settings) {
  ProjectData data = project.reading.data;
  const OptionModel m = optionModelOf(model);
  const HardwareOptions panelWithEdits = settings.options;
  HardwareOptions options =
      choices.defaultOptions ? defaultOptions(m) : projectOptions(project.reading, model);
  const auto items = itemsFor(m);
  for (const OptionEdit& edit : settings.optionEdits)
    for (const OptionItem* item : items)
      if (static_cast<uint16_t>(item->id) == edit.itemId) setItemValue(*item, edit.value, options);
  data.options = options;

  if (!args.codeFile.empty() || !args.eepromFile.empty()) {
    ImageBuffers files;
    if (!loadInputFiles(args, model, options.codeFillValue(), lang, quiet, files)) return false;
    if (!args.codeFile.empty()) data.code = files.code;
    // A code file may carry EEPROM data too; that replaces the project's as a file would.
    if (!args.eepromFile.empty() || !files.eeprom.empty()) data.eeprom = files.eeprom;
  }
  const ImageBuffers buffers{data.code, data.eeprom};
  if (!checkFitsModel(buffers, model, lang) || !checkNotEmpty(buffers, lang)) return false;
  if (choices.freqGiven) data.frequencyHz = static_cast<uint32_t>(args.freqMHz * 1e6);

  // A sequence the download would leave out is refused, not skipped.
  OwnedMessage why;
  if (!parseResetSequence(data.selfDefine.resetSequence, &why)) {
    std::cerr << "vorisp: "
              << formatPair(kBadResetSequence, data.selfDefine.resetSequence.c_str(),
                            why.in(lang).c_str())
                     .in(lang)
              << "\n";
    return false;
  }
  applyProjectToDownload(data, table, model, settings);
  settings.optionBase = OptionBase::Given;
  // Another family's option bytes mean other things: written into this chip they would set
  // options nobody chose.
  const ModelRecord* own = project.reading.fields.has(ProjectField::Model)
                               ? table.findByKey(project.reading.data.modelKey)
                               : nullptr;
  if (!choices.defaultOptions && own && own != &model &&
      layoutOf(optionModelOf(*own)) != layoutOf(m)) {
    settings.optionBase = OptionBase::Chip;
    settings.options = panelWithEdits;  // what the chip does not report comes from the panel
    if (!quiet)
      std::cout << "vorisp: "
                << formatPrintf(kOtherLayout.in(lang), own->name.c_str(), model.name.c_str())
                << "\n";
  }
  return true;
}

}  // namespace vor::run
