#pragma once
// Calibrating the internal RC oscillator: the boot loader counts its cycles at trim settings the
// host proposes; the host picks the settings nearest the target frequency.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

// trim() returns this when the oscillator cannot be trimmed (" Skipped !!!").
constexpr int kTrimSkipped = -1;

struct TrimOutcome {
  StepResult result = StepResult::Success;
  bool skipped = false;
};

TrimOutcome trim(SessionContext& ctx);

// The conversions from a measured count to a frequency, exact (beyond 32 bits for a garbled count).
uint64_t countToHz(unsigned family, uint32_t count, uint32_t minBaud);
uint32_t earlyTrimFactor(uint32_t minBaud);

// The trim setting of the first coarse pass of the families 34..51, and the fine settings around
// a reference frequency given the twelve coarse measurements.
struct TrimSetting {
  uint8_t trim;
  uint8_t range;
};
std::array<TrimSetting, 12> coarseSettings();
std::array<TrimSetting, 6> fineSettings(int64_t reference, const std::array<int64_t, 12>& f,
                                        const std::array<TrimSetting, 12>& coarse);
// Family 58's divider and first trim guess.
struct DividerGuess {
  uint32_t divider;
  uint32_t guess;
};
DividerGuess dividerGuess(uint32_t target, uint32_t f0, uint32_t f1);

}  // namespace vor
