#pragma once
// Serial numbers on the command line: --serial ADDR:LEN[:hex|dec|ascii] with --serial-value and
// --serial-step for the code area, the same with --eeprom-serial… for the EEPROM, the series
// (--series) and, for a line without a production store, the state file (--serial-state). The
// run layer takes the numbers from the series.
#include "cli/CliCommon.h"
#include "run/SerialSeries.h"

namespace vor::cli {

// The fields with their first values and steps (--serial…, --eeprom-serial…): what a project
// keeps of them.
void addSerialFieldOptions(CLI::App& command, SerialArgs& args, Language helpLanguage);
// The fields, the series and the state file: a download's.
void addSerialOptions(CLI::App& command, SerialArgs& args, Language helpLanguage);

}  // namespace vor::cli
