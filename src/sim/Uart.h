#pragma once
// The chip's UART: which rate its reload values actually give at its clock, and whether two ends
// of a line understand each other.
#include <cstdint>
#include <optional>

#include "platform/SerialDevice.h"

namespace vor::sim {

// One end of the line. parity empty: not known (a pseudo-terminal does not carry it).
struct UartLine {
  double baud = 2400;
  std::optional<Parity> parity;
  int stopBitCode = 0;  // 0: one stop bit, 1: one and a half, 2: two (a receiver takes any)
};

// Within the ±2.5 % a UART tolerates, and the same parity where both ends' parity is known.
bool linesMatch(const UartLine& a, const UartLine& b);

// Milliseconds a byte takes on the line: start bit, 8 data bits, parity bit, stop bits.
double byteTimeMs(double baud, bool parity, int stopBitCode);

// The rates the older families' timers make of their reload values.
namespace baud_reload {
// Timer mode byte (0xC0 /16, 0x40 /32, 0x80 /192, 0x00 /384) and 8-bit reload 256 - R.
double scheme2(double clockHz, uint8_t mode, uint8_t reload);
// 16-bit reload 65536 - R, clock / 32 / R.
double scheme3(double clockHz, uint16_t reload);
// 16-bit reload 65536 - R: clock / R.
double scheme0(double clockHz, uint16_t reload);
// 16-bit reload 65536 - R: clock / 4 / R.
double scheme1(double clockHz, uint16_t reload);
// Families 32 and 33 before 7.1: prescaler P (0: none) and 8-bit reload -(divisor) mod 256.
double prescaled(double clockHz, uint8_t prescaler, uint8_t reload);
}  // namespace baud_reload

}  // namespace vor::sim
