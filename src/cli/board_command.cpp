// vorisp board: the offline programmer boards B3/B2: identify one, download the code and
// settings into it for off-line programming, clean it, and make a board's control chip.
#include <iostream>
#include <memory>

#include "board/BoardLink.h"
#include "board/ControlChip.h"
#include "cli/CliCommon.h"
#include "cli/DownloadInputs.h"
#include "cli/ProductionOptions.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/ImageLoader.h"
#include "run/ProjectInputs.h"

namespace vor::cli {

namespace {

// The arguments of all four board subcommands; each registers options for the part it uses. An
// empty svcc and a number of -1 mean "not given", and boardSettings then leaves the setting as it
// found it. That is why the numeric options accept nothing below 0.
struct BoardArgs : SessionArgs, DownloadInputArgs {
  std::string project;
  std::string makerFolder = defaultMakerFolder().string();
  bool updateFirmware = false;
  std::string svcc;  // "3.3" or "5"
  int powerOnDelay = -1, highestBaud = -1, handshakeTimeout = -1;
  bool keepPower = false;
  std::string variant;
  // board load: the series the off-line image's serial numbers come from, and how many chips
  // the board may number from it.
  std::string series, db;
  uint32_t chips = kDefaultBoardChips;
};

// Printed when --update-firmware answers the board's question, so the output shows both the
// question and the answer given.
constexpr MessagePair kUpdateAnswered{"%s\n  -> yes (--update-firmware)\n",
                                      "%s\n  -> 是 (--update-firmware)\n"};

// Adds the options common to the subcommands. needsModel tells whether --model is offered at all;
// the subcommands that pass false pick the model themselves.
void addBoardOptions(CLI::App& cmd, BoardArgs& a, const CommandContext& ctx, bool needsModel) {
  addSessionOptions(cmd, a, ctx.helpLanguage);
  // addSessionOptions has just made --model required, so it must run first. Here the option
  // becomes optional, because board load can take the model from a project file.
  cmd.get_option("--model")->required(false);
  if (!needsModel) cmd.remove_option(cmd.get_option("--model"));
  cmd.add_option("--maker-folder", a.makerFolder,
                 ctx.help({"Folder with the board maker's files (firmware, family drivers)",
                           "存放下载板厂家文件 (固件, 系列驱动) 的文件夹"}))
      ->capture_default_str();
  cmd.add_flag("--update-firmware", a.updateFirmware,
               ctx.help({"Answer yes when the board offers to update its firmware",
                         "下载板询问是否更新固件时回答是"}));
}

// The settings every board operation shares; false after a message.
bool boardSettings(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
                   BoardArgs& a, Operation op, DownloadSettings& settings) {
  settings.operation = op;
  settings.minBaud = a.minBaud;
  settings.maxBaud = a.maxBaud;
  // Runs before the overrides below, so a board option given on the command line has the last word
  // over whatever is in settings.board by then.
  if (!prepareSettings(ctx.global, table, model, a.port, settings)) return false;
  BoardSettings& b = settings.board;
  // The option's check admits only "3.3" and "5", so anything other than "5" here is 3.3 V.
  if (!a.svcc.empty()) b.svccVoltage = a.svcc == "5" ? kSvcc5V : kSvcc3V3;
  // The narrowing to a byte loses nothing: the option's check limits the entry to 0..51, and that
  // of the highest baud rate to 0..255.
  if (a.powerOnDelay >= 0) b.powerOnDelay = static_cast<uint8_t>(a.powerOnDelay);
  if (a.highestBaud >= 0) b.highestBaud = static_cast<uint8_t>(a.highestBaud);
  // The option has no upper limit, so the value is capped before it is narrowed. A plain cast
  // would turn 256 into 0, which stands for no time-out at all.
  if (a.handshakeTimeout >= 0)
    b.handshakeTimeout = static_cast<uint8_t>(
        std::min(a.handshakeTimeout, static_cast<int>(kMaxBoardHandshakeTimeout)));
  // The flag can only switch the setting on; without it, the value already in settings stays.
  if (a.keepPower) b.keepPowerOffline = true;
  return true;
}

// Completes the link configuration, lets the board link prepare for the operation, and runs one
// session through runSessionOnTerminal without repeat. config is a private copy, so the pointer to
// the local notice stored in it does not reach the caller's object.
int runBoard(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
             const BoardArgs& a, const DownloadSettings& settings, BoardLinkConfig config,
             const ChipHooks& hooks = {}) {
  const Language lang = ctx.global.language();
  TerminalNotice notice;
  config.makerFolder = a.makerFolder;
  config.notice = &notice;
  // Without the flag, the callback is left as the caller's config has it. With it, the question is
  // echoed and answered with yes, and nothing is read from the keyboard.
  if (a.updateFirmware)
    config.askFirmwareUpdate = [lang](const MessagePair& question) {
      std::printf(
          "%s",
          formatPrintf(kUpdateAnswered.in(lang), std::string(question.in(lang)).c_str()).c_str());
      return true;
    };
  BoardLink board(config);
  // A message from prepare ends the command as bad input before the session is started. Its
  // trailing line ends are stripped because one is added when it is printed.
  if (auto why = board.prepare(settings.operation, model)) {
    std::string text = why->in(lang);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::cerr << "vorisp: " << text << "\n";
    return kExitBadInput;
  }
  // The session keeps a pointer to board, which lives on this stack frame until
  // runSessionOnTerminal has returned.
  BoardTarget target{&board, config.exchange, a.chips};
  return runSessionOnTerminal(ctx, table, settings, false, 0, hooks, target);
}

// Stands in for --model in info and clean, which do not offer that option but still need a record
// for the settings and for prepare. The table must contain kDefaultModelKey.
const ModelRecord& defaultModel(const ModelTable& table) {
  return *table.findByKey(kDefaultModelKey);
}

void registerInfo(CLI::App& board, CommandContext& ctx) {
  // CLI11 writes into these arguments and runs the callback after this function has returned, so
  // the callback holds a share in them. ctx is captured by reference and must outlive the parse.
  // The other subcommands work the same way.
  auto a = std::make_shared<BoardArgs>();
  CLI::App* cmd = board.add_subcommand(
      "info", ctx.help({"Identify the board: type, firmware version, external flash",
                        "识别下载板: 类型, 固件版本, 外挂 Flash"}));
  addBoardOptions(*cmd, *a, ctx, false);
  cmd->callback([a, &ctx] {
    const ModelTable& table = ModelTable::shipped();
    DownloadSettings settings;
    if (!boardSettings(ctx, table, defaultModel(table), *a, Operation::CleanBoard, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    BoardLinkConfig config;
    // This flag is all that separates info from clean: both pass Operation::CleanBoard and the
    // default model. Dropping it would turn the query into the command that erases the board's
    // user data.
    config.identifyOnly = true;
    ctx.exitStatus = runBoard(ctx, table, defaultModel(table), *a, settings, config);
  });
}

void registerClean(CLI::App& board, CommandContext& ctx) {
  auto a = std::make_shared<BoardArgs>();
  CLI::App* cmd = board.add_subcommand(
      "clean", ctx.help({"Clean all user data in the board", "清除下载板中的用户脱机代码及数据"}));
  addBoardOptions(*cmd, *a, ctx, false);
  cmd->callback([a, &ctx] {
    const ModelTable& table = ModelTable::shipped();
    DownloadSettings settings;
    if (!boardSettings(ctx, table, defaultModel(table), *a, Operation::CleanBoard, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ctx.exitStatus = runBoard(ctx, table, defaultModel(table), *a, settings, {});
  });
}

// Registers board load. Its callback settles the model first, then the options, then the image,
// from a project or from single files, and last the board settings. Each step that fails sets the
// bad-input status and returns before the board is contacted.
void registerLoad(CLI::App& board, CommandContext& ctx) {
  auto a = std::make_shared<BoardArgs>();
  CLI::App* cmd = board.add_subcommand(
      "load", ctx.help({"Download the code, options and settings into the board for off-line "
                        "programming",
                        "将用户程序, 选项和设置下载到下载板以供脱机下载"}));
  addBoardOptions(*cmd, *a, ctx, true);
  addDownloadInputOptions(*cmd, *a, ctx, false,
                          {"Hardware option KEY=VALUE on top of the panel's defaults (repeatable)",
                           "在选项面板默认值上修改硬件选项 键=值 (可重复)"});
  cmd->add_option("--project", a->project,
                  ctx.help({"A project file (.vor): model, options, data, serial numbers, user "
                            "exchange and board settings",
                            "项目文件 (.vor): 型号, 选项, 数据, 序列号, 用户接口和下载板设置"}));
  cmd->add_option("--series", a->series,
                  ctx.help({"The serial series the board's numbers come from (default: the "
                            "project's file name)",
                            "下载板序列号所取自的系列 (默认: 项目文件名)"}));
  addDatabaseOption(*cmd, a->db, ctx.helpLanguage, true);
  cmd->add_option("--chips", a->chips,
                  ctx.help({"How many chips the board may number: the series goes on by as many",
                            "下载板可编号的芯片数: 系列随之前进同样多的号码"}))
      ->capture_default_str()
      ->check(CLI::Range(1u, 1000000u));
  cmd->add_option("--svcc", a->svcc, ctx.help({"S-VCC output voltage", "S-VCC 输出电压"}))
      ->check(CLI::IsMember({"3.3", "5"}));
  // The upper limit keeps the resulting wait within a byte: 51 x 5 = 255.
  cmd->add_option("--power-on-delay", a->powerOnDelay,
                  ctx.help({"Power-on delay list entry (the board waits entry x 5)",
                            "上电延时列表项 (下载板等待 列表项 x 5)"}))
      ->check(CLI::Range(0, 51));
  cmd->add_option("--highest-baud", a->highestBaud,
                  ctx.help({"Highest off-line baud list entry", "脱机下载最高波特率列表项"}))
      ->check(CLI::Range(0, 255));
  cmd->add_option("--sh-timeout", a->handshakeTimeout,
                  ctx.help({"Handshake time-out in seconds, 0 never (above 16: 16)",
                            "握手超时秒数, 0 不超时 (大于 16 按 16)"}))
      ->check(CLI::NonNegativeNumber);
  cmd->add_flag("--keep-power", a->keepPower,
                ctx.help({"Keep powering the target after off-line programming",
                          "脱机下载完成后持续给目标芯片供电"}));
  cmd->callback([a, cmd, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    ProjectInput project;
    // Without --project the loader is not called and project.loaded tells the later steps to use
    // the input files.
    if (!a->project.empty() && !loadProjectInput(a->project, lang, project)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    const ModelRecord* model = chooseModel(table, a->model, project, lang);
    // The model is tested first; the later steps dereference it.
    if (!model || !checkCodeGiven(*a, project, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    // Must come before the images are loaded, because the fill value for unused code bytes is read
    // from these options.
    if (!applyOptionArguments(*model, a->options, settings, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    BoardLinkConfig config;
    ChipHooks hooks;
    // Counting the option tells a frequency the user typed from the field's initial value; only a
    // typed one is checked, and only a typed one is reported to settingsFromProject as a choice.
    if (cmd->count("--freq") > 0 && !checkFrequency(a->freqMHz, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    auto record = std::make_shared<ProductionLine>(ProductionArgs{a->db, {}}, lang);
    if (project.loaded) {
      ProjectDownloadChoices choices{cmd->count("--freq") > 0, false};
      if (!settingsFromProject(project, table, *model, *a, choices, lang, ctx.global.quiet,
                               settings)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      const ProjectData& data = project.reading.data;
      config.exchange = data.userExchange;
      // The board numbers its chips from the project's series, as the station's other
      // programs do.
      SerialArgs serial = serialArgsFrom(data.serialNumbers);
      // A --series given on the command line goes before the name derived from the project. It is
      // set before serial is passed on to the record and to prepareSerialNumbers.
      serial.series = a->series.empty() ? projectSeries(a->project, project.reading) : a->series;
      record->keepSeries(serial);
      // settings.serials is emptied only after this call and settingsFromProject, both of which
      // are handed settings, so nothing they leave there reaches the session.
      if (!prepareSerialNumbers(serial, *model, ctx.global, settings, hooks)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      settings.serials = {};  // the board places them in each chip itself
    } else {
      ImageBuffers buffers;
      const uint8_t fill = settings.options.codeFillValue();
      if (!loadInputFiles(*a, *model, fill, lang, ctx.global.quiet, buffers) ||
          !checkNotEmpty(buffers, lang)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      // Code and EEPROM data travel as one image; the model's code size and the fill value are
      // passed along to place the two parts.
      settings.codeImage =
          joinDownloadImage(buffers.code.bytes, buffers.eeprom.bytes, model->codeSize, fill);
      settings.targetFrequencyHz = static_cast<uint32_t>(a->freqMHz * 1e6);
    }
    // The board writes the options itself: the record as given, never the chip's.
    settings.optionBase = OptionBase::Given;
    // Copied now because boardSettings works on settings.board and may change it. Without a
    // project the copy is not used.
    const BoardSettings fromProject = project.loaded ? project.reading.data.board : settings.board;
    if (!boardSettings(ctx, table, *model, *a, Operation::DownloadIntoBoard, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // With none of the five board options given, the project's board settings are put back whole.
    // A single one of them is enough to keep what boardSettings produced.
    if (project.loaded && a->svcc.empty() && a->powerOnDelay < 0 && a->highestBaud < 0 &&
        a->handshakeTimeout < 0 && !a->keepPower)
      settings.board = fromProject;
    ctx.exitStatus = runBoard(ctx, table, *model, *a, settings, config, hooks);
  });
}

// Registers the command that programs a control chip. The variant alone decides the model and the
// options, so the user gets neither --model nor option edits here.
void registerControlChip(CLI::App& board, CommandContext& ctx) {
  auto a = std::make_shared<BoardArgs>();
  CLI::App* cmd = board.add_subcommand(
      "control-chip",
      ctx.help({"Make a blank chip a board's control chip (connect P3.2/P3.3 to "
                "GND, no chip in the board's socket)",
                "将空白芯片制作为下载板的控制芯片 (P3.2/P3.3 接地, 下载板上不放芯片)"}));
  addBoardOptions(*cmd, *a, ctx, false);
  cmd->add_option("--variant", a->variant,
                  ctx.help({"3v for B3X/B3-3V/B2-3V, 5v for B3X/B3-5V/B2-5V",
                            "3v: B3X/B3-3V/B2-3V, 5v: B3X/B3-5V/B2-5V"}))
      ->required()
      ->check(CLI::IsMember({"3v", "5v"}));
  cmd->callback([a, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    // The check on --variant admits only "3v" and "5v", so the second branch is exactly "5v".
    const uint16_t magic = a->variant == "3v" ? kControlChip3V : kControlChip5V;
    const ModelRecord* model = table.findByStatus(magic, 0);
    DownloadSettings settings;
    const std::vector<std::string> fixed = controlChipOptionEdits();
    // The order matters: a model that was not found stops the chain before it is dereferenced, and
    // the fixed option edits are in settings before the board settings are completed.
    if (!model || !applyOptionArguments(*model, fixed, settings, lang) ||
        !boardSettings(ctx, table, *model, *a, Operation::ProgramBoardControlChip, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // Unlike board load, which uses the options as given, this takes the chip's own as the base
    // for the fixed edits.
    settings.optionBase = OptionBase::Chip;
    settings.acceptedMagics = *controlChipMagics(magic);
    ctx.exitStatus = runBoard(ctx, table, *model, *a, settings, {});
  });
}

}  // namespace

// Adds the board command with its four subcommands. CLI11 demands exactly one of them, so "vorisp
// board" alone is a usage error. The callbacks report through ctx.exitStatus, so ctx must live
// until parsing has finished.
void registerBoardCommand(CLI::App& app, CommandContext& ctx) {
  CLI::App* board = app.add_subcommand(
      "board", ctx.help({"Offline programmer boards B3/B2: info, load, clean, control-chip",
                         "脱机下载板 B3/B2: info, load, clean, control-chip"}));
  board->require_subcommand(1);
  registerInfo(*board, ctx);
  registerLoad(*board, ctx);
  registerClean(*board, ctx);
  registerControlChip(*board, ctx);
}

}  // namespace vor::cli
