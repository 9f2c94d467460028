#pragma once
// The hidden debug console's commands: "help" and "SET name AS value" on the five engine
// variables. The window feeds it the text typed into the file-path field in debug mode and logs
// what comes back.
#include <string>
#include <string_view>

#include "engine/DownloadSettings.h"

namespace vor {

inline constexpr std::string_view kDebugOn = "\r\nDebug : ON\r\n";
inline constexpr std::string_view kDebugOff = "\r\nDebug : OFF\r\n";
inline constexpr std::string_view kDebugHelp = "SET Variable AS Value\r\n";

// The values every model change puts back.
inline DebugVariables resetDebugVariables() {
  return DebugVariables{};
}

// Runs one command line and returns the text to log (empty for anything not understood).
// Words are split at blanks and tabs; "set", "as" and "help" in any case, variable names
// exactly as written. A value is decimal, hexadecimal with 0x or octal with a leading 0, and
// must be a whole number: a missing or unreadable value changes nothing. A value outside the
// variable's range (engine/DebugVariables: IspFrequency 0 or 1..100 MHz, IspComStopBit 0..2,
// IspBaudDelay and Isp485Delay 0..5000 ms, Isp7FSize 1..8) is refused with a line naming it.
std::string runDebugCommand(std::string_view line, DebugVariables& vars);

}  // namespace vor
