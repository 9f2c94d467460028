#pragma once
// What every front end reports the same way: the exit statuses, the options every run shares,
// the report of a session completed from its result, and the chip's facts as text.
#include <string>

#include "engine/SessionReport.h"
#include "engine/StepResult.h"
#include "engine/TargetInfo.h"
#include "support/MessagePair.h"

namespace vor {
struct DownloadSettings;
}

namespace vor::run {

enum ExitStatus : int {
  kExitSuccess = 0,
  kExitFailed = 1,
  kExitBadInput = 2,
  kExitTerminated = 3,
  kExitWrongModel = 4,
  kExitPortFailed = 5,
};

// The longest handshake wait a session's millisecond counter holds.
constexpr double kMaxTimeoutS = 2147483.0;

// What the command line's global options (and the window's and release program's equivalents)
// set for a run.
struct GlobalOptions {
  std::string lang = "en";
  bool debug = false;
  double timeoutS = 0;  // 0: wait for the chip until stopped
  bool beep = false;
  bool quiet = false;
  bool verbose = false;
  bool json = false;

  Language language() const { return lang == "zh" ? Language::Chinese : Language::English; }
};

// The exit status of a session: the report's cause when it names one, else the result's.
int exitStatusFor(const SessionReport& report, StepResult result, bool portOpenFailed);

// The report of a session whose engine left the cause open, filled in from its result.
SessionReport completedReport(const SessionReport& report, StepResult result, bool portOpenFailed,
                              const DownloadSettings& settings, const TargetInfo& target);

// The boot loader's version as the log shows it: "7.2.5T".
std::string firmwareText(const TargetInfo& target);

// The ID the chip reported, in hexadecimal; empty when it reported none (seven equal bytes).
std::string chipIdText(const TargetInfo& target);

}  // namespace vor::run
