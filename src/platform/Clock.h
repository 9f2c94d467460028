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

}  // namespace vor
