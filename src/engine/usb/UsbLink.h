#pragma once
// The open USB boot loader for one session: encoded requests out, checked replies in, each with
// a time-out, and waits that Stop ends at once. A reply is read in short slices, so Stop ends
// even a wait for a device that has stopped answering.
#include <cstdint>
#include <memory>
#include <span>

#include "engine/RunFlag.h"
#include "engine/StepResult.h"
#include "engine/TraceLog.h"
#include "engine/usb/UsbRequest.h"
#include "platform/Clock.h"
#include "platform/UsbDevice.h"

namespace vor {

class UsbLink {
 public:
  static constexpr uint32_t kRequestTimeoutMs = 2000;
  static constexpr uint32_t kReplySliceMs = 50;
  static constexpr uint32_t kPauseSliceMs = 10;

  UsbLink(std::unique_ptr<UsbDevice> device, Clock& clock, TraceLog& log, RunFlag& running);

  // A vendor request with the payload encoded; a password's or a key's bytes stay out of the
  // trace (secret). Success, Timeout, or WrongAnswer when the device refused it.
  StepResult send(uint8_t request, std::span<const uint8_t> payload, uint16_t index = 0,
                  uint16_t value = 0, bool secret = false);
  // Waits up to timeoutMs for a reply. Success with a valid reply in reply(); Terminated,
  // Timeout, or WrongAnswer for an invalid reply or a failed transfer.
  StepResult readReply(uint32_t timeoutMs);
  const UsbReply& reply() const { return reply_; }
  // The last read brought a valid reply and nothing was sent since: reply() is the answer the
  // step got (a stalled request or a reply cut short brought none).
  bool answered() const { return answered_; }
  // False when Stop ended the pause.
  bool pauseMs(uint32_t ms);

  bool running() const { return running_.running(); }
  // The device went away during the session: no more requests reach it.
  bool gone() const { return gone_; }
  void close() { device_.reset(); }
  bool isOpen() const { return device_ != nullptr; }

 private:
  std::unique_ptr<UsbDevice> device_;
  Clock& clock_;
  TraceLog& log_;
  RunFlag& running_;
  UsbReply reply_;
  bool answered_ = false;
  bool gone_ = false;
};

}  // namespace vor
