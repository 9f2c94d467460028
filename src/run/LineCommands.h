#pragma once
// The line's own programs around each chip: one that hands out the chip's data (a MAC address,
// a calibration value, a key from the line's systems) after identification and before the erase,
// and one that is told each chip's outcome. They come from the user's own command line or
// settings (a project's only once the user agreed); a release program never runs them.
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/PlacedFields.h"
#include "project/LineCommands.h"
#include "support/MessagePair.h"

namespace vor::run {

using vor::kDefaultCommandTimeoutS;
using vor::kMaxCommandTimeoutS;
using vor::LineCommands;

// The words of a command line, split as a shell splits plain words and nothing more: blanks
// part words, '…' keeps what it holds, "…" too but for \" and \\, a backslash keeps the next
// character. No variables, patterns, pipes or redirections: the first word is the program
// (looked up in PATH), the others its arguments as given; write sh -c '…' for a shell. Nothing,
// with the reason, for an open quote or a line without words.
std::optional<std::vector<std::string>> commandWords(std::string_view line, OwnedMessage& why);

// The chip-data program's standard output: a line "code ADDR HEXBYTES" or "eeprom ADDR
// HEXBYTES" per piece (ADDR an offset in that area, "0x" hexadecimal or decimal; HEXBYTES pairs
// of hexadecimal digits); blank lines and lines that start with '#' are passed over. Nothing,
// with the reason naming the line, for anything else.
std::optional<std::vector<ChipData>> parseChipData(std::string_view output, OwnedMessage& why);

// The SHA-256 the record keeps of a chip's data: over its lines written anew one per piece,
// "code 0x001F00 A1B2C3\n" (area, six hexadecimal digits of offset, upper-case bytes).
std::string chipDataSha256(const std::vector<ChipData>& data);

// What the programs are told of a chip (each as a VORISP_… variable).
struct ChipFacts {
  std::string port, model, chipId, firmware, station, serials, imageSha256;
};

struct ChipDataOutcome {
  bool ok = false;
  std::vector<ChipData> data;
  OwnedMessage refusal;  // why not, with what the program said on its standard error
  std::string sha256;    // of data, when ok
  int exitStatus = -1;   // -1: it did not run
  bool stopped = false;  // the run was stopped while the program ran
};

// Runs the chip-data program for one chip. stop is polled while it runs.
ChipDataOutcome fetchChipData(const LineCommands& commands, const ChipFacts& facts,
                              const std::function<bool()>& stop);

// How a chip ended, for the on-result program.
struct ChipResultFacts {
  ChipFacts chip;
  bool succeeded = false;
  std::string stage, cause;  // the record's keys
  double seconds = 0;
  std::string dataSha256;
};

// Runs the on-result program for one chip; the warning to log when it failed (the chip's
// result stands whatever it did).
std::optional<OwnedMessage> reportChipResult(const LineCommands& commands,
                                             const ChipResultFacts& facts,
                                             const std::function<bool()>& stop);

}  // namespace vor::run
