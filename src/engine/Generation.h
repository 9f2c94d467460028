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
// The first trimmed chips, with their own baud and trim commands.
inline bool isEarlyTrimFamily(unsigned f) {
  return traitsOf(f).generation == BootGeneration::EarlyTrim;
}

constexpr uint8_t kFirmware71 = 0x71;
constexpr uint8_t kFirmware72 = 0x72;

constexpr uint8_t lowNibble(uint8_t command) {
  return command & 0x0F;
}
constexpr uint8_t kAck = 0x54;  // "T": the newer boot loaders' acknowledgement

}  // namespace vor
