#pragma once
// Time for the engine: a millisecond tick counter and a sleep. The real clock uses the monotonic
// system clock; tests and the in-process simulator use VirtualClock, where sleeping only moves
// the counter, so a minute of protocol time runs in microseconds.
#include <atomic>
#include <cstdint>

namespace vor {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start; wraps like a 32-bit tick counter.
  virtual uint32_t nowMs() = 0;
  virtual void sleepMs(uint32_t ms) = 0;
};

class SystemClock final : public Clock {
 public:
  uint32_t nowMs() override;
  void sleepMs(uint32_t ms) override;
  static SystemClock& instance();
};

class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(uint32_t startMs = 0) : now_(startMs) {}
  uint32_t nowMs() override { return now_.load(); }
  void sleepMs(uint32_t ms) override { now_ += ms; }
  void advance(uint32_t ms) { now_ += ms; }

 private:
  std::atomic<uint32_t> now_;
};

// Each thread on a virtual time of its own (a simulated port each, for tests and benchmarks),
// taken up with use(); before that, an idle time that never moves.
class PerThreadClock final : public Clock {
 public:
  uint32_t nowMs() override { return current().nowMs(); }
  void sleepMs(uint32_t ms) override { current().sleepMs(ms); }
  static void use(VirtualClock& clock) { mine_ = &clock; }

 private:
  VirtualClock& current() { return mine_ ? *mine_ : idle_; }
  static inline thread_local VirtualClock* mine_ = nullptr;
  VirtualClock idle_;
};

}  // namespace vor
