#pragma once
// Serial numbers of a station: the fields (ADDR:LEN[:hex|dec|ascii] in the code area or the
// EEPROM, a first value and a step), and the series they are taken from. A series lives in the
// production store, keyed by its name, or in a state file for a line without a store. The number
// for a chip is taken and saved under the store's (or the file's) lock before anything is
// written to the chip, so neither a crash nor a second program on the same series issues a
// number twice; a chip that failed before any program block gives its numbers back.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DownloadSettings.h"
#include "model/ModelRecord.h"
#include "production/ProductionStore.h"
#include "extensions/SerialNumbers.h"
#include "run/ChipHooks.h"
#include "run/RunStatus.h"

namespace vor::run {

// Counters kept in a production store: runs change on the named counters under the store's
// lock and keeps what it leaves when it returns true. False, with the reason, when the store
// failed.
using SharedCounters =
    std::function<bool(const std::vector<std::string>& names,
                       const std::function<bool(CounterMap&)>& change, std::string& error)>;

// Where the lines that announce a number go: warning lines (a spent number) and the others, as
// text without the program's name in front.
using SeriesOutput = std::function<void(bool warning, const std::string& line)>;

struct SerialArgs {
  std::string code, codeValue, codeStep;
  std::string eeprom, eepromValue, eepromStep;
  // The series' name in the store (letters, digits, ". _ -"); empty: the station's default one.
  std::string series;
  // A first value below what the series has issued is only a floor (a project's value): the
  // series goes on. Otherwise (a value typed for this run) such a value is refused.
  bool valueIsFloor = false;
  std::string statePath;  // the state file, when the numbers do not come from a store
  // When set, the numbers come from the store instead of the state file.
  SharedCounters sharedCounters;
  std::string sharedName;  // the store, as messages name it (no password)
  // Unset: stdout, warnings on stderr.
  SeriesOutput output;
  // Told the number a channel's series issues next whenever a chip took or gave back numbers
  // (the window shows it on its page).
  std::function<void(int channel, const Uint128& next)> seriesNext;
};

// The fields the serial arguments name, checked against the model: each enabled counter as a
// project and the window's page keep it (the EEPROM field at its offset in the EEPROM), with its
// step, and the first value given for it (none: the series goes on where it stands).
struct SerialFields {
  SerialNumberSettings counters;
  std::optional<Uint128> firstValue[2];  // code, EEPROM
};

// Reads --serial, --eeprom-serial and their values and steps by the download's rules. False after
// a message on stderr ("vorisp: OPTION VALUE: why").
bool parseSerialFields(const SerialArgs& args, const ModelRecord& model, Language lang,
                       SerialFields& out);

// The counters a project keeps for the fields, so that serialArgsFrom gives back the same
// fields, first values (0 when none was given) and steps.
SerialNumberSettings storedCounters(const SerialFields& fields);

// The serial arguments counters stand for (address, length, format, first value as a floor,
// step): a project's, or the window's page.
SerialArgs serialArgsFrom(const SerialNumberSettings& counters);

// A counter's field as the options write it: "0x17F0:4:dec" ("?" for an unknown format).
std::string counterSpec(const IncrementCounter& counter);
// The values a chip was given or used up, as the record names them: "code=1234 eeprom=256".
std::string serialValuesText(const std::optional<Uint128> (&values)[2]);

// A project's series: its file name without the extension, reduced to the characters a series
// name takes ("widget" for /line/widget.vor).
std::string seriesOfProject(const std::string& projectPath);

// A series name: at most 64 letters, digits and ". _ -" (empty: the station's default series).
bool validSeriesName(const std::string& name);

// The state file when --serial-state is not given: $XDG_DATA_HOME/vorisp/serial-numbers, or
// ~/.local/share/vorisp/serial-numbers.
std::string defaultSerialStatePath();

// Checks the serial arguments against the model, enables the fields in settings and sets the
// hooks that reserve a number per chip (and a block for a board). True when there is nothing to
// do; false after a message on stderr.
bool prepareSerialNumbers(const SerialArgs& args, const ModelRecord& model,
                          const GlobalOptions& global, DownloadSettings& settings,
                          ChipHooks& hooks);

}  // namespace vor::run
