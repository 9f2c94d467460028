#include "sim/Oscillator.h"

#include <cmath>

namespace vor::sim {

namespace {

struct Span {
  double lo, hi;  // MHz at trim 0 and at trim 255 of one range
};
// Range index 0 is the slowest in these tables; the Current group numbers its ranges the other
// way round on the wire.
constexpr Span kClassicSpans[4] = {{5.0, 10.5}, {7.2, 15.5}, {14.0, 31.0}, {27.0, 46.0}};
constexpr Span kCurrentSpans[4] = {{5.0, 10.5}, {9.5, 20.0}, {18.0, 37.0}, {34.0, 68.0}};
constexpr Span kDividedSpan = {38.0, 70.0};

// The host's constant for the Classic conversion, chosen by the measuring baud rate.
uint32_t classicK(uint32_t baud) {
  switch (baud) {
    case 115200:
      return 2101;
    case 57600:
      return 2080;
    case 38400:
      return 2075;
    case 28800:
      return 2072;
    case 19200:
      return 2070;
    case 14400:
    case 9600:
      return 2068;
    case 4800:
      return 2066;
    case 2400:
      return 2063;
    default:
      return 2061;
  }
}

}  // namespace

uint64_t SplitMix::next() {
  uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

double SplitMix::uniform(double lo, double hi) {
  // The top 53 bits, as many as a double holds exactly, divided by 2^53 give a fraction from 0 to
  // just below 1.
  return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
}

// The simulator's own view of the families (see optionLayoutOf): not the tool's table.
OscillatorGroup oscillatorGroupOf(unsigned family) {
  if (family == 32 || family == 33) return OscillatorGroup::Classic;
  if (family >= 34 && family <= 51) return OscillatorGroup::Current;
  if (family == 58) return OscillatorGroup::Divided;
  return OscillatorGroup::None;
}

RcOscillator::RcOscillator(OscillatorGroup group, uint64_t seed) : group_(group) {
  SplitMix rng(seed ^ 0x5EED0F05C111A7E5ull);
  // The order of the draws is part of what a seed means: an extra draw here would change every
  // deviation after it.
  scale_ = 1.0 + rng.uniform(-0.03, 0.03);
  // Per-range offsets stay well inside the overlap of neighbouring ranges, so the frequency
  // keeps rising from one range to the next.
  for (double& r : rangeScale_) r = 1.0 + rng.uniform(-0.01, 0.01);
  bow_ = rng.uniform(0.02, 0.10);
}

double RcOscillator::frequency(uint8_t rangeByte, uint8_t trim) const {
  auto curve = [this](Span s, double u, double rangeScale) {
    // The bow vanishes at both ends and lifts the middle: with bow_ 0.10, u 0.5 becomes 0.525. It
    // is small enough that the curve still rises throughout.
    double shaped = u + bow_ * u * (1.0 - u);
    return (s.lo + (s.hi - s.lo) * shaped) * 1e6 * scale_ * rangeScale;
  };
  switch (group_) {
    case OscillatorGroup::Classic: {
      unsigned r = rangeByte >> 6;
      return curve(kClassicSpans[r], trim / 255.0, rangeScale_[r]);
    }
    case OscillatorGroup::Current: {
      // Reversed, so top bits 11 select index 0, the slowest range.
      unsigned r = 3u - (rangeByte >> 6);
      return curve(kCurrentSpans[r], trim / 255.0, rangeScale_[r]);
    }
    case OscillatorGroup::Divided: {
      // The low two bits add quarter steps of trim; 255 with 3 makes 255.75, so u ends at exactly
      // 1.
      double u = (trim + (rangeByte & 3) * 0.25) / 255.75;
      return curve(kDividedSpan, u, 1.0);
    }
    case OscillatorGroup::None:
      break;
  }
  return 0.0;
}

void RcOscillator::nearestSetting(double hz, uint8_t& rangeByte, uint8_t& trim) const {
  double best = 1e300;
  for (unsigned r = 0; r < 4; ++r) {
    uint8_t rb =
        group_ == OscillatorGroup::Divided ? static_cast<uint8_t>(r) : static_cast<uint8_t>(r << 6);
    for (unsigned t = 0; t < 256; ++t) {
      double d = std::fabs(frequency(rb, static_cast<uint8_t>(t)) - hz);
      // Strictly smaller, so a tie keeps the setting found first.
      if (d < best) {
        best = d;
        rangeByte = rb;
        trim = static_cast<uint8_t>(t);
      }
    }
  }
}

uint8_t RcOscillator::nearestTrim(double hz, uint8_t rangeByte) const {
  uint8_t best = 0;
  for (unsigned t = 1; t < 256; ++t) {
    if (std::fabs(frequency(rangeByte, static_cast<uint8_t>(t)) - hz) <
        std::fabs(frequency(rangeByte, best) - hz)) {
      best = static_cast<uint8_t>(t);
    }
  }
  return best;
}

uint16_t measurementCount(OscillatorGroup group, double hz, uint32_t baud) {
  if (baud == 0) return 0xFFFF;
  double count = 0;
  if (group == OscillatorGroup::Classic) {
    // At 11059200 Hz and 115200 baud: 11059200 / 2101 - 6 is about 5257.8, times 1200 / 115200
    // about 54.8, rounded to 55.
    count = (hz / classicK(baud) - 6.0) * 1200.0 / baud;
  } else {
    count = 2.0 * hz / baud;
  }
  count = std::round(count);
  // Low frequencies can go negative through the - 6.0 above. Clamping comes before the cast, which
  // is undefined for values outside 16 bits.
  if (count < 0) return 0;
  if (count > 65535) return 0xFFFF;
  return static_cast<uint16_t>(count);
}

}  // namespace vor::sim
