#pragma once
// How a whole download run ended, as the window's result banner and status bar show it: the
// last session's report, the run's result and, in repeat mode, how many chips passed. Plain
// data and words, no widgets, so the download thread can build it and tests can read it.
#include "engine/RepeatLoop.h"
#include "engine/SessionReport.h"
#include "engine/StepResult.h"
#include "support/MessagePair.h"

namespace vor {

struct RunSummary {
  StepResult result = StepResult::Success;
  SessionReport report;
  int successes = 0;
  // A repeat run stopped during the countdown: every chip before it was complete.
  bool stoppedBetweenChips = false;
};

// The run's summary from the loop's outcome and the last session's report. A report that names
// no cause for a session that did not succeed gets the cause its result code stands for, so
// the banner never shows a failure as complete.
RunSummary summarizeRun(const LoopOutcome& outcome, const SessionReport& last);

enum class ResultTone { Success, Stopped, Failure };

ResultTone toneOf(const RunSummary& run);
// The banner's line: "Complete", or the failure line with what to try next.
OwnedMessage bannerText(const RunSummary& run);
// The status bar's short form: "Complete", "Stopped", or the stage and the cause.
OwnedMessage shortResultText(const RunSummary& run);

}  // namespace vor
