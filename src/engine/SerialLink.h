#pragma once
// The open link to the target for one session: its line settings, its traced reads and writes,
// the RS485 pauses and the step timer every wait uses.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/RunFlag.h"
#include "engine/TraceLog.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace vor {

// Where frame receivers get their bytes: the host link, or a simulated chip's input.
class ByteReader {
 public:
  virtual ~ByteReader() = default;
  virtual size_t read(uint8_t* buffer, size_t n) = 0;
};

// The values the debug console may change, copied into each session.
struct LinkTuning {
  int stopBitCode = 0;        // 0, 1 or 2 (one, one and a half, two stop bits)
  int syncBurst = 1;          // 0x7F bytes per handshake write, 1..8
  uint32_t rs485PauseMs = 0;  // 0: chosen by the minimum baud rate
  uint32_t baudDelayMs = 0;   // pause before a direct baud change; 0: chosen by rate
};

class SerialLink final : public ByteReader {
 public:
  SerialLink(std::unique_ptr<SerialDevice> device, Clock& clock, TraceLog& log, RunFlag& running);
  ~SerialLink() override;

  // Rate and parity for the next handshake attempt; purges both queues.
  bool configure(uint32_t baud, bool evenParity);
  // A new rate with everything else as it was; purges both queues.
  bool setBaud(uint32_t baud);
  // Any line (the user's firmware may use odd, mark or space parity); purges both queues.
  bool configureLine(const LineSettings& line);
  uint32_t baud() const { return line_.baud; }
  // Waits at most 10 ms per requested byte, like the port; bytes that came with an earlier read
  // are handed out first, so a whole answer costs one system call, not one per byte.
  size_t read(uint8_t* buffer, size_t n) override;
  static constexpr size_t kInputChunk = 512;
  // The trace shows the masked bytes as "**".
  bool write(const uint8_t* data, size_t n, TraceMask mask = {});
  void purge();
  void close();
  // False when the port has no such line (a pseudo-terminal) or refused it.
  bool setModemLine(ModemLine line, bool asserted);
  bool isOpen() const { return device_ && device_->isOpen(); }
  // The port went away (cable pulled, device gone); every wait ends with PortLost.
  bool lost() const { return device_ && device_->lost(); }
  // A pause that Stop ends at once (and a lost port too): it sleeps in short slices.
  void pauseMs(uint32_t ms);
  static constexpr uint32_t kPauseSliceMs = 10;

  // In RS485 mode: the configured pause, else the suggestion, else one chosen by the minimum rate.
  void rs485Pause(uint32_t suggestedMs = 0);
  static uint32_t rs485PauseFor(uint32_t configuredMs, uint32_t suggestedMs, uint32_t minBaud);

  // A length of zero or less never expires; the tick difference is unsigned, so wrap is harmless.
  void startTimer(int32_t lengthMs);
  bool timerExpired() const;

  bool running() const { return running_.running(); }
  RunFlag& runFlag() { return running_; }
  Clock& clock() { return clock_; }
  TraceLog& log() { return log_; }
  SerialDevice* device() { return device_.get(); }

  // Frames carry a two-byte checksum through a board or with any protocol variant but 0.
  bool twoByteChecksum() const { return viaBoard || protocolVariant != 0; }

  bool viaBoard = false;
  bool rs485Mode = false;
  int protocolVariant = 0;
  uint32_t minBaud = 2400;
  LinkTuning tuning;

 private:
  std::unique_ptr<SerialDevice> device_;
  Clock& clock_;
  TraceLog& log_;
  RunFlag& running_;
  uint32_t timerStart_ = 0;
  int32_t timerLength_ = 0;
  bool stopBitNoteShown_ = false;
  LineSettings line_;
  // Bytes read from the device and not yet handed out; dropped by every purge.
  std::vector<uint8_t> input_ = std::vector<uint8_t>(kInputChunk);
  size_t inputAt_ = 0, inputEnd_ = 0;
};

}  // namespace vor
