#include "engine/Wait.h"

namespace vor {

StepResult awaitFrame(SerialLink& link, FrameReceiver& receiver, int32_t timeoutMs,
                      const WaitOptions& options) {
  link.startTimer(timeoutMs);
  receiver.reset();
  for (;;) {
    if (!link.running()) return StepResult::Terminated;
    if (link.timerExpired()) return StepResult::Timeout;
    if (options.eachRound) options.eachRound();
    if (receiver.receive(link, options.verify)) return StepResult::Success;
  }
}

}  // namespace vor
