#pragma once
// The session's running flag: set when a session starts, cleared by Stop (from the window's
// thread or a signal handler) and polled by every wait of the engine.
#include <atomic>

namespace vor {

class RunFlag {
 public:
  void start() { running_.store(true); }
  void stop() { running_.store(false); }
  bool running() const { return running_.load(); }

 private:
  std::atomic<bool> running_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "Stop must be safe from a signal handler");
};

}  // namespace vor
