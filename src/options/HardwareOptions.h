#pragma once
// The option record a download writes: bytes 0..15 come from the option panel, 16..18 from the
// RS485 page. Bits that no item owns stay 1 (bit 1 of byte 15 stays 0), so a fresh record is
// 0xFF everywhere except byte 15 = 0xFD.
#include <array>
#include <cstddef>
#include <cstdint>

namespace vor {

struct HardwareOptions {
  static constexpr size_t kSize = 19;
  static constexpr size_t kPanelBytes = 16;  // bytes 0..15 belong to the option panel
  static constexpr uint8_t kToolFlagsBlank = 0xFD;

  std::array<uint8_t, kSize> bytes = blankBytes();

  static constexpr std::array<uint8_t, kSize> blankBytes() {
    std::array<uint8_t, kSize> b{};
    b.fill(0xFF);
    b[15] = kToolFlagsBlank;
    return b;
  }
  // Bytes 0..14 to 0xFF and byte 15 to 0xFD, as before the panel stores its controls.
  void clearPanelBytes() {
    for (size_t i = 0; i < 15; ++i) bytes[i] = 0xFF;
    bytes[15] = kToolFlagsBlank;
  }

  uint8_t operator[](size_t i) const { return bytes[i]; }
  uint8_t& operator[](size_t i) { return bytes[i]; }

  // Byte 15: tool flags that never reach the chip as option bits.
  bool fastDownload() const { return (bytes[15] & 0x01) != 0; }
  // "Add MCU ID at the end of code area" (layouts A..E) / "Add a reset code in front of ID" (H).
  bool addIdOrResetCode() const { return (bytes[15] & 0x02) != 0; }
  bool fillEeprom00() const { return (bytes[15] & 0x04) == 0; }
  bool fillEepromFF() const { return (bytes[15] & 0x08) == 0; }
  // The value free code space is filled with.
  uint8_t codeFillValue() const { return (bytes[15] & 0x10) != 0 ? 0x00 : 0xFF; }

  // Byte 16: RS485 control at the next download (bit 0 clear = on).
  bool rs485Enabled() const { return (bytes[16] & 0x01) == 0; }
};

// The clock assumed before identification: fast download mode starts the internal oscillator
// at the faster rate.
constexpr uint32_t kDefaultClockHz = 11059200;
constexpr uint32_t kFastModeClockHz = 22118400;
inline uint32_t assumedClockHz(const HardwareOptions& o) {
  return o.fastDownload() ? kFastModeClockHz : kDefaultClockHz;
}

}  // namespace vor
