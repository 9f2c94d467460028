/*
 * Works out line rates from clock and reload values, and judges whether two line settings can talk
 * to each other. The reload functions share one guarded division, where a rate of 0 stands for a
 * stopped UART; linesMatch refuses such a rate before it divides by it.
 */
#include "sim/Uart.h"

#include <cmath>

namespace vor::sim {

bool linesMatch(const UartLine& a, const UartLine& b) {
  if (a.baud <= 0 || b.baud <= 0) return false;
  // The deviation is measured against b: at 9600, a rate of 9800 (2.1 %) passes and 9850 (2.6 %)
  // does not.
  if (std::fabs(a.baud - b.baud) / b.baud > 0.025) return false;
  return !a.parity || !b.parity || *a.parity == *b.parity;
}

double byteTimeMs(double baud, bool parity, int stopBitCode) {
  double stop = stopBitCode == 0 ? 1.0 : (stopBitCode == 1 ? 1.5 : 2.0);
  return (1.0 + 8.0 + (parity ? 1.0 : 0.0) + stop) * 1000.0 / baud;
}

namespace baud_reload {

namespace {
double divide(double clockHz, double divisor) {
  return divisor > 0 ? clockHz / divisor : 0.0;
}
}  // namespace

double scheme2(double clockHz, uint8_t mode, uint8_t reload) {
  double r = 256 - reload;  // a reload of 0 counts the full 256
  switch (mode) {
    case 0xC0:
      return divide(clockHz, 16 * r);
    case 0x40:
      return divide(clockHz, 32 * r);
    case 0x80:
      return divide(clockHz, 192 * r);
    case 0x00:
      return divide(clockHz, 384 * r);
    default:
      return 0.0;  // a timer mode the chip does not have: the UART stops
  }
}

double scheme3(double clockHz, uint16_t reload) {
  return divide(clockHz, 32.0 * (65536 - reload));
}
double scheme0(double clockHz, uint16_t reload) {
  return divide(clockHz, 65536 - reload);
}
// Reload 65248 leaves 288 steps, so 11059200 Hz gives 11059200 / (4 x 288) = 9600 baud.
double scheme1(double clockHz, uint16_t reload) {
  return divide(clockHz, 4.0 * (65536 - reload));
}

double prescaled(double clockHz, uint8_t prescaler, uint8_t reload) {
  double steps = 256 - reload;
  return divide(clockHz, (prescaler == 0 ? 1 : prescaler) * steps);
}

}  // namespace baud_reload

}  // namespace vor::sim
