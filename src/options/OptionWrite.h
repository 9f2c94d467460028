#pragma once
// The option-write payloads per layout and firmware, and the 64- and 40-byte option blocks of
// the newest layouts. Framing, the command sequence, the password request and the answers
// belong to the engine's option step.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "options/HardwareOptions.h"
#include "options/OptionModel.h"

namespace vor {

enum class OptionWriteForm : uint8_t {
  Legacy,   // command 0x8D; the chip answers with the values it now holds
  Direct,   // 0x04 head followed by the option bytes (layouts A, C, D, E on firmware 7.2+)
  Block64,  // 0x04 head followed by the 64-byte block (layout H; layout F above version 0x70)
  Block40,  // 0x04 head followed by the 40-byte block (layout G)
};
OptionWriteForm writeFormOf(OptionLayout layout, const FirmwareVersion& fw);

// What a write carries besides the option record.
struct OptionWriteParams {
  uint8_t h1 = 0;  // guard bytes that firmware 7.2+ checks in every command
  uint8_t h2 = 0;
  uint32_t clockHz = 0;           // the target clock (layouts C, D, E)
  uint32_t adjustedHz = 0;        // the trimmed frequency (option blocks)
  std::array<uint8_t, 4> trim{};  // trim bytes 0..3
  size_t nextPasswordLength = 0;  // 0: no password for the next download
  bool emulatorChip = false;      // the operation that programs an emulator chip
};

// False for fixed-option models whose boot loader does not accept options, and for protocol
// variant 4, whose options are never written.
bool optionWriteTakesPlace(const OptionModel& m, const FirmwareVersion& fw);

// The 0x04 head: 0x04, 0x00, 0x00, and H1, H2 on firmware 7.2+.
std::vector<uint8_t> optionCommandHead(const FirmwareVersion& fw, uint8_t h1, uint8_t h2);

// The whole option-write payload, or nothing when no write takes place. The layouts whose
// chips take a reduced byte (A, B, and C/D on old firmware) change the session copy first, so
// that it shows what the chip is told.
std::optional<std::vector<uint8_t>> buildOptionWrite(const OptionModel& m,
                                                     const FirmwareVersion& fw,
                                                     HardwareOptions& sessionCopy,
                                                     const OptionWriteParams& p);

// The download-condition byte of the option blocks: byte 14 with bits 2..7 set, bit 1 inverted
// (layouts G and H), bit 2 cleared for RS485 control, bit 3 cleared for a next password.
uint8_t blockConditionByte(OptionLayout layout, const HardwareOptions& o, size_t passwordLength);

std::array<uint8_t, 64> optionBlock64(OptionLayout layout, const HardwareOptions& o,
                                      const OptionWriteParams& p);
std::array<uint8_t, 40> optionBlock40(const OptionModel& m, const HardwareOptions& o,
                                      const OptionWriteParams& p);

// Layout F's chip keeps byte 0 with bit 7 forced and bit 4 inverted, byte 1 with bits 0..2
// inverted.
constexpr uint8_t layoutFChipByte0(uint8_t b0) {
  return static_cast<uint8_t>((b0 | 0x80) ^ 0x10);
}
constexpr uint8_t layoutFChipByte1(uint8_t b1) {
  return static_cast<uint8_t>(b1 ^ 0x07);
}

}  // namespace vor
