#pragma once
// Moving host and chip from the handshake rate to the fastest rate the chip's clock can make
// within 2.5 %, up to the user's maximum.
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

constexpr std::array<uint32_t, 13> kStandardRates = {
    921600, 460800, 230400, 115200, 57600, 38400, 28800, 19200, 14400, 9600, 4800, 2400, 1200};
constexpr int32_t kBaudAnswerTimeoutMs = 5000;
constexpr double kBaudTolerance = 0.025;

// A divisor factor k, the smallest clock*k/rate a rate needs, and the limit L it must stay under.
struct RateScheme {
  double factor;
  double minimumDivisor;  // 0: none
  double limit;
};

// The fastest usable standard rate, raised to the slowest that fits and capped by the user.
uint32_t chooseRate(double clockHz, uint32_t userMax, const RateScheme& scheme);
uint8_t clockClassCode(unsigned family, uint32_t clockHz);

// The baud command a chip of this generation needs, and the rate it selects.
struct BaudCommand {
  std::vector<uint8_t> payload;
  uint32_t rate = 0;
  // The older two-step exchange: test (0x8F) at the new rate, back to the old, then 0x8E.
  bool testFirst = false;
  std::vector<uint8_t> testPayload;
};
// What the baud command is built from.
struct BaudRequest {
  uint8_t baudScheme = 0;
  uint8_t firmwareVersion = 0;
  uint32_t clockHz = 0;
  uint32_t minBaud = 0;
  uint32_t userMax = 0;
  std::array<uint8_t, 4> trim{};
  uint8_t classCode = 0;  // clockClassCode of the family at the clock
};
// The first and second generations: a timer reload, 7.2 in one step, before it test first.
BaudCommand olderBaudCommand(const BaudRequest& in);
// The first trimmed chips before 7.1: a prescaler and reload with the trim value.
BaudCommand earlyTrimBaudCommand(const BaudRequest& in);
// The trimmed chips of today: trim values and a 16-bit reload.
BaudCommand currentBaudCommand(const BaudRequest& in);
// The baud command for the family's generation (the generation hooks choose).
BaudCommand buildBaudCommand(unsigned family, uint8_t baudScheme, uint8_t firmwareVersion,
                             uint32_t clockHz, uint32_t minBaud, uint32_t userMax,
                             const std::array<uint8_t, 4>& trim);

// The link's rate change: on a direct link, the pause before a confirmed change, then the rate.
StepResult changeLinkBaud(SessionContext& ctx, uint32_t rate, std::optional<uint8_t> confirmation);
uint32_t baudChangePauseMs(uint32_t configuredMs, uint32_t minBaud);

StepResult switchBaud(SessionContext& ctx);

}  // namespace vor
