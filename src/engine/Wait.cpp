/*
 * Polls the serial link for one frame, and in awaitAnswer also checks what the frame says. The
 * receiver keeps the frame for the caller until the next wait resets it.
 */
#include "engine/Wait.h"

#include "engine/Generation.h"

namespace vor {

StepResult awaitFrame(SerialLink& link, FrameReceiver& receiver, int32_t timeoutMs,
                      const WaitOptions& options) {
  link.startTimer(timeoutMs);
  receiver.reset();
  for (;;) {
    // Stop and a lost port are tested before the timer, so they are reported as such even when
    // time has also run out.
    if (!link.running()) return StepResult::Terminated;
    if (link.lost()) return StepResult::PortLost;
    if (link.timerExpired()) return StepResult::Timeout;
    if (options.eachRound) options.eachRound();
    if (receiver.receive(link, options.verify)) return StepResult::Success;
  }
}

StepResult awaitAnswer(SerialLink& link, FrameReceiver& receiver, int32_t timeoutMs, uint8_t code,
                       Ack ack) {
  StepResult r = awaitFrame(link, receiver, timeoutMs);
  if (r != StepResult::Success) return r;
  auto answer = receiver.payload(link.twoByteChecksum());
  if (answer.empty() || answer[0] != code) return StepResult::WrongAnswer;
  if (ack == Ack::Required && (answer.size() < 2 || answer[1] != kAck))
    return StepResult::WrongAnswer;
  return StepResult::Success;
}

}  // namespace vor
