/*
 * Couples the engine's byte calls to the chip, stamping each one with the virtual clock's current
 * time. Of these calls only the reads move the clock: they hop from one chip event to the next
 * until bytes turn up or the deadline is reached. Modem line levels are kept here and turned into
 * power and reset for a wired target.
 */
#include "sim/SimulatedPort.h"

#include <algorithm>

namespace vor::sim {

SimulatedPort::SimulatedPort(SimulatedChip& chip, VirtualClock& clock, ModemWiring wiring)
    : chip_(chip), clock_(clock), wiring_(wiring) {
  applyWiring();
}

bool SimulatedPort::setModemLine(ModemLine line, bool asserted) {
  if (!open_) return false;
  (line == ModemLine::Dtr ? dtr_ : rts_) = asserted;
  applyWiring();
  return true;
}

void SimulatedPort::applyWiring() {
  auto active = [&](const ModemWiring::Use& use) {
    return asserted(use.line) == use.activeWhenAsserted;
  };
  // Reset goes first, so when one line change flips both, the chip already has its new reset level
  // when the supply switches.
  if (wiring_.reset) chip_.setResetHeld(active(*wiring_.reset), clock_.nowMs());
  if (wiring_.power) chip_.setPower(active(*wiring_.power), clock_.nowMs());
}

bool SimulatedPort::configure(const LineSettings& line) {
  if (!open_ || line.baud == 0) return false;
  line_ = line;
  chip_.setHostLine({static_cast<double>(line.baud), line.parity, line.stopBitCode},
                    clock_.nowMs());
  chip_.hostPurged(clock_.nowMs());
  return true;
}

void SimulatedPort::purge() {
  if (open_) chip_.hostPurged(clock_.nowMs());
}

size_t SimulatedPort::read(uint8_t* buffer, size_t n) {
  return readWithin(buffer, n, static_cast<uint32_t>(kReadMsPerByte * n));
}

size_t SimulatedPort::readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) {
  return readWithin(buffer, max, timeoutMs);
}

size_t SimulatedPort::readWithin(uint8_t* buffer, size_t n, uint32_t timeoutMs) {
  if (!open_ || n == 0) return 0;
  const uint32_t start = clock_.nowMs();
  const uint32_t deadline = start + timeoutMs;
  for (;;) {
    uint32_t now = clock_.nowMs();
    auto got = chip_.toHost(now, n);
    if (!got.empty()) {
      std::copy(got.begin(), got.end(), buffer);
      return got.size();
    }
    auto next = chip_.nextEventMs();
    // Signed differences stay right when the 32-bit clock wraps: next 5 and now 0xFFFFFFFE give 7.
    // An event at now itself does not count, since a step of 0 ms would loop forever; one exactly
    // at the deadline does.
    bool soon = next && static_cast<int32_t>(*next - now) > 0 &&
                static_cast<int32_t>(deadline - *next) >= 0;
    if (!soon) {
      clock_.advance(deadline - now);
      got = chip_.toHost(clock_.nowMs(), n);
      std::copy(got.begin(), got.end(), buffer);
      return got.size();
    }
    clock_.advance(*next - now);
  }
}

bool SimulatedPort::write(const uint8_t* data, size_t n) {
  if (!open_) return false;
  chip_.fromHost({data, n}, clock_.nowMs());
  return true;
}

}  // namespace vor::sim
