#pragma once
// The byte pipe to a target: a real serial port (SerialPort, termios) or a simulated one.
// The engine only ever talks to this interface.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace vor {

// Odd, Mark and Space are for the UART helper's own port and the user's firmware; the boot
// loaders use None and Even.
enum class Parity { None, Even, Odd, Mark, Space };

// The modem control lines a host can drive, wired on some boards to the target's power switch
// or reset.
enum class ModemLine { Dtr, Rts };

struct LineSettings {
  uint32_t baud = 2400;
  Parity parity = Parity::None;
  int stopBitCode = 0;  // 0: one stop bit, 1: one and a half, 2: two
};

class SerialDevice {
 public:
  // How long read() waits for each byte asked for.
  static constexpr uint32_t kReadMsPerByte = 10;

  virtual ~SerialDevice() = default;
  // Applies rate, 8 data bits, parity and stop bits. False when the device refused them.
  virtual bool configure(const LineSettings& line) = 0;
  // Discards everything queued in both directions.
  virtual void purge() = 0;
  // Waits at most 10 ms per requested byte; returns what came (0 when nothing did).
  virtual size_t read(uint8_t* buffer, size_t n) = 0;
  // Waits at most timeoutMs for a first byte, then takes whatever else is already queued, up to
  // max, without waiting further: one call for a whole answer. By default one byte.
  virtual size_t readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) {
    (void)timeoutMs;
    return max == 0 ? 0 : read(buffer, 1);
  }
  // Writes everything or fails; bounded by 5 s.
  virtual bool write(const uint8_t* data, size_t n) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The device went away (hang-up, unplugged, I/O error): nothing will come from it again.
  virtual bool lost() const { return false; }
  // Asserts or clears a modem control line. False when the device has none (a pseudo-terminal)
  // or refused.
  virtual bool setModemLine(ModemLine line, bool asserted) {
    (void)line;
    (void)asserted;
    return false;
  }
};

}  // namespace vor
