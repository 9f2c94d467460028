#pragma once
// The wait that follows every command expecting an answer: start the step timer, reset the
// receiver, then poll Stop, the timer and the receiver until a frame comes.
#include <cstdint>
#include <functional>

#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "engine/StepResult.h"

namespace vor {

struct WaitOptions {
  bool verify = true;
  // Called once per round before the receive, e.g. to send a keep-alive byte.
  std::function<void()> eachRound;
};

// Success: a frame is in the receiver. Otherwise Terminated or Timeout.
StepResult awaitFrame(SerialLink& link, FrameReceiver& receiver, int32_t timeoutMs,
                      const WaitOptions& options = {});

enum class Ack { None, Required };
// A frame whose first byte is code (and, with Ack::Required, "T" after it, as the newer boot
// loaders acknowledge); another answer is a wrong answer.
StepResult awaitAnswer(SerialLink& link, FrameReceiver& receiver, int32_t timeoutMs, uint8_t code,
                       Ack ack = Ack::None);

}  // namespace vor
