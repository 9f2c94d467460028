#pragma once
// The state file of vorisp-sim: after every session, one JSON object with what the chip now
// holds (code, EEPROM, options, trimmed frequency, password state) and what it saw in that
// session (result, where its time went, baud rates per phase, protocol errors, injected faults).
#include <string>

#include "sim/SimulatedChip.h"

namespace vor::sim {

std::string chipStateJson(const SimulatedChip& chip, const SessionRecord& session);

// Writes to a temporary name beside the file, then renames it over the file, so a reader never
// sees half a record. False with a message in error on failure.
bool writeFileAtomically(const std::string& path, const std::string& text, std::string* error);

}  // namespace vor::sim
