#pragma once
// What identification learns about the connected chip; every later step reads it.
#include <array>
#include <cstdint>
#include <string>

#include "engine/IspFrame.h"

namespace vor {

struct ModelRecord;

// Status-frame payload positions the engine reads.
namespace status_pos {
constexpr size_t kAnswer = 0;
constexpr size_t kFirmwareVersion = 17;
constexpr size_t kFirmwareLetter = 18;
constexpr size_t kSubCode = 19;
constexpr size_t kMagicHigh = 20;
constexpr size_t kMagicLow = 21;
}  // namespace status_pos

// Clocks outside this range come from a garbled count, never from a chip.
constexpr uint64_t kMinPlausibleClockHz = 100'000;
constexpr uint64_t kMaxPlausibleClockHz = 100'000'000;
constexpr bool plausibleClockHz(uint64_t hz) {
  return hz >= kMinPlausibleClockHz && hz <= kMaxPlausibleClockHz;
}

struct TargetInfo {
  std::array<uint8_t, FrameReceiver::kBufferSize> status{};  // payload, checksum, end byte
  size_t statusLength = 0;                                   // the receiver's received length
  size_t statusPayloadSize = 0;
  uint8_t answerCode = 0;
  bool needsConfirmation = false;  // the status frame's code was 0x80
  uint8_t firmwareVersion = 0;     // 0x72 is 7.2
  char firmwareLetter = 0;
  uint8_t firmwareThird = 0;  // 0: unknown
  uint8_t subCode = 0;
  uint16_t magic = 0;
  int modelIndex = -1;
  const ModelRecord* model = nullptr;
  int protocolVariant = 0;  // 0..5
  int baudScheme = 0;
  uint32_t blockSize = 128;
  bool optionsModifiable = false;
  std::string modelName;
  uint32_t clockHz = 11059200;
  bool clockForced = false;
  uint32_t adjustedFrequencyHz = 0;
  double trimErrorPercent = 0;
  bool frequencyAdjusted = false;
  // Trim bytes 0 and 1 go into the baud command, 2 and 3 into the option bytes.
  std::array<uint8_t, 4> trim{};
  // The rate the link runs at after the baud switch.
  uint32_t currentBaud = 0;
  std::array<uint8_t, 7> chipId{};
  // Guard bytes the newer boot loaders check in their password, erase, program and option
  // commands; the erase step moves some families to the second pair.
  uint8_t guard1 = 0x5A;
  uint8_t guard2 = 0xA5;

  // Beyond this the code is written but the download counts as failed.
  static constexpr double kTrimTolerancePercent = 1.0;
  bool trimFailed() const {
    return trimErrorPercent > kTrimTolerancePercent || trimErrorPercent < -kTrimTolerancePercent;
  }

  uint8_t firmwareMajor() const { return firmwareVersion >> 4; }
  uint8_t firmwareMinor() const { return firmwareVersion & 0x0F; }
  // The firmware is this version or newer (0x72: 7.2).
  bool firmwareAtLeast(uint8_t version) const { return firmwareVersion >= version; }
  uint8_t statusByte(size_t pos) const { return pos < status.size() ? status[pos] : 0; }
  uint16_t statusWord(size_t pos) const {
    return static_cast<uint16_t>(statusByte(pos) << 8 | statusByte(pos + 1));
  }
};

}  // namespace vor
