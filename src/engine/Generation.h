#pragma once
// The boot-loader generations, as the steps tell them apart: by the family's generation (from
// the family table) and the firmware.
#include <cstdint>

#include "model/FamilyTraits.h"

namespace vor {

// The first generation, with 512-byte sectors.
inline bool isFirstGenFamily(unsigned f) {
  return traitsOf(f).generation == BootGeneration::First;
}
// The second generation, with 256-byte pages.
inline bool isSecondGenFamily(unsigned f) {
  return traitsOf(f).generation == BootGeneration::Second;
}
// The first and second generations (the untrimmed chips).
inline bool isOlderFamily(unsigned f) {
  return isOlderGeneration(traitsOf(f).generation);
}
// The first trimmed chips, with their own baud and trim commands.
inline bool isEarlyTrimFamily(unsigned f) {
  return traitsOf(f).generation == BootGeneration::EarlyTrim;
}

constexpr uint8_t kFirmware71 = 0x71;
constexpr uint8_t kFirmware72 = 0x72;

// Firmware that takes the older commands (0x8E baud, 0x84 erase, 0x8D options).
inline bool usesClassicCommands(unsigned family, uint8_t version) {
  return (isOlderFamily(family) && version < kFirmware72) ||
         (isEarlyTrimFamily(family) && version < kFirmware71);
}

constexpr uint8_t lowNibble(uint8_t command) {
  return command & 0x0F;
}
constexpr uint8_t kAck = 0x54;  // "T": the newer boot loaders' acknowledgement

}  // namespace vor
