#include "cli/CliCommon.h"

namespace vor::cli {

void registerModelsCommand(CLI::App& app, CommandContext& ctx) {
  (void)app;
  (void)ctx;
}

}  // namespace vor::cli
