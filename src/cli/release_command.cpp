// vorisp release FILE.vor -o TOOL [--title T --button B ...]: the field upgrade tool of a
// project, as the window's "Release Project" makes it.
#include <iostream>
#include <memory>
#include <optional>

#include "cli/CliCommon.h"
#include "project/ProjectTexts.h"
#include "project/ReleaseDefaults.h"
#include "project/ReleaseExtras.h"
#include "project/ReleaseFile.h"
#include "project/ReleaseProgram.h"
#include "run/ProjectInputs.h"
#include "run/SerialSeries.h"
#include "support/Format.h"
#include "support/SmallFile.h"

namespace vor::cli {

namespace {

namespace texts {
constexpr MessagePair kNoProgram{
    "this vorisp was built without the release program (vorisp-release)",
    "此 vorisp 构建时未包含发布程序 (vorisp-release)"};
// The rate is printed with %u, so the argument has to stay an unsigned 32-bit value.
constexpr MessagePair kBaudNotInList{"%s %u: not one of the baud list's rates",
                                     "%s %u: 不是波特率列表中的值"};
constexpr MessagePair kBadColor{"--color %s: expected RRGGBB in hexadecimal",
                                "--color %s: 应为十六进制 RRGGBB"};
constexpr MessagePair kFileUnreadable{"%s %s: cannot be read: %s", "%s %s: 无法读取: %s"};
constexpr MessagePair kFileTooLarge{"%s %s: larger than %u bytes", "%s %s: 大于 %u 字节"};
constexpr MessagePair kNotIcon{"--icon %s: not a PNG or ICO file",
                               "--icon %s: 不是 PNG 或 ICO 文件"};
constexpr MessagePair kKeyIncluded{
    "note: the user key is included in the release; whoever has the file can read it",
    "注意: 用户密钥已包含在发布程序中, 拿到此文件的人都能读取它"};
constexpr MessagePair kExtrasFailed{"could not write %s: %s", "无法写入 %s: %s"};
}  // namespace texts

// The command line as parsed. Empty strings mean that nothing was given, and release() then fills
// in the default of the chosen language or skips the step.
struct ReleaseArgs {
  std::string project, out, title, button, repeatButton, incrementName, incrementName2;
  std::string helpText, helpFile, color, icon;
  bool titleGiven = false;
  // Both defaults have to be rates in kReleaseBaudRates, because release() looks them up like
  // typed ones and refuses a rate it cannot find.
  uint32_t minBaud = 2400, maxBaud = 115200;
  int delayS = 1;
  bool udev = false;
};

// A regular file of at most limit bytes, read whole. Opened so that a FIFO or a device named by
// mistake is refused instead of blocking the read or filling the memory.
bool readReleaseInput(const char* flag, const std::string& path, size_t limit,
                      std::vector<uint8_t>& out, Language lang) {
  std::string why;
  std::optional<std::vector<uint8_t>> read = readSmallFile(path, limit, &why);
  // The result has three cases: data within the limit is taken over, data above it is reported as
  // too large, and no data at all is reported with the reader's reason. In the last two out is
  // left unchanged.
  if (read && read->size() <= limit) {
    out = std::move(*read);
    return true;
  }
  if (read) {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kFileTooLarge.in(lang), flag, path.c_str(),
                              static_cast<unsigned>(limit))
              << "\n";
  } else {
    std::cerr << "vorisp: "
              << formatPrintf(texts::kFileUnreadable.in(lang), flag, path.c_str(), why.c_str())
              << "\n";
  }
  return false;
}

// The release block stores positions in the baud list instead of rates. A rate that is not in the
// list gives -1, which the caller must refuse before the block is used.
int baudIndex(uint32_t rate) {
  for (int i = 0; i < kReleaseBaudCount; ++i)
    if (kReleaseBaudRates[i] == rate) return i;
  return -1;
}

// An empty text counts as not given, so --title "" also ends up with the default title.
std::string pick(const std::string& given, const MessagePair& fallback, Language lang) {
  return given.empty() ? std::string(fallback.in(lang)) : given;
}

// Turns a project into a release tool: load the project, fill a ReleaseBlock from the arguments,
// fetch the release program and let writeRelease join them. The input checks come before anything
// is written. Bad input gives kExitBadInput; a missing release program or a failed write gives
// kExitFailed.
int release(const ReleaseArgs& a, CLI::App& cmd, const CommandContext& ctx) {
  const Language lang = ctx.global.language();
  ProjectInput project;
  if (!loadProjectInput(a.project, lang, project)) return kExitBadInput;
  const ModelTable& table = ModelTable::shipped();
  // This command has no model option, so the argument for one is left empty and the choice rests
  // on the project.
  const ModelRecord* model = chooseModel(table, {}, project, lang);
  if (!model) return kExitBadInput;
  // Only a reference into project, which therefore has to live until the copy further down is
  // made.
  const ProjectData& data = project.reading.data;
  // Either memory is enough: a project with only EEPROM data can be released too.
  if (data.code.empty() && data.eeprom.empty()) {
    std::cerr << "vorisp: " << project_texts::kNoData.in(lang) << "\n";
    return kExitBadInput;
  }
  ReleaseBlock b;
  b.language = lang;
  b.title = pick(a.title, release_defaults::kTitle, lang);
  b.buttonCaption = pick(a.button, release_defaults::kButtonCaption, lang);
  b.repeatCaption = pick(a.repeatButton, release_defaults::kRepeatCaption, lang);
  b.incrementName = pick(a.incrementName, release_defaults::kIncrementName, lang);
  b.incrementName2 = pick(a.incrementName2, release_defaults::kIncrementName2, lang);
  // Unlike the captions, the help text is tested by whether the option was given, so --help-text
  // "" really leaves it empty instead of bringing the default back.
  b.helpText =
      cmd.count("--help-text") ? a.helpText : std::string(release_defaults::kHelpText.in(lang));
  // A help file is read after the text option was applied and replaces it, so it wins when both
  // are given. The limit is 65536 bytes.
  if (!a.helpFile.empty()) {
    std::vector<uint8_t> text;
    if (!readReleaseInput("--help-file", a.helpFile, 64 * 1024, text, lang)) return kExitBadInput;
    b.helpText.assign(text.begin(), text.end());
  }
  b.minBaudIndex = baudIndex(a.minBaud);
  b.maxBaudIndex = baudIndex(a.maxBaud);
  // One loop checks both rates, each paired with its flag so that the message names the right
  // option. The minimum is tested first, and the first bad rate ends the command.
  for (auto [flag, rate, index] : {std::tuple{"--min-baud", a.minBaud, b.minBaudIndex},
                                   std::tuple{"--max-baud", a.maxBaud, b.maxBaudIndex}}) {
    if (index < 0) {
      std::cerr << "vorisp: " << formatPrintf(texts::kBaudNotInList.in(lang), flag, rate) << "\n";
      return kExitBadInput;
    }
  }
  // The block counts delays from 0, so 1 second becomes index 0 and 9 seconds index 8. The
  // option's range check keeps the result from going negative.
  b.repeatDelayIndex = a.delayS - 1;
  // The outer bytes change places and green stays. FF8000 is read as 0xFF8000: red 0xFF moves to
  // the low byte, green stays as 0x8000 and blue 0x00 goes to the top, which gives 0x0080FF.
  if (!a.color.empty()) {
    char* end = nullptr;
    const unsigned long rgb = std::strtoul(a.color.c_str(), &end, 16);
    if (a.color.size() != 6 || *end != '\0') {
      std::cerr << "vorisp: " << formatPrintf(texts::kBadColor.in(lang), a.color.c_str()) << "\n";
      return kExitBadInput;
    }
    // Kept as the settings store keeps it: red in the low byte.
    b.incrementColor =
        static_cast<uint32_t>(((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16));
  }
  if (!a.icon.empty()) {
    if (!readReleaseInput("--icon", a.icon, kMaxReleaseIcon, b.icon, lang)) return kExitBadInput;
    // The kind is judged by the bytes that were read, not by the file's name.
    if (!isReleaseIcon(b.icon)) {
      std::cerr << "vorisp: " << formatPrintf(texts::kNotIcon.in(lang), a.icon.c_str()) << "\n";
      return kExitBadInput;
    }
  }
  b.modelName = model->name;
  b.releaseId = newReleaseId();
  b.series = seriesOfProject(a.project);  // the release numbers its chips as the project does

  // An empty program means that this build does not carry one. That is no mistake in the
  // arguments, hence kExitFailed.
  const std::vector<uint8_t> program = releaseProgram();
  if (program.empty()) {
    std::cerr << "vorisp: " << texts::kNoProgram.in(lang) << "\n";
    return kExitFailed;
  }
  // These notices do not stop the release. They go to standard error, so standard output carries
  // nothing but the final message.
  if (!ctx.global.quiet) {
    if (releaseFamilyNotice(*model))
      std::cerr << "vorisp: " << kReleaseFamilyNotice.in(lang) << "\n";
    if (data.encryption.updateKey && data.encryption.keyPresent)
      std::cerr << "vorisp: " << texts::kKeyIncluded.in(lang) << "\n";
  }
  // The loaded project is const here, so a copy takes the key of the model chosen above; the
  // project file itself is not changed.
  ProjectData releasing = data;
  releasing.modelKey = model->key();
  if (auto failure = writeRelease(a.out, program, releasing, b, table)) {
    std::string message = failure->message.in(lang);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
      message.pop_back();
    std::cerr << "vorisp: " << message << " (" << failure->detail << ")\n";
    return kExitFailed;
  }
  // The extras are written after the tool. If they fail the command reports failure, but the tool
  // that was already written is not removed here.
  if (a.udev) {
    std::string why;
    if (!writeReleaseExtras(a.out, lang, why)) {
      std::cerr << "vorisp: "
                << formatPrintf(texts::kExtrasFailed.in(lang), a.out.c_str(), why.c_str()) << "\n";
      return kExitFailed;
    }
  }
  if (!ctx.global.quiet) {
    // Line breaks at the end of the message are removed so that exactly one follows it.
    std::string done = releaseDoneMessage(a.out).in(lang);
    while (!done.empty() && (done.back() == '\n' || done.back() == '\r')) done.pop_back();
    std::cout << done << "\n";
  }
  return kExitSuccess;
}

}  // namespace

void registerReleaseCommand(CLI::App& app, CommandContext& ctx) {
  // Shared with the callback, because CLI11 fills these fields only when it parses, after this
  // function has returned.
  auto a = std::make_shared<ReleaseArgs>();
  CLI::App* cmd = app.add_subcommand(
      "release", ctx.help({"Make the field upgrade tool of a project: one program that downloads "
                           "the project's code and settings",
                           "生成项目的升级工具: 一个可直接下载项目代码和设置的程序"}));
  cmd->add_option("FILE", a->project, ctx.help({"The project file (.vor)", "项目文件 (.vor)"}))
      ->required();
  cmd->add_option("-o,--output", a->out, ctx.help({"The tool to write", "要写入的升级工具"}))
      ->required();
  cmd->add_option("--title", a->title, ctx.help({"Software title", "发布软件的标题"}));
  cmd->add_option("--button", a->button, ctx.help({"Button caption", "下载按钮的名称"}));
  cmd->add_option("--repeat-button", a->repeatButton,
                  ctx.help({"Repeat caption", "重复按钮的名称"}));
  cmd->add_option("--increment-name", a->incrementName,
                  ctx.help({"Name of the code-area serial number", "自动增量名称(程序区)"}));
  cmd->add_option("--increment-name2", a->incrementName2,
                  ctx.help({"Name of the EEPROM serial number", "自动增量名称(数据区)"}));
  cmd->add_option("--color", a->color,
                  ctx.help({"Colour of the serial numbers, RRGGBB", "自动增量颜色, RRGGBB"}));
  cmd->add_option("--help-text", a->helpText, ctx.help({"Help information", "帮助信息"}));
  cmd->add_option(
      "--help-file", a->helpFile,
      ctx.help({"Help information from a UTF-8 text file", "从 UTF-8 文本文件读取帮助信息"}));
  cmd->add_option("--icon", a->icon,
                  ctx.help({"Window icon, a PNG or ICO file", "窗口图标, PNG 或 ICO 文件"}));
  // The parser only makes sure that this is a number; whether it is in the baud list is decided in
  // release(), which has the message for it.
  cmd->add_option("--min-baud", a->minBaud,
                  ctx.help({"Preset minimum baud (one of the baud list's rates)",
                            "预设最低波特率 (波特率列表中的值)"}))
      ->capture_default_str();
  cmd->add_option("--max-baud", a->maxBaud, ctx.help({"Preset maximum baud", "预设最高波特率"}))
      ->capture_default_str();
  // The range is checked during parsing, so release() sees a value from 1 to 9 and can subtract 1
  // without a test of its own.
  cmd->add_option("--delay", a->delayS, ctx.help({"Repeat delay in seconds", "重复延时 (秒)"}))
      ->capture_default_str()
      ->check(CLI::Range(1, 9));
  cmd->add_flag("--udev", a->udev,
                ctx.help({"Also write the udev rule and a short README next to the tool",
                          "同时在升级工具旁写入 udev 规则和简短说明"}));
  // cmd is passed along because release() asks it whether --help-text was given, which the stored
  // string alone cannot tell.
  cmd->callback([a, cmd, &ctx] { ctx.exitStatus = release(*a, *cmd, ctx); });
}

}  // namespace vor::cli
