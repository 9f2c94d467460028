#include <cmath>
#include <cstdio>
#include <iostream>

#include "cli/CliCommon.h"
#include "cli/DownloadInputs.h"
#include "cli/ProjectInputs.h"
#include "cli/SecretOptions.h"
#include "cli/SerialOptions.h"
#include "cli/SessionRunner.h"
#include "cli/TerminalSinks.h"
#include "image/ImageLoader.h"
#include "image/ModelLimits.h"

namespace vor::cli {

namespace {

struct DownloadArgs : SessionArgs, DownloadInputArgs {
  std::string project;
  bool defaultOptions = false;
  bool repeat = false;
  int delayS = 1;
  SerialArgs serial;
  SecretArgs secrets;
};

}  // namespace

void registerDownloadCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<DownloadArgs>();
  CLI::App* cmd = app.add_subcommand(
      "download",
      ctx.help({"Program a chip with a HEX or binary file", "用 HEX 或二进制文件烧录芯片"}));
  addSessionOptions(*cmd, *args, ctx.helpLanguage);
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
  addSerialOptions(*cmd, args->serial, ctx.helpLanguage);
  addSecretOptions(*cmd, args->secrets, ctx.helpLanguage);

  cmd->callback([args, cmd, &ctx] {
    Language lang = ctx.global.language();
    const ModelTable& table = ModelTable::shipped();
    ProjectInput project;
    if (!args->project.empty() && !loadProjectInput(args->project, lang, project)) {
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
      if (!settingsFromProject(project, table, *model, *args, choices, lang, ctx.global.quiet,
                               settings)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
    } else {
      settings.optionBase = args->defaultOptions ? OptionBase::Given : OptionBase::Chip;
      ImageBuffers buffers;
      const uint8_t fill = settings.options.codeFillValue();
      if (!loadInputFiles(*args, *model, fill, lang, ctx.global.quiet, buffers) ||
          !checkNotEmpty(buffers, lang)) {
        ctx.exitStatus = kExitBadInput;
        return;
      }
      settings.codeImage =
          joinDownloadImage(buffers.code.bytes, buffers.eeprom.bytes, model->codeSize, fill);
      settings.targetFrequencyHz = static_cast<uint32_t>(args->freqMHz * 1e6);
    }
    settings.operation = args->repeat ? Operation::RepeatedDownload : Operation::Download;
    settings.minBaud = args->minBaud;
    settings.maxBaud = args->maxBaud;
    // A project's counters number the chips unless the command line names fields of its own.
    SerialArgs serial = args->serial;
    if (project.loaded && serial.code.empty() && serial.eeprom.empty()) {
      SerialArgs fromProject = serialArgsFromProject(project.reading.data);
      fromProject.statePath = serial.statePath;
      serial = fromProject;
    }
    ChipHooks hooks;
    if (!prepareSecrets(args->secrets, lang, settings) ||
        !prepareSerialNumbers(serial, *model, args->repeat, ctx.global, settings, hooks) ||
        !prepareSettings(ctx, table, *model, args->port, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ctx.exitStatus =
        runSessionOnTerminal(ctx, table, settings, args->repeat, args->delayS - 1, hooks);
  });
}

}  // namespace vor::cli
