#pragma once
// The simulated chip behind the engine's byte-pipe interface, on a virtual clock: a read that
// finds nothing lets its whole time-out pass (10 ms per requested byte) at once, so a complete
// download runs in milliseconds and always the same way. It passes every line setting to the
// chip, parity included.
#include <memory>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

class SimulatedPort final : public SerialDevice {
 public:
  // The chip and the clock must outlive the port; the chip keeps its state after the port is
  // closed, so a test reads it back through the chip.
  SimulatedPort(SimulatedChip& chip, VirtualClock& clock) : chip_(chip), clock_(clock) {}
  static std::unique_ptr<SerialDevice> create(SimulatedChip& chip, VirtualClock& clock) {
    return std::make_unique<SimulatedPort>(chip, clock);
  }

  bool configure(const LineSettings& line) override;
  void purge() override;
  size_t read(uint8_t* buffer, size_t n) override;
  size_t readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }

  SimulatedChip& chip() { return chip_; }
  const LineSettings& line() const { return line_; }

 private:
  // What is due within timeoutMs: returns at the first bytes, or when the time has passed.
  size_t readWithin(uint8_t* buffer, size_t max, uint32_t timeoutMs);

  SimulatedChip& chip_;
  VirtualClock& clock_;
  LineSettings line_;
  bool open_ = true;
};

// A chip with its clock, for tests that need nothing else: owns both and hands out ports.
struct SimulatedTarget {
  SimulatedTarget(const ModelRecord& model, FirmwareVersion firmware, ChipConfig config = {})
      : chip(model, firmware, config) {}
  std::unique_ptr<SerialDevice> port() { return SimulatedPort::create(chip, clock); }

  VirtualClock clock;
  SimulatedChip chip;
};

}  // namespace vor::sim
