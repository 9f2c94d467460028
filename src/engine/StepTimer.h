#pragma once
// Seconds since a step began, for the "[1.234\"]" figures of the log, and the line that closes
// most steps with them.
#include "platform/Clock.h"
#include "support/MessagePair.h"

namespace vor {

inline constexpr MessagePair kStepOkElapsed{"OK !\t\t[%.3f\"]\r\n", "OK !\t\t[%.3f\"]\r\n"};

class StepTimer {
 public:
  explicit StepTimer(Clock& clock) : clock_(clock), start_(clock.nowMs()) {}
  double seconds() const { return (clock_.nowMs() - start_) / 1000.0; }

 private:
  Clock& clock_;
  uint32_t start_;
};

}  // namespace vor
