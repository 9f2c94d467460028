#pragma once
// Where each layout's option bytes sit: in the handshake's status frame, and, after an option
// write, in the payload sent, the chip's answer or the status image rebuilt from the block.
#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "options/OptionModel.h"

namespace vor {

// The status frame as identification kept it. Positions count payload bytes (the answer code
// is byte 0); positions beyond the received bytes read as 0xFF, like erased option bytes.
struct StatusView {
  std::span<const uint8_t> payload;
  FirmwareVersion firmware;
  uint32_t handshakeBaud = 0;  // the minimum baud rate the handshake ran at
};

// A chip's option values in the chip's form, by option byte number.
struct ChipOptions {
  std::array<uint8_t, 15> bytes = filled();  // 0xFF where the source holds none
  uint32_t ircHz = 0xFFFFFFFF;               // layouts G, H; 0xFFFFFFFF: never trimmed
  uint16_t wakeupCount = 0xFFFF;             // layouts G, H; 0xFFFF: none
  uint16_t externalCount = 0xFFFF;           // layout H; 0xFFFF: no external clock
  uint8_t cpuCoreLevel = 0xFF;               // layout H; the low five bits index the CPU-core row
  std::optional<uint32_t> identifiedHz;      // layout F of protocol variant 4: printed first

  // Layouts C..H: the download-condition byte (pin levels, EEPROM erase, RS485, password).
  uint8_t condition() const { return bytes[14]; }

 private:
  static constexpr std::array<uint8_t, 15> filled() {
    std::array<uint8_t, 15> b{};
    b.fill(0xFF);
    return b;
  }
};

// The chip's options as the handshake's status frame reports them, with the fixed-option
// substitution of layouts C, D, E and the frame rebuild of protocol variant 4 applied.
ChipOptions readStatusOptions(const OptionModel& m, const StatusView& status);

// Protocol variant 4 (layouts F and H): (65536 - count) * 4 * baud, the count at status
// bytes 13..14. Identification stores it as both the clock and the adjusted frequency.
uint32_t variant4ClockHz(std::span<const uint8_t> status, uint32_t handshakeBaud);

// The status image the session rebuilds after writing an option block (layouts F, G, H):
// 0xFF, with the written values where the report reads a status frame.
std::array<uint8_t, 64> rebuildStatusImage(OptionLayout layout, std::span<const uint8_t> block,
                                           uint32_t adjustedHz);

// The values just written: from the payload sent (layouts A, C, D, E on new firmware), from the
// chip's answer (the 0x8D writes), or from the status image rebuilt from the option block.
// sentPayload is the whole option-write payload, command head included.
ChipOptions readWrittenOptions(const OptionModel& m, const FirmwareVersion& fw,
                               std::span<const uint8_t> sentPayload, std::span<const uint8_t> reply,
                               uint32_t adjustedHz);

}  // namespace vor
