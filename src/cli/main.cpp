// vorisp: the command-line front end.
#include <iostream>

#include "cli/CliCommon.h"

int main(int argc, char** argv) {
  using namespace vor::cli;
  CLI::App app{"VOR-ISP: in-system programming for M1..M8 8051-compatible microcontrollers"};
  app.set_version_flag("--version", std::string("vorisp ") + VOR_VERSION);
  app.require_subcommand(1);

  CommandContext ctx;
  auto& g = ctx.global;
  app.add_option("--lang", g.lang, "Language of the log: en or zh")
      ->check(CLI::IsMember({"en", "zh"}))
      ->capture_default_str();
  app.add_flag("--debug", g.debug, "Show the byte trace instead of the log");
  app.add_option("--timeout", g.timeoutS,
                 "Seconds to wait for the chip at the handshake (default: wait)")
      ->check(CLI::NonNegativeNumber);
  app.add_flag("--beep", g.beep, "Sound on success and failure");
  app.add_flag("--quiet", g.quiet, "No progress bar");
  app.add_flag("--json", g.json, "One JSON object with the result on the last line of stdout");

  registerPortsCommand(app, ctx);
  registerModelsCommand(app, ctx);
  registerImageCommand(app, ctx);
  registerCheckCommand(app, ctx);
  registerDownloadCommand(app, ctx);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int rc = app.exit(e);
    return rc == 0 ? kExitSuccess : kExitBadInput;
  }
  return ctx.exitStatus;
}
