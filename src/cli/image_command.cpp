#include "cli/CliCommon.h"

namespace vor::cli {

void registerImageCommand(CLI::App& app, CommandContext& ctx) {
  (void)app;
  (void)ctx;
}

}  // namespace vor::cli
