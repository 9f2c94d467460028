#pragma once
// The boot-loader generations, as the steps tell them apart: by family group and firmware.
#include <cstdint>

namespace vor {

// Families 0..5, 16 and 17: the first generation with 512-byte sectors.
constexpr bool isFirstGenFamily(unsigned f) {
  return f <= 5 || f == 16 || f == 17;
}
// Families 6..13 and 18..25: the second generation with 256-byte pages.
constexpr bool isSecondGenFamily(unsigned f) {
  return (f >= 6 && f <= 13) || (f >= 18 && f <= 25);
}
// Families below 32 (first and second generation).
constexpr bool isOlderFamily(unsigned f) {
  return f <= 25;
}
// Families 32 and 33: the first trimmed chips, with their own baud and trim commands.
constexpr bool isEarlyTrimFamily(unsigned f) {
  return f == 32 || f == 33;
}

constexpr uint8_t kFirmware71 = 0x71;
constexpr uint8_t kFirmware72 = 0x72;

// Firmware that takes the older commands (0x8E baud, 0x84 erase, 0x8D options).
constexpr bool usesClassicCommands(unsigned family, uint8_t version) {
  return (isOlderFamily(family) && version < kFirmware72) ||
         (isEarlyTrimFamily(family) && version < kFirmware71);
}

constexpr uint8_t lowNibble(uint8_t command) {
  return command & 0x0F;
}
constexpr uint8_t kAck = 0x54;  // "T": the newer boot loaders' acknowledgement

}  // namespace vor
