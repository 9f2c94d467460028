/*
 * Carries one session's traffic with the USB boot loader: send encodes a payload and issues it as
 * a control-out transfer, readReply polls control-in until a checked reply arrives, and pauseMs
 * waits. Both waits look at the run flag before every slice, so Stop ends them early. A transfer
 * that finds the device gone sets gone_, and from then on send and readReply fail without touching
 * the device.
 */
#include "engine/usb/UsbLink.h"

#include <algorithm>
#include <array>
#include <vector>

namespace vor {

UsbLink::UsbLink(std::unique_ptr<UsbDevice> device, Clock& clock, TraceLog& log, RunFlag& running)
    : device_(std::move(device)), clock_(clock), log_(log), running_(running) {}

StepResult UsbLink::send(uint8_t request, std::span<const uint8_t> payload, uint16_t index,
                         uint16_t value, bool secret) {
  // No Stop check here: the request that ends a session goes out after a Stop as well.
  answered_ = false;
  if (!device_ || gone_) return StepResult::WrongAnswer;
  const std::vector<uint8_t> stage = encodeUsbRequest(payload);
  if (log_.debugMode()) {
    // The trace shows the request's fields, then the data stage as it goes out.
    std::vector<uint8_t> shown = {request, static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value), static_cast<uint8_t>(index >> 8),
                                  static_cast<uint8_t>(index)};
    if (!secret) shown.insert(shown.end(), stage.begin(), stage.end());
    log_.trace(TraceDirection::Out, shown.data(), shown.size());
  }
  UsbStatus s = device_->controlOut(request, value, index, stage, kRequestTimeoutMs);
  if (s == UsbStatus::Gone) gone_ = true;
  // Gone is not told apart in the result: it comes back as WrongAnswer, and callers ask gone() for
  // the reason.
  if (s == UsbStatus::Timeout) return StepResult::Timeout;
  return s == UsbStatus::Ok ? StepResult::Success : StepResult::WrongAnswer;
}

StepResult UsbLink::readReply(uint32_t timeoutMs) {
  reply_ = {};
  answered_ = false;
  if (!device_ || gone_) return StepResult::WrongAnswer;
  const uint32_t started = clock_.nowMs();
  std::array<uint8_t, kUsbReplySize> buffer{};
  for (;;) {
    if (!running()) return StepResult::Terminated;
    // Unsigned subtraction stays right when the millisecond counter wraps: started 0xFFFFFFF0 and
    // now 0x10 give 32.
    const uint32_t waited = clock_.nowMs() - started;
    if (waited >= timeoutMs) return StepResult::Timeout;
    size_t received = 0;
    buffer.fill(0);
    UsbStatus s =
        device_->controlIn(0, 0, 0, buffer, received, std::min(kReplySliceMs, timeoutMs - waited));
    // An empty slice only means no reply yet. A 120 ms limit is polled as 50, 50 and 20 ms.
    if (s == UsbStatus::Timeout) continue;
    if (s == UsbStatus::Gone) gone_ = true;
    if (s != UsbStatus::Ok) return StepResult::WrongAnswer;
    log_.trace(TraceDirection::In, buffer.data(), received);
    std::optional<UsbReply> r = decodeUsbReply({buffer.data(), received});
    if (!r) return StepResult::WrongAnswer;
    reply_ = *r;
    answered_ = true;
    return StepResult::Success;
  }
}

bool UsbLink::pauseMs(uint32_t ms) {
  const uint32_t started = clock_.nowMs();
  for (;;) {
    if (!running()) return false;
    const uint32_t waited = clock_.nowMs() - started;
    if (waited >= ms) return true;
    clock_.sleepMs(std::min(kPauseSliceMs, ms - waited));
  }
}

}  // namespace vor
