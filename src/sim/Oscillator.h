#pragma once
// The internal RC oscillator of the trimmable families, and how its boot loader counts it.
//
// Each family group has its own trim network: a range selector and an 8-bit trim value. The
// frequency is smooth and monotonic in both, and every chip has its own seeded spread (overall
// offset, per-range offsets and the bow of the trim curve), so no two simulated chips trim alike.
#include <cstdint>

namespace vor::sim {

enum class OscillatorGroup {
  None,     // families without an internal RC oscillator that the host trims
  Classic,  // families 32 and 33: range in bits 6..7 of the range byte, 0 is the slowest
  Current,  // families 34..51: range in bits 6..7 of the range byte, 3 is the slowest
  Divided,  // family 58: a fast oscillator, quarter steps from the range byte, divided by v
};

OscillatorGroup oscillatorGroupOf(unsigned family);

class RcOscillator {
 public:
  RcOscillator() = default;
  RcOscillator(OscillatorGroup group, uint64_t seed);

  OscillatorGroup group() const { return group_; }
  // Hz at a setting. The range byte is taken as the host sends it (Classic/Current: bits 6..7;
  // Divided: bits 0..1).
  double frequency(uint8_t rangeByte, uint8_t trim) const;
  // The setting nearest to a frequency within the whole network (used for the factory setting).
  void nearestSetting(double hz, uint8_t& rangeByte, uint8_t& trim) const;
  // The trim value nearest to a frequency within one range.
  uint8_t nearestTrim(double hz, uint8_t rangeByte) const;

 private:
  OscillatorGroup group_ = OscillatorGroup::None;
  double scale_ = 1.0;
  double rangeScale_[4] = {1, 1, 1, 1};
  double bow_ = 0.0;
};

// The count a boot loader reports for one measured setting, as the host's conversion for the
// group turns it back into Hz (rounded to the nearest count, saturating at 16 bits). baud is the
// rate the chip's UART runs at while it measures.
uint16_t measurementCount(OscillatorGroup group, double hz, uint32_t baud);

// The small deterministic generator behind every seeded choice of the simulator.
class SplitMix {
 public:
  explicit SplitMix(uint64_t seed) : state_(seed) {}
  uint64_t next();
  // Uniform in [lo, hi).
  double uniform(double lo, double hi);
  bool chance(double probability) { return probability > 0 && uniform(0, 1) < probability; }

 private:
  uint64_t state_;
};

}  // namespace vor::sim
