#pragma once
// The session's running flag: set when a session starts, cleared when it ends or by Stop (from
// the window's thread or a signal handler), polled by every wait of the engine. A Stop is also
// remembered, so one pressed between two sessions of a repeat run, or before the first session
// has set its flag, is not lost.
#include <atomic>

namespace vor {

class RunFlag {
 public:
  // Sets the flag unless Stop was pressed already.
  void start() { running_.store(!stopRequested_.load()); }
  // The user's Stop.
  void stop() {
    stopRequested_.store(true);
    running_.store(false);
  }
  // The end of a session; a later start() sets the flag again.
  void end() { running_.store(false); }
  bool running() const { return running_.load(); }
  bool stopRequested() const { return stopRequested_.load(); }

 private:
  std::atomic<bool> running_{false};
  std::atomic<bool> stopRequested_{false};
  static_assert(std::atomic<bool>::is_always_lock_free, "Stop must be safe from a signal handler");
};

}  // namespace vor
