#pragma once
// What the commands that talk to a chip share: finding the model and the port, the log and
// progress on the terminal, Ctrl-C as Stop, and the exit status and failure line of a result.
#include <chrono>
#include <functional>
#include <string>

#include "cli/CliCommon.h"
#include "engine/DownloadSession.h"
#include "engine/DownloadSettings.h"
#include "engine/SessionReport.h"
#include "image/ImageBuffer.h"
#include "model/ModelTable.h"

namespace vor::cli {

// What every command that talks to a chip takes: the port, the model and the two baud rates.
struct SessionArgs {
  std::string port, model;
  uint32_t minBaud = kDefaultMinBaud, maxBaud = kDefaultMaxBaud;
};
void addSessionOptions(CLI::App& command, SessionArgs& args, Language lang);

// The model named on the command line: the exact name, else the one name that matches in any
// case; null after printing the nearest names to stderr.
const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name,
                                      Language lang);

// Fills the fields every session needs from the global options, the model and the port.
// False (after a message on stderr) when the port argument names no serial port.
bool prepareSettings(const CommandContext& ctx, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings);

// One chip's session as it ended, for the production record.
struct ChipRecord {
  const SessionReport& report;  // completed: the cause is set for every failure
  const TargetInfo& target;
  const DownloadSettings& settings;
  double seconds;       // from the chip's answer to the end (the wait for the chip left out)
  std::string serials;  // the values the chip was given ("code=1234"), empty when none
};

// What a command adds around each chip of a run (serial numbers, the production record).
struct ChipHooks {
  // Before the erase of each chip (see SessionSinks::reserveSerials).
  std::function<bool(const ModelRecord& model, const HardwareOptions& options,
                     std::array<SerialField, 2>& fields, OwnedMessage& refusal)>
      reserveSerials;
  // After each chip's session: whether it counts as a success, and whether a program block
  // went out (the chip may hold what it was sent).
  std::function<void(bool succeeded, bool blocksSent)> afterChip;
  // The offline board a session reaches its chip through, when a board answers; null: one
  // that never updates the board's firmware.
  BoardBridge* board = nullptr;
  // The serial values the chip at hand was given, until afterChip: "code=1234 eeprom=256".
  std::function<std::string()> serialValues;
  // After each chip's session, before afterChip.
  std::function<void(const ChipRecord& chip)> recordChip;
};

// The boot loader's version as the log shows it: "7.2.5T".
std::string firmwareText(const TargetInfo& target);

// Hands one chip's session to hooks.recordChip (when set); chipStarted is when it began.
void recordChip(const ChipHooks& hooks, const DownloadSession& session, StepResult result,
                const DownloadSettings& settings,
                std::chrono::steady_clock::time_point chipStarted);

// Runs one session on the terminal, or in repeat mode one after another with delayChoice + 1
// seconds between them; returns the exit status.
int runSessionOnTerminal(const CommandContext& ctx, const ModelTable& table,
                         const DownloadSettings& settings, bool repeat = false, int delayChoice = 0,
                         const ChipHooks& hooks = {});

// Turns NAME=VALUE arguments (NAME the item's key or label) into item edits on top of the
// panel's defaults: settings.options holds the defaults with the edits, settings.optionEdits
// the edits. False after a message naming what is wrong.
bool applyOptionArguments(const ModelRecord& model, const std::vector<std::string>& args,
                          DownloadSettings& settings, Language lang);

// The exit status of a session: the report's cause when it names one, else the result's.
int exitStatusFor(const SessionReport& report, StepResult result, bool portOpenFailed);

// The report of a session whose engine left the cause open, filled in from its result.
SessionReport completedReport(const SessionReport& report, StepResult result, bool portOpenFailed,
                              const DownloadSettings& settings, const TargetInfo& target);

}  // namespace vor::cli
