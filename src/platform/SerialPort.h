#pragma once
// A real serial port on Linux: termios2 with BOTHER, so that any rate works (14400 and 28800
// included), raw 8-bit bytes, exclusive use, and reads and writes bounded like the engine expects.
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "platform/SerialDevice.h"
#include "support/MessagePair.h"

namespace vor {

enum class SerialOpenErrorKind { Missing, Busy, Permission, NotSerial, Other };

struct SerialOpenError {
  SerialOpenErrorKind kind = SerialOpenErrorKind::Other;
  int osError = 0;       // errno of the failing call
  OwnedMessage message;  // says which of the kinds it was and what to do about it
};

class SerialPort;

struct SerialOpenResult {
  std::unique_ptr<SerialPort> port;  // set on success
  SerialOpenError error;             // meaningful only when port is null
  explicit operator bool() const { return port != nullptr; }
};

class SerialPort final : public SerialDevice {
 public:
  static constexpr int kWriteTimeoutMs = 5000;

  // Opens the device for exclusive use. The line is left as it was until configure().
  static SerialOpenResult open(const std::string& devicePath);

  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  bool configure(const LineSettings& line) override;
  void purge() override;
  size_t read(uint8_t* buffer, size_t n) override;
  size_t readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) override;
  bool write(const uint8_t* data, size_t n) override;
  void close() override;
  bool isOpen() const override { return fd_ >= 0; }
  bool lost() const override { return lost_.load(); }
  // TIOCMBIS / TIOCMBIC; a pseudo-terminal has no modem lines and refuses both (ENOTTY).
  bool setModemLine(ModemLine line, bool asserted) override;

  // termios has no one and a half stop bits; stop-bit code 1 is sent as two.
  static constexpr bool stopBitsApproximated(int stopBitCode) { return stopBitCode == 1; }
  // True when the last successful configure() had to use two stop bits for code 1, so the log
  // can say so (once per session is enough).
  bool lastConfigureApproximatedStopBits() const { return approximatedStopBits_; }

  const std::string& devicePath() const { return path_; }
  int fd() const { return fd_; }

 private:
  SerialPort(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  // One read of what is queued; false (and lost_ set) when the device went away.
  bool readQueued(uint8_t* buffer, size_t max, size_t& got, short revents);

  int fd_;
  std::string path_;
  bool approximatedStopBits_ = false;
  // Atomic: the UART helper reads on one thread and writes on another.
  std::atomic<bool> lost_{false};
};

// The line settings currently set on a terminal fd (TCGETS2). On a pseudo-terminal's master fd
// this is what the program on the slave side set, which lets a simulated target learn the rate
// the host chose. Parity reads back as none on a pty: the pty driver drops it.
std::optional<LineSettings> readLineSettings(int fd);

}  // namespace vor
