#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"

namespace vor::cli {

void registerCheckCommand(CLI::App& app, CommandContext& ctx) {
  struct Args {
    std::string port, model;
    uint32_t minBaud = kDefaultMinBaud, maxBaud = kDefaultMaxBaud;
  };
  auto args = std::make_shared<Args>();
  CLI::App* cmd = app.add_subcommand("check", "Identify the chip and print its hardware options");
  cmd->add_option("-p,--port", args->port,
                  "Serial port: /dev/ttyUSB0 or a name from 'vorisp ports'")
      ->required();
  cmd->add_option("-m,--model", args->model, "The model you expect (see 'vorisp models')")
      ->required();
  cmd->add_option("--min-baud", args->minBaud, "Handshake baud rate")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
  cmd->add_option("--max-baud", args->maxBaud, "Highest baud rate to switch to")
      ->capture_default_str()
      ->check(CLI::Range(1200, 921600));
  cmd->callback([args, &ctx] {
    const ModelTable& table = ModelTable::shipped();
    const ModelRecord* model = findModelOrSuggest(table, args->model);
    if (!model) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    DownloadSettings settings;
    settings.operation = Operation::CheckOnly;
    settings.minBaud = args->minBaud;
    settings.maxBaud = args->maxBaud;
    if (!prepareSettings(ctx, table, *model, args->port, settings)) {
      ctx.exitStatus = kExitBadInput;
      return;
    }
    ctx.exitStatus = runSessionOnTerminal(ctx, table, settings);
  });
}

}  // namespace vor::cli
