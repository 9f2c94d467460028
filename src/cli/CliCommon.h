#pragma once
// Shared pieces of the vorisp command line: the global options every command sees, the exit
// statuses, and one registration function per command (each in its own file).
#include <CLI/CLI.hpp>

#include "run/RunStatus.h"
#include "support/MessagePair.h"

namespace vor::cli {

// The exit statuses and the global options are the run layer's, shared by every front end.
using namespace vor::run;

// Each command stores its exit status here when it has run.
struct CommandContext {
  GlobalOptions global;
  // The language of the help texts, known before the options are parsed.
  Language helpLanguage = Language::English;
  int exitStatus = kExitSuccess;

  std::string help(const MessagePair& text) const { return std::string(text.in(helpLanguage)); }
  std::string say(const MessagePair& text) const { return std::string(text.in(global.language())); }
};

void registerPortsCommand(CLI::App& app, CommandContext& ctx);
void registerModelsCommand(CLI::App& app, CommandContext& ctx);
void registerImageCommand(CLI::App& app, CommandContext& ctx);
void registerCheckCommand(CLI::App& app, CommandContext& ctx);
void registerDownloadCommand(CLI::App& app, CommandContext& ctx);
void registerOptionsCommand(CLI::App& app, CommandContext& ctx);
void registerCalcCommand(CLI::App& app, CommandContext& ctx);
void registerProjectCommand(CLI::App& app, CommandContext& ctx);
void registerKeyCommand(CLI::App& app, CommandContext& ctx);
void registerReleaseCommand(CLI::App& app, CommandContext& ctx);
void registerBoardCommand(CLI::App& app, CommandContext& ctx);
void registerLogCommand(CLI::App& app, CommandContext& ctx);
void registerDoctorCommand(CLI::App& app, CommandContext& ctx);

}  // namespace vor::cli
