#pragma once
// The state file of vorisp-sim: after every session, one JSON object with what the chip now
// holds (code, EEPROM, options, trimmed frequency, password state) and what it saw in that
// session (result, where its time went, baud rates per phase, protocol errors, injected faults).
#include <cstdint>
#include <string>
#include <vector>

#include "sim/SimulatedChip.h"

namespace vor::sim {

// A range the host writes into (a serial number), in the download image's addresses: below the
// code size the flash, from there on the EEPROM.
struct WatchRange {
  uint32_t address = 0;
  uint32_t length = 0;
};
// "ADDR:LEN", ADDR hexadecimal (with or without 0x), LEN 1..256 decimal.
bool parseWatchRange(const std::string& text, WatchRange& out);
// The bytes the chip holds in the range, as upper-case hexadecimal ("" beyond the chip).
std::string watchedHex(const SimulatedChip& chip, const WatchRange& range);

// With watches: a "watch" array of {"address", "length", "hex"} objects.
std::string chipStateJson(const SimulatedChip& chip, const SessionRecord& session,
                          const std::vector<WatchRange>& watches = {});

// Writes to a temporary name beside the file, then renames it over the file, so a reader never
// sees half a record. False with a message in error on failure.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error);

}  // namespace vor::sim
