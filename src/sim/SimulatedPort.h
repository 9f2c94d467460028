#pragma once
// The simulated chip behind the engine's byte-pipe interface, on a virtual clock: a read that
// finds nothing lets its whole time-out pass (10 ms per requested byte) at once, so a complete
// download runs in milliseconds and always the same way. It passes every line setting to the
// chip, parity included, and models a board's wiring of the modem lines to the target's power
// switch and reset.
#include <memory>
#include <optional>

#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

// Which modem line drives the target's power switch and which its reset, and at which level.
struct ModemWiring {
  struct Use {
    ModemLine line = ModemLine::Rts;
    bool activeWhenAsserted = true;
  };
  std::optional<Use> power;  // active: the target has power
  std::optional<Use> reset;  // active: the target is held in reset

  bool any() const { return power || reset; }
};

class SimulatedPort final : public SerialDevice {
 public:
  // The chip and the clock must outlive the port; the chip keeps its state after the port is
  // closed, so a test reads it back through the chip. With wiring, opening the port asserts
  // DTR and RTS (as Linux does) and the target follows them at once.
  SimulatedPort(SimulatedChip& chip, VirtualClock& clock, ModemWiring wiring = {});
  static std::unique_ptr<SerialDevice> create(SimulatedChip& chip, VirtualClock& clock,
                                              ModemWiring wiring = {}) {
    return std::make_unique<SimulatedPort>(chip, clock, wiring);
  }

  bool configure(const LineSettings& line) override;
  void purge() override;
  size_t read(uint8_t* buffer, size_t n) override;
  size_t readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool setModemLine(ModemLine line, bool asserted) override;

  SimulatedChip& chip() { return chip_; }
  const LineSettings& line() const { return line_; }
  bool asserted(ModemLine line) const { return line == ModemLine::Dtr ? dtr_ : rts_; }

 private:
  // What is due within timeoutMs: returns at the first bytes, or when the time has passed.
  size_t readWithin(uint8_t* buffer, size_t max, uint32_t timeoutMs);
  // The target's power and reset as the wired lines now say.
  void applyWiring();

  SimulatedChip& chip_;
  VirtualClock& clock_;
  LineSettings line_;
  bool open_ = true;
  ModemWiring wiring_;
  bool dtr_ = true;
  bool rts_ = true;
};

// A chip with its clock, for tests that need nothing else: owns both and hands out ports.
struct SimulatedTarget {
  SimulatedTarget(const ModelRecord& model, FirmwareVersion firmware, ChipConfig config = {})
      : chip(model, firmware, config) {}
  std::unique_ptr<SerialDevice> port() { return SimulatedPort::create(chip, clock, wiring); }

  VirtualClock clock;
  SimulatedChip chip;
  ModemWiring wiring;  // of every port handed out
};

}  // namespace vor::sim
