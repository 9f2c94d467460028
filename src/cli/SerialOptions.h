#pragma once
// Serial numbers on the command line: --serial ADDR:LEN[:hex|dec|ascii] with --serial-value and
// --serial-step for the code area, the same with --eeprom-serial… for the EEPROM, and the
// state file (--serial-state) that remembers the next number of each channel. The number for a
// chip is taken from the state file and the file saved before anything is written to the chip,
// under a lock, so neither a crash nor a second vorisp on the same file issues a number twice.
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"
#include "engine/DownloadSettings.h"
#include "model/ModelRecord.h"
#include "production/ProductionStore.h"
#include "project/ProjectData.h"

namespace vor::cli {

// Counters kept elsewhere than in the state file (a production database shared by stations):
// runs change on the named counters under the store's lock and keeps what it leaves when it
// returns true. False, with the reason, when the store failed.
using SharedCounters =
    std::function<bool(const std::vector<std::string>& names,
                       const std::function<bool(CounterMap&)>& change, std::string& error)>;

struct SerialArgs {
  std::string code, codeValue, codeStep;
  std::string eeprom, eepromValue, eepromStep;
  std::string statePath;
  // When set, the numbers come from there instead of the state file.
  SharedCounters sharedCounters;
  std::string sharedName;  // the store, as messages name it (no password)
  // Where the lines that announce a number go (stdout, a warning stderr), when not straight
  // there: a gang puts its port in front and keeps them clear of its progress lines.
  std::function<void(std::FILE* stream, const std::string& line)> printLine;
};

void addSerialOptions(CLI::App& command, SerialArgs& args, Language helpLanguage);

// The serial arguments a project's enabled counters stand for (address, length, format, first
// value and step), so a download from a project numbers its chips as the window would.
SerialArgs serialArgsFromProject(const ProjectData& project);

// The state file when --serial-state is not given: $XDG_DATA_HOME/vorisp/serial-numbers, or
// ~/.local/share/vorisp/serial-numbers.
std::string defaultSerialStatePath();

// Checks the serial arguments against the model, enables the fields in settings and sets the
// hooks that reserve a number per chip. True when there is nothing to do; false after a message
// on stderr.
bool prepareSerialNumbers(const SerialArgs& args, const ModelRecord& model, bool repeat,
                          const GlobalOptions& global, DownloadSettings& settings,
                          ChipHooks& hooks);

}  // namespace vor::cli
