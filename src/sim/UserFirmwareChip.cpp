// The chip outside its boot loader: running the user's firmware, switched off, held in reset.
#include "sim/SimulatedChip.h"

namespace vor::sim {

void SimulatedChip::firmwareReceive(uint8_t byte, double nowMs) {
  const UartLine& line = app_->spec().line;
  if (!linesMatch(host_, line)) {
    // The firmware's UART samples the host's bits at the wrong rate or parity.
    ++garbageToFirmware_;
    byte = static_cast<uint8_t>((byte * 0x3Bu + 0x5Du + 0x11u * ++noiseCounter_) ^ 0x5Au);
  }
  switch (app_->receive(byte)) {
    case UserFirmware::Action::None:
      break;
    case UserFirmware::Action::Reply: {
      const bool parity = line.parity && *line.parity != Parity::None;
      const double byteMs = byteTimeMs(line.baud, parity, line.stopBitCode);
      double clock = nowMs;
      if (config_.timing.wireTime && outputWireMs_ > clock && outputWireMs_ - clock < 1e8)
        clock = outputWireMs_;
      for (uint8_t b : app_->spec().reply) {
        if (config_.timing.wireTime) clock += byteMs;
        output_.push_back({clock, b, line});
      }
      outputWireMs_ = clock;
      break;
    }
    case UserFirmware::Action::EnterBootLoader:
      bootLoaderStarts(nowMs);
      break;
  }
}

void SimulatedChip::bootLoaderStarts(double nowMs) {
  receiver_.reset();
  inGarbage_ = false;
  phase_ = Phase::Listening;
  chipLine_.baud = host_.baud;
  // Without a program to start the boot loader waits for its host as long as it takes.
  if (app_) listenUntilMs_ = nowMs + config_.timing.bootListenMs;
}

void SimulatedChip::stopRunning(double nowMs) {
  if (inSession()) endSession(nowMs, false);
  pending_.clear();
  input_.clear();
  output_.clear();
  receiver_.reset();
  endAtMs_.reset();
  listenUntilMs_.reset();
  if (app_) app_->restart();
  phase_ = Phase::Off;
}

void SimulatedChip::setPower(bool on, double nowMs) {
  advance(nowMs);
  if (on == supplyOn_) return;
  supplyOn_ = on;
  if (!on)
    stopRunning(nowMs);
  else if (!resetHeld_)
    bootLoaderStarts(nowMs);
}

void SimulatedChip::setResetHeld(bool held, double nowMs) {
  advance(nowMs);
  if (held == resetHeld_) return;
  resetHeld_ = held;
  if (held)
    stopRunning(nowMs);
  else if (supplyOn_)
    bootLoaderStarts(nowMs);
}

}  // namespace vor::sim
