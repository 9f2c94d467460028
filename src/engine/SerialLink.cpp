/*
 * Wraps the serial device for one session, adding a trace, an input buffer, pauses and a timer.
 * Reads are served from the buffer first, so changes to the line settings and explicit purges must
 * empty it together with the device's queues. Pauses watch the run flag and the port, which lets a
 * Stop take effect quickly.
 */
#include "engine/SerialLink.h"

#include <algorithm>

namespace vor {

namespace {
constexpr MessagePair kOneAndHalfStopBitsNote{
    "1.5 stop bits are not available on this system, 2 stop bits are used\r\n",
    "本系统不支持 1.5 个停止位, 使用 2 个停止位\r\n"};
}  // namespace

SerialLink::SerialLink(std::unique_ptr<SerialDevice> device, Clock& clock, TraceLog& log,
                       RunFlag& running)
    : device_(std::move(device)), clock_(clock), log_(log), running_(running) {}

SerialLink::~SerialLink() {
  close();
}

bool SerialLink::configure(uint32_t baud, bool evenParity) {
  if (!isOpen()) return false;
  // The substitution is noted once per link, although the line is configured for many attempts.
  if (tuning.stopBitCode == 1 && !stopBitNoteShown_) {
    log_.log(kOneAndHalfStopBitsNote);
    stopBitNoteShown_ = true;
  }
  line_ = {baud, evenParity ? Parity::Even : Parity::None, tuning.stopBitCode};
  bool ok = device_->configure(line_);
  // Purged even if the device refused the settings, so no bytes from the old rate are left to be
  // read.
  purge();
  return ok;
}

bool SerialLink::setBaud(uint32_t baud) {
  if (!isOpen()) return false;
  line_.baud = baud;
  bool ok = device_->configure(line_);
  purge();
  return ok;
}

bool SerialLink::configureLine(const LineSettings& line) {
  if (!isOpen()) return false;
  if (line.stopBitCode == 1 && !stopBitNoteShown_) {
    log_.log(kOneAndHalfStopBitsNote);
    stopBitNoteShown_ = true;
  }
  line_ = line;
  bool ok = device_->configure(line_);
  purge();
  return ok;
}

bool SerialLink::setModemLine(ModemLine line, bool asserted) {
  return isOpen() && device_->setModemLine(line, asserted);
}

size_t SerialLink::read(uint8_t* buffer, size_t n) {
  if (!isOpen() || n == 0) return 0;
  // The device is asked only when the buffer is empty. It may return up to a full chunk, but the
  // wait depends on the bytes requested. Leftover bytes are returned without waiting for more, so
  // the result can be smaller than n.
  if (inputAt_ == inputEnd_) {
    inputAt_ = 0;
    inputEnd_ = device_->readAvailable(input_.data(), input_.size(),
                                       static_cast<uint32_t>(SerialDevice::kReadMsPerByte * n));
    // Traced once on arrival, not when the bytes are handed out.
    if (inputEnd_ > 0) log_.trace(TraceDirection::In, input_.data(), inputEnd_);
  }
  size_t k = std::min(n, inputEnd_ - inputAt_);
  std::copy_n(input_.begin() + static_cast<std::ptrdiff_t>(inputAt_), k, buffer);
  inputAt_ += k;
  return k;
}

bool SerialLink::write(const uint8_t* data, size_t n, TraceMask mask) {
  if (!isOpen()) return false;
  // Traced before sending, so a write that fails still appears in the log.
  log_.trace(TraceDirection::Out, data, n, mask);
  return device_->write(data, n);
}

void SerialLink::purge() {
  inputAt_ = inputEnd_ = 0;
  if (isOpen()) device_->purge();
}

void SerialLink::close() {
  if (device_) device_->close();
}

// A configured pause wins over the caller's suggestion, and zero means not set in both. Rates
// other than the three listed get 10 ms.
uint32_t SerialLink::rs485PauseFor(uint32_t configuredMs, uint32_t suggestedMs, uint32_t minBaud) {
  if (configuredMs != 0) return configuredMs;
  if (suggestedMs != 0) return suggestedMs;
  switch (minBaud) {
    case 1200:
      return 70;
    case 2400:
      return 50;
    case 4800:
      return 30;
    default:
      return 10;
  }
}

void SerialLink::rs485Pause(uint32_t suggestedMs) {
  if (!rs485Mode) return;
  pauseMs(rs485PauseFor(tuning.rs485PauseMs, suggestedMs, minBaud));
}

void SerialLink::pauseMs(uint32_t ms) {
  // A pause of 25 ms sleeps 10, 10 and 5. Once the run flag is clear it returns without sleeping.
  while (ms > 0 && running() && !lost()) {
    uint32_t slice = ms < kPauseSliceMs ? ms : kPauseSliceMs;
    clock_.sleepMs(slice);
    ms -= slice;
  }
}

// There is one timer per link, so a new start replaces the previous one.
void SerialLink::startTimer(int32_t lengthMs) {
  timerStart_ = clock_.nowMs();
  timerLength_ = lengthMs;
}

bool SerialLink::timerExpired() const {
  if (timerLength_ <= 0) return false;
  return clock_.nowMs() - timerStart_ >= static_cast<uint32_t>(timerLength_);
}

}  // namespace vor
