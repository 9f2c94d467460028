/*
 * Turns the end of a run into plain data, then into a tone and words. summarizeRun() settles the
 * cause first; the other functions read only the finished summary, so colour and text rest on the
 * same facts.
 */
#include "app/RunSummary.h"

#include <string>

namespace vor {

namespace {

constexpr MessagePair kComplete{"Complete", "完成"};
constexpr MessagePair kCompletePowerCycle{
    "Complete: power-cycle the chip now, its new clock source applies after power-off",
    "完成: 请现在给芯片重新上电, 新的时钟源在断电后才生效"};
constexpr MessagePair kStopped{"Stopped", "已停止"};

}  // namespace

RunSummary summarizeRun(const LoopOutcome& outcome, const SessionReport& last) {
  RunSummary run;
  run.result = outcome.last;
  run.report = last;
  run.successes = outcome.successes;
  run.stoppedBetweenChips = outcome.stoppedInCountdown;
  const bool sessionPassed =
      outcome.last == StepResult::Success || outcome.last == StepResult::CheckOnlyDone;
  // Only a report that claims success is corrected; one that already failed keeps its own cause
  // and stage. A passed session with trimFailed set becomes a trimming failure.
  if (run.report.succeeded() && !run.stoppedBetweenChips) {
    if (!sessionPassed) {
      run.report.cause = causeOfResult(outcome.last);
    } else if (outcome.trimFailed) {
      run.report.cause = FailureCause::TrimOutOfTolerance;
      run.report.stage = SessionStage::Trimming;
    }
  }
  return run;
}

ResultTone toneOf(const RunSummary& run) {
  // Both kinds of stop count: between two chips, and in the middle of a session.
  if (run.stoppedBetweenChips || run.report.cause == FailureCause::Stopped) {
    return ResultTone::Stopped;
  }
  return run.report.succeeded() ? ResultTone::Success : ResultTone::Failure;
}

OwnedMessage bannerText(const RunSummary& run) {
  if (run.stoppedBetweenChips) {
    const std::string n = std::to_string(run.successes);
    return {"Stopped between two chips; " + n + " complete in this run",
            "已在两片芯片之间停止; 本次共完成 " + n + " 片"};
  }
  if (run.report.succeeded()) {
    return owned(run.report.powerCycleNeeded ? kCompletePowerCycle : kComplete);
  }
  // A stop in mid-session comes here too: its tone is Stopped, but its words come from the report.
  return failureLine(run.report, /*cliHints=*/false);
}

OwnedMessage shortResultText(const RunSummary& run) {
  switch (toneOf(run)) {
    case ResultTone::Success:
      return owned(kComplete);
    case ResultTone::Stopped:
      return owned(kStopped);
    case ResultTone::Failure:
      break;
  }
  return failureText(run.report);
}

}  // namespace vor
