/*
 * Registers a subcommand that runs a session with the CheckOnly operation. Its callback finds a
 * model record, copies the baud limits into the settings and lets prepareSettings complete them
 * for the port. A missing model or failed preparation sets kExitBadInput before any session
 * starts.
 */
#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"

namespace vor::cli {

void registerCheckCommand(CLI::App& app, CommandContext& ctx) {
  auto args = std::make_shared<SessionArgs>();
  CLI::App* cmd = app.add_subcommand(
      "check",
      ctx.help({"Identify the chip and print its hardware options", "识别芯片并显示其硬件选项"}));
  addSessionOptions(*cmd, *args, ctx.helpLanguage);
  // Without a model, whatever chip answers is identified (as the window's Check MCU does).
  cmd->get_option("--model")->required(false);
  cmd->callback([args, &ctx] {
    const ModelTable& table = ModelTable::shipped();
    // prepareSettings needs a record in any case, so an empty --model takes the default one.
    const ModelRecord* model = args->model.empty()
                                   ? table.findByKey(kDefaultModelKey)
                                   : findModelOrSuggest(table, args->model, ctx.global.language());
    if (!model) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    settings.operation = Operation::CheckOnly;
    settings.minBaud = args->minBaud;
    settings.maxBaud = args->maxBaud;
    if (!prepareSettings(ctx.global, table, *model, args->port, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ctx.exitStatus = runSessionOnTerminal(ctx, table, settings);
  });
}

}  // namespace vor::cli
