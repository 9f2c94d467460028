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
  // The last session wrote the code but left the oscillator off by more than the tolerance.
  bool trimFailed = false;
};

// The countdown between two chips: "Repeat after n secs ." with a dot every half second, n the
// delay list's position + 1. False when the user stopped during it.
bool repeatCountdown(DownloadSession& session, TraceLog& log, Clock& clock, int delayChoice);

// delayChoice is the repeat delay list's position n: the countdown lasts n + 1 seconds.
// onSuccess runs after each successful session (counters, serial numbers). A session whose trim
// failed is no success: it is not counted and ends a repeat run, so the line stops at that chip.
// beforeNext runs after each countdown, before the next session (a fresh settings snapshot);
// false ends the run as stopped.
LoopOutcome runDownloadLoop(DownloadSession& session, TraceLog& log, Clock& clock, bool repeat,
                            int delayChoice, const std::function<void()>& onSuccess,
                            const std::function<bool()>& beforeNext = {});

}  // namespace vor
