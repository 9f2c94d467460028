#pragma once
// What the commands that talk to a chip share on a terminal: the port and model options, the
// log and progress on the terminal, Ctrl-C as Stop, and the result's lines (and JSON); the
// chips themselves run in the run layer's loop.
#include <string>

#include "cli/CliCommon.h"
#include "engine/DownloadSettings.h"
#include "model/ModelTable.h"
#include "run/ChipLoop.h"
#include "run/RunSettings.h"

namespace vor::cli {

// What every command that talks to a chip takes: the port, the model and the two baud rates.
struct SessionArgs {
  std::string port, model;
  uint32_t minBaud = kDefaultMinBaud, maxBaud = kDefaultMaxBaud;
};
void addSessionOptions(CLI::App& command, SessionArgs& args, Language lang);

// The offline board a board command talks to, and what its off-line image carries.
struct BoardTarget {
  BoardLink* link = nullptr;
  UserExchange exchange;
  uint32_t chips = 0;  // chips the board may number; 0: kDefaultBoardChips
};

// Runs one port on the terminal, or in repeat mode chip after chip with delayChoice + 1
// seconds between them; returns the exit status.
int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat = false, int delayChoice = 0,
                         const ChipHooks& hooks = {}, const BoardTarget& board = {},
                         const RunRules& rules = {});

}  // namespace vor::cli
