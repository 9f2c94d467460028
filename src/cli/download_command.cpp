/*
 * Registers the subcommand that programs chips, and turns its options into one job per port. The
 * callback first settles the project, model, code and options, which are common to all ports, and
 * then the numbering, the production record and the secrets. Each port then gets its own copy of
 * the settings, completed for that port. Bad input ends the callback with kExitBadInput before any
 * session starts. One job goes to the session runner and several go to the gang runner, under the
 * same rules.
 */
#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/DownloadInputs.h"
#include "cli/ExchangeOptions.h"
#include "cli/GangRunner.h"
#include "cli/GangScreen.h"
#include "cli/LineCommandOptions.h"
#include "cli/ProductionOptions.h"
#include "cli/SecretOptions.h"
#include "cli/SerialOptions.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/ImageLoader.h"
#include "image/ModelLimits.h"
#include "run/ProjectInputs.h"

namespace vor::cli {

namespace {

// The two bases are handed to the shared option helpers, which fill their parts of this record. A
// count of 0 means that --count was not given, since its range starts at 1.
struct DownloadArgs : SessionArgs, DownloadInputArgs {
  std::string project;
  bool defaultOptions = false;
  bool repeat = false;
  int delayS = 1;
  int count = 0, retries = 0;
  bool keepGoing = false;
  SerialArgs serial;
  SecretArgs secrets;
  ExchangeArgs exchange;
  std::vector<std::string> ports;  // -p, repeatable: a gang
  std::string portsGlob;
  ProductionArgs production;
  LineCommandArgs commands;
};

constexpr MessagePair kNoPortGiven{"give the port with -p PORT (repeatable) or --ports GLOB",
                                   "请用 -p 端口 (可重复) 或 --ports 通配符 指定端口"};
constexpr MessagePair kStateWithDb{
    "--serial-state and --db both name where the serial counters live: give one",
    "--serial-state 和 --db 都指定了序列号计数器的位置: 只能给出一个"};
constexpr MessagePair kStateWithSeries{
    "--series names a series of the production store; --serial-state keeps no series: give one",
    "--series 指定生产记录中的系列; --serial-state 不分系列: 只能给出一个"};

}  // namespace

// The callback also captures cmd, because cmd->count() tells an option that was typed from one
// left at its default.
void registerDownloadCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<DownloadArgs>();
  CLI::App* cmd = app.add_subcommand(
      "download",
      ctx.help({"Program a chip with a HEX or binary file", "用 HEX 或二进制文件烧录芯片"}));
  addSessionOptions(*cmd, *args, ctx.helpLanguage);
  // Several ports program at once (a gang), each on its own thread.
  cmd->remove_option(cmd->get_option("--port"));
  // CLI11 refuses a second option with the same name, so the single-value --port has to be removed
  // before this repeatable one is added.
  cmd->add_option(
         "-p,--port", args->ports,
         ctx.help({"Serial port: /dev/ttyUSB0 or a name from 'vorisp ports'; repeat it "
                   "to program several chips at once",
                   "串口: /dev/ttyUSB0 或 'vorisp ports' 列出的名称; 可重复, 同时烧录多片"}))
      ->allow_extra_args(false);  // one port per -p: CODEFILE may follow it
  cmd->add_option("--ports", args->portsGlob,
                  ctx.help({"Every port the pattern matches, e.g. '/dev/ttyUSB*' (with -p too)",
                            "所有匹配的端口, 如 '/dev/ttyUSB*' (可与 -p 同用)"}));
  addProductionOptions(*cmd, args->production, ctx.helpLanguage);
  addDownloadInputOptions(*cmd, *args, ctx, false);
  cmd->add_option("--project", args->project,
                  ctx.help({"A project file (.vor) with the model, options, frequency, data and "
                            "settings; -m, CODEFILE and the other options override it",
                            "项目文件 (.vor): 型号, 选项, 频率, 数据和设置; -m, 程序文件和其他选项"
                            "可覆盖其中的内容"}));
  // A project may bring the model and the code.
  cmd->get_option("--model")->required(false);
  cmd->add_flag("--default-options", args->defaultOptions,
                ctx.help({"Start from the option panel's defaults instead of the chip's options",
                          "从选项面板的默认值开始, 而不是芯片现有的选项"}));
  cmd->add_flag(
      "--repeat", args->repeat,
      ctx.help({"Wait for the next chip after each success", "每次成功后等待下一片芯片"}));
  cmd->add_option("--delay", args->delayS,
                  ctx.help({"Seconds between repeated downloads", "重复下载之间的秒数"}))
      ->capture_default_str()
      ->check(CLI::Range(1, 60));
  cmd->add_option("--count", args->count,
                  ctx.help({"Stop after N good chips (a gang counts them all; implies --repeat)",
                            "烧录 N 片成功后停止 (多端口时合计; 隐含 --repeat)"}))
      ->check(CLI::Range(1, 100000000));
  cmd->add_flag("--keep-going", args->keepGoing,
                ctx.help({"With --repeat: a failed chip does not end the run; the next chip is "
                          "awaited",
                          "与 --repeat 同用: 一片失败不结束, 继续等待下一片"}));
  cmd->add_option("--retries", args->retries,
                  ctx.help({"Try a chip the line failed (a time-out, a lost or damaged answer) "
                            "again up to K times; it keeps its serial numbers",
                            "线路故障 (超时, 应答丢失或损坏) 的芯片最多再试 K 次; 序列号不变"}))
      ->check(CLI::Range(0, 10));
  addSerialOptions(*cmd, args->serial, ctx.helpLanguage);
  addSecretOptions(*cmd, args->secrets, ctx.helpLanguage);
  addExchangeOptions(*cmd, args->exchange, ctx.helpLanguage);
  addLineCommandOptions(*cmd, args->commands, ctx.helpLanguage, true);

  cmd->callback([args, cmd, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    ProjectInput project;
    if (cmd->count("--freq") > 0 && !checkFrequency(args->freqMHz, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // The project is read before the line commands, the model and the code check, because all
    // three take it as an input.
    if (!args->project.empty() && !loadProjectInput(args->project, lang, project)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    LineCommands commands;
    if (!chooseLineCommands(args->commands, *cmd, &project, lang, commands)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    const ModelRecord* model = chooseModel(table, args->model, project, lang);
    if (!model || !checkCodeGiven(*args, project, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    if (!applyOptionArguments(*model, args->options, settings, lang)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    settings.logOptionChanges = true;
    if (project.loaded) {
      // The project brings its own options, as the window's panel does: edits go on top.
      ProjectDownloadChoices choices{cmd->count("--freq") > 0, args->defaultOptions};
      // The choices tell what was typed on the command line, so a default frequency can be told
      // from one the user asked for.
      if (!settingsFromProject(project, table, *model, *args, choices, lang, ctx.global.quiet,
                               settings)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      // Through an offline board: its supply, power-on delay and keep-power choice.
      settings.board = project.reading.data.board;
    } else {
      settings.optionBase = args->defaultOptions ? OptionBase::Given : OptionBase::Chip;
      ImageBuffers buffers;
      // Read after applyOptionArguments has set the options, so that the loaded files and the
      // joined image are filled with the byte those options give.
      const uint8_t fill = settings.options.codeFillValue();
      if (!loadInputFiles(*args, *model, fill, lang, ctx.global.quiet, buffers) ||
          !checkNotEmpty(buffers, lang)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      settings.codeImage =
          joinDownloadImage(buffers.code.bytes, buffers.eeprom.bytes, model->codeSize, fill);
      // Converts MHz to whole hertz: 12 becomes 12000000, and a fraction of a hertz is cut off.
      settings.targetFrequencyHz = static_cast<uint32_t>(args->freqMHz * 1e6);
    }
    // --count alone is enough to repeat: --count 5 without --repeat still selects
    // RepeatedDownload.
    const bool repeat = args->repeat || args->count > 0;
    settings.operation = repeat ? Operation::RepeatedDownload : Operation::Download;
    settings.minBaud = args->minBaud;
    settings.maxBaud = args->maxBaud;
    if (!prepareExchange(args->exchange, *model, lang, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    // A project's counters number the chips unless the command line names fields of its own.
    SerialArgs serial = args->serial;
    // Naming either a code or an EEPROM field sets aside all of the project's counters. When they
    // are used, the state path and series from the command line are carried over, as they say
    // where the counters live and not what they are.
    if (project.loaded && serial.code.empty() && serial.eeprom.empty()) {
      SerialArgs fromProject = serialArgsFrom(project.reading.data.serialNumbers);
      fromProject.statePath = serial.statePath;
      fromProject.series = serial.series;
      serial = fromProject;
    }
    // The count test respects a series typed as an empty text, which the project's series would
    // otherwise replace.
    if (project.loaded && serial.series.empty() && cmd->count("--series") == 0)
      serial.series = projectSeries(args->project, project.reading);
    std::vector<std::string> ports = gangPorts(args->ports, args->portsGlob, lang);
    if (args->ports.empty() && args->portsGlob.empty())
      std::cerr << "vorisp: " << ctx.say(kNoPortGiven) << "\n";
    // Shared because the hooks of every job record into this one object.
    auto record = std::make_shared<ProductionLine>(args->production, lang);
    if (serial.statePath.empty()) {
      // The station's series live in its production store, under its locking.
      record->keepSeries(serial);
    } else if (record->named() || cmd->count("--series") > 0) {
      // Just a typed --series conflicts with a state file. One that came from the project has a
      // count of 0 and is dropped in the branch below.
      std::cerr << "vorisp: " << ctx.say(record->named() ? kStateWithDb : kStateWithSeries) << "\n";
      // Emptying the list sends this refusal through the common exit below, where the empty list
      // also keeps prepareSecrets from running.
      ports.clear();
    } else {
      serial.series.clear();  // a state file keeps one series
    }
    if (ports.empty() || !prepareSecrets(args->secrets, lang, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    std::vector<PortJob> jobs;
    // A pattern that matches a single port makes no gang: the run is an ordinary session without
    // port names before its lines.
    const bool gang = ports.size() > 1;
    for (const std::string& port : ports) {
      PortJob job{port, settings, {}};
      SerialArgs numbering = serial;
      // With several ports the numbering's lines would be indistinguishable, so each goes out
      // under its port, warnings to stderr and the rest to stdout.
      if (gang)
        numbering.output = [port](bool warning, const std::string& line) {
          printPortLine(warning ? stderr : stdout, port, warning ? "vorisp: " + line : line);
        };
      // Both calls work on this job's own copy, so what they set for one port does not reach the
      // next. If one port fails here, no port is started, as the runners are called after the
      // loop.
      if (!prepareSerialNumbers(numbering, *model, ctx.global, job.settings, job.hooks) ||
          !prepareSettings(ctx.global, table, *model, port, job.settings)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      job.hooks.commands = commands;
      ProductionLine::recordInto(record, job.hooks, [port, gang](const std::string& warning) {
        if (gang) return printPortLine(stderr, port, warning);
        std::fprintf(stderr, "%s\n", warning.c_str());
        std::fflush(stderr);
      });
      jobs.push_back(std::move(job));
    }
    RunRules rules;
    rules.count = args->count;
    rules.keepGoing = args->keepGoing;
    rules.retries = args->retries;
    // The runners get the delay less one, so --delay 1 to 60 arrives as 0 to 59.
    ctx.exitStatus = jobs.size() == 1
                         ? runSessionOnTerminal(ctx, table, jobs[0].settings, repeat,
                                                args->delayS - 1, jobs[0].hooks, {}, rules)
                         : runGangOnTerminal(ctx, table, jobs, repeat, args->delayS - 1, rules);
  });
}

}  // namespace vor::cli
