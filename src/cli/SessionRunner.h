#pragma once
// What the commands that talk to a chip share: finding the model and the port, the log and
// progress on the terminal, Ctrl-C as Stop, and the exit status of a session's result.
#include <string>

#include "cli/CliCommon.h"
#include "engine/DownloadSession.h"
#include "engine/DownloadSettings.h"
#include "image/ImageBuffer.h"
#include "model/ModelTable.h"

namespace vor::cli {

// What every command that talks to a chip takes: the port, the model and the two baud rates.
struct SessionArgs {
  std::string port, model;
  uint32_t minBaud = kDefaultMinBaud, maxBaud = kDefaultMaxBaud;
};
void addSessionOptions(CLI::App& command, SessionArgs& args);

// The model named on the command line; null after printing the nearest names to stderr.
const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name);

// Fills the fields every session needs from the global options, the model and the port.
// False (after a message on stderr) when the port argument names no device.
bool prepareSettings(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings);

// Runs one session on the terminal, or in repeat mode one after another with delayChoice + 1
// seconds between them; returns the exit status.
int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat = false,
                         int delayChoice = 0);

// Sets option items from NAME=VALUE arguments; false after a message naming what is wrong.
bool applyOptionArguments(const ModelRecord& model, const std::vector<std::string>& args,
                          HardwareOptions& options);

int exitStatusFor(StepResult result, bool portOpenFailed);

}  // namespace vor::cli
