#pragma once
// The download loop around sessions: one session, or in repeat mode session after session with
// a countdown between them, until one fails or the user stops.
#include <functional>

#include "engine/DownloadSession.h"
#include "engine/TraceLog.h"

namespace vor {

struct LoopOutcome {
  StepResult last = StepResult::Success;
  int successes = 0;
  bool stoppedInCountdown = false;
};

// delayChoice is the repeat delay list's position n: the countdown lasts n + 1 seconds.
// onSuccess runs after each successful session (counters, serial numbers).
LoopOutcome runDownloadLoop(DownloadSession& session, TraceLog& log, Clock& clock, bool repeat,
                            int delayChoice, const std::function<void()>& onSuccess);

}  // namespace vor
