#pragma once
// The simulated chip behind the USB boot loader's request layer, on a virtual clock: vendor
// requests are checked (data stage check bytes, the guard value) and handed to the chip as the
// commands they stand for; the chip's answers become 46 B9 L replies. A read that finds no answer
// lets its whole time-out pass at once. Several chips on one clock make a bus of writers.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/IspFrame.h"
#include "platform/Clock.h"
#include "platform/UsbDevice.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

// The value the loader expects in the value field of its guarded requests.
constexpr uint16_t kUsbGuardValue = 0x5AA5;

class SimulatedUsbWriter final : public UsbDevice {
 public:
  SimulatedUsbWriter(SimulatedChip& chip, VirtualClock& clock) : chip_(chip), clock_(clock) {}
  // Plugs the chip in: it starts its session and has its status reply ready. The knobs stay.
  void plugIn();

  UsbStatus controlOut(uint8_t request, uint16_t value, uint16_t index,
                       std::span<const uint8_t> data, uint32_t timeoutMs) override;
  UsbStatus controlIn(uint8_t request, uint16_t value, uint16_t index, std::span<uint8_t> buffer,
                      size_t& received, uint32_t timeoutMs) override;

  // Test knobs: change the n-th reply (0 is the status reply) before it goes out; answer nothing
  // from the n-th reply on; be unplugged.
  void tamperReply(int n, std::function<void(std::vector<uint8_t>&)> change);
  void silentFrom(int n) { silentFrom_ = n; }
  void unplug() { gone_ = true; }

  // What the request layer refused (bad check bytes, a wrong guard, unknown requests).
  const std::vector<std::string>& errors() const { return errors_; }
  // Every request as it came: number, value, index, decoded payload.
  struct Request {
    uint8_t request;
    uint16_t value;
    uint16_t index;
    std::vector<uint8_t> payload;
  };
  const std::vector<Request>& requests() const { return requests_; }

 private:
  // The payload of a data stage, or none when a check byte is wrong.
  bool decodeStage(std::span<const uint8_t> stage, std::vector<uint8_t>& payload);
  void toChip(const Request& r);
  std::optional<std::vector<uint8_t>> takeAnswer();

  SimulatedChip& chip_;
  VirtualClock& clock_;
  FrameReceiver rx_{kFrameFromTarget};
  int repliesSent_ = 0;
  int silentFrom_ = -1;
  bool gone_ = false;
  std::vector<std::pair<int, std::function<void(std::vector<uint8_t>&)>>> tampers_;
  std::vector<std::string> errors_;
  std::vector<Request> requests_;
};

// Writers attached to one clock; "USBn" opens the n-th.
struct SimulatedUsbBus {
  SimulatedChip& attach(const ModelRecord& model, FirmwareVersion firmware, ChipConfig config = {});
  // Plugs the n-th chip in and hands out its device; null, with the reason in error, beyond
  // the attached chips.
  std::unique_ptr<UsbDevice> open(int ordinal, std::string& error);
  // The n-th writer (1 is the first), for its knobs and records; it outlives every open().
  SimulatedUsbWriter& writer(int ordinal) { return *writers[static_cast<size_t>(ordinal - 1)]; }
  SimulatedChip& chip(int ordinal) { return *chips[static_cast<size_t>(ordinal - 1)]; }

  VirtualClock clock;
  std::vector<std::unique_ptr<SimulatedChip>> chips;
  std::vector<std::unique_ptr<SimulatedUsbWriter>> writers;
};

}  // namespace vor::sim
