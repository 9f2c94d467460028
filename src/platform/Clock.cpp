/*
 * Reads the monotonic clock in milliseconds and puts the calling thread to sleep.
 */
#include "platform/Clock.h"

#include <chrono>
#include <thread>

namespace vor {

uint32_t SystemClock::nowMs() {
  auto since = std::chrono::steady_clock::now().time_since_epoch();
  // The cast keeps the low 32 bits, so the value wraps about every 49.7 days.
  return static_cast<uint32_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
}

void SystemClock::sleepMs(uint32_t ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

SystemClock& SystemClock::instance() {
  static SystemClock clock;
  return clock;
}

}  // namespace vor
