#include "engine/RepeatLoop.h"

namespace vor {

namespace {
constexpr MessagePair kRepeatAfter{"\r\nRepeat after %d secs .", "\r\n%d秒钟后开始重复下载 ."};
constexpr MessagePair kDot{".", "."};
constexpr uint32_t kCountdownStepMs = 100;
constexpr int kStepsPerDot = 5;
}  // namespace

bool repeatCountdown(DownloadSession& session, TraceLog& log, Clock& clock, int delayChoice) {
  RunFlag& running = session.runFlag();
  running.start();
  int seconds = delayChoice + 1;
  log.logf(kRepeatAfter, seconds);
  for (int step = 1; step <= seconds * 10 && running.running(); ++step) {
    clock.sleepMs(kCountdownStepMs);
    if (step % kStepsPerDot == 0) log.log(kDot);
  }
  return running.running();
}

LoopOutcome runDownloadLoop(DownloadSession& session, TraceLog& log, Clock& clock, bool repeat,
                            int delayChoice, const std::function<void()>& onSuccess,
                            const std::function<bool()>& beforeNext) {
  LoopOutcome out;
  for (;;) {
    out.last = session.run();
    if (out.last != StepResult::Success) return out;
    if (session.target().trimFailed()) {
      out.trimFailed = true;
      return out;
    }
    ++out.successes;
    if (onSuccess) onSuccess();
    if (!repeat) return out;
    if (!repeatCountdown(session, log, clock, delayChoice) || (beforeNext && !beforeNext())) {
      out.stoppedInCountdown = true;
      out.last = StepResult::Terminated;
      return out;
    }
  }
}

}  // namespace vor
