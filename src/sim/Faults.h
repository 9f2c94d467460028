#pragma once
// Faults a test bench wants from a chip: line noise, damaged or lost answers, block repeat
// requests and a chip that stops answering. Each has a probability; one seed makes a run
// repeatable.
//
// Syntax (also in vorisp-sim --help): comma-separated NAME=VALUE items, any order, e.g.
//   "noise=0.05,corrupt=0.01,drop=0.01,repeat=0.1,hang=0.002,seed=7"
//   noise    per answer: 1..4 random bytes go out in front of it
//   corrupt  per answer: one byte of the answer frame is damaged
//   drop     per answer: the answer is not sent
//   dropat   the answer of this number (1 the first the chip sends) is not sent, once
//   repeat   per program block (older protocols only): the chip asks for the block again
//   hang     per received command: the chip stops answering until the session ends
//   refuse   per confirmation the oldest boot loaders ask for: the chip refuses it (answers 0x00
//            instead of 0x50) and leaves its boot loader
//   seed     the generator's seed (default 1)
// Probabilities are numbers from 0 to 1.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sim/Oscillator.h"

namespace vor::sim {

struct FaultSpec {
  double noise = 0;
  double corrupt = 0;
  double drop = 0;
  double repeat = 0;
  double hang = 0;
  double refuse = 0;
  uint64_t seed = 1;
  uint64_t dropAt = 0;  // 0: none

  bool any() const {
    return noise > 0 || corrupt > 0 || drop > 0 || repeat > 0 || hang > 0 || refuse > 0 ||
           dropAt > 0;
  }
  // Empty with a message in error when the text does not follow the syntax above.
  static std::optional<FaultSpec> parse(std::string_view text, std::string* error = nullptr);
  std::string toString() const;
};

class FaultInjector {
 public:
  explicit FaultInjector(const FaultSpec& spec = {}) : spec_(spec), rng_(spec.seed) {}
  const FaultSpec& spec() const { return spec_; }

  bool noise() { return rng_.chance(spec_.noise); }
  bool corrupt() { return rng_.chance(spec_.corrupt); }
  // Asked once per answer.
  bool drop() {
    ++answers_;
    return (spec_.dropAt != 0 && answers_ == spec_.dropAt) || rng_.chance(spec_.drop);
  }
  bool repeat() { return rng_.chance(spec_.repeat); }
  bool hang() { return rng_.chance(spec_.hang); }
  // Drawn only when asked for, so that the other faults keep their sequence.
  bool refuse() { return spec_.refuse > 0 && rng_.chance(spec_.refuse); }
  uint64_t draw() { return rng_.next(); }

 private:
  FaultSpec spec_;
  SplitMix rng_;
  uint64_t answers_ = 0;
};

}  // namespace vor::sim
