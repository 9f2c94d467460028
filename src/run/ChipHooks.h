#pragma once
// What a run adds around each chip: its serial numbers and its row in the production record.
#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "engine/DownloadSettings.h"
#include "engine/SessionReport.h"
#include "engine/TargetInfo.h"
#include "extensions/SerialNumbers.h"
#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"
#include "run/LineCommands.h"

namespace vor::run {

// One chip's session as it ended, for the production record.
struct ChipRecord {
  const SessionReport& report;  // completed: the cause is set for every failure
  const TargetInfo& target;
  const DownloadSettings& settings;
  double seconds;          // from the chip's answer to the end (the wait for the chip left out)
  std::string serials;     // the values the chip holds ("code=1234"), empty when none
  std::string dataSha256;  // of the data the line's chip-data command gave, empty when none
  int dataExit = -1;       // that command's exit status; -1 when it did not run
};

struct ChipHooks {
  // Before the erase of each chip (see SessionSinks::reserveSerials).
  std::function<bool(const ModelRecord& model, const HardwareOptions& options,
                     std::array<SerialField, 2>& fields, OwnedMessage& refusal)>
      reserveSerials;
  // After each chip's session: whether it counts as a success, and whether a program block
  // went out (the chip may hold what it was sent). Gives the serial values the chip used up:
  // those it holds, or, when nothing was written, those that could not go back because another
  // chip had taken a later number ("code=1234"); empty when none.
  std::function<std::string(bool succeeded, bool blocksSent)> afterChip;
  // The serial values the chip at hand was given, until afterChip: "code=1234 eeprom=256".
  std::function<std::string()> serialValues;
  // An off-line image's counters: the series' next numbers as the board's first, the series
  // moved on by chips numbers. False with the reason (nothing reserved).
  std::function<bool(uint32_t chips, const HardwareOptions& options, SerialNumberSettings& out,
                     OwnedMessage& refusal)>
      reserveBoardSerials;
  // The last reservation failed because the store did (an outage), not on a rule: the chip's
  // download failed, its input was not bad.
  std::function<bool()> storeFailed;
  // After each chip's session, after afterChip: the row names the values it gave.
  std::function<void(const ChipRecord& chip)> recordChip;
  // The line's own programs around each chip, and the station they are told of.
  LineCommands commands;
  std::string station;
};

}  // namespace vor::run
