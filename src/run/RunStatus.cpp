/*
 * Turns a finished session into what front ends report: an exit status, a report with its gaps
 * filled, and the chip's version and ID as text. A cause named in the report outranks the step
 * result; the result and the port flag count only while the cause is None.
 */
#include "run/RunStatus.h"

#include <cstdio>

#include "engine/DownloadSettings.h"
#include "support/Format.h"

namespace vor::run {

int exitStatusFor(const SessionReport& report, StepResult result, bool portOpenFailed) {
  switch (report.cause) {
    case FailureCause::None:
      break;
    case FailureCause::Refused:
      return kExitBadInput;
    case FailureCause::WrongModel:
      return kExitWrongModel;
    case FailureCause::Stopped:
      return kExitTerminated;
    case FailureCause::PortOpen:
      return kExitPortFailed;
    default:
      return kExitFailed;
  }
  switch (result) {
    case StepResult::Success:
    case StepResult::CheckOnlyDone:
      return kExitSuccess;
    case StepResult::Terminated:
      return kExitTerminated;
    case StepResult::WrongModel:
      return kExitWrongModel;
    default:
      return portOpenFailed ? kExitPortFailed : kExitFailed;
  }
}

SessionReport completedReport(const SessionReport& report, StepResult result, bool portOpenFailed,
                              const DownloadSettings& settings, const TargetInfo& target) {
  SessionReport r = report;
  if (r.chosenModel.empty()) r.chosenModel = settings.modelName;
  if (r.detectedModel.empty()) r.detectedModel = target.modelName;
  if (r.cause != FailureCause::None) return r;
  r.result = result;
  // A port that did not open outranks the result, and the stage is set to match.
  if (portOpenFailed) {
    r.cause = FailureCause::PortOpen;
    r.stage = SessionStage::OpenPort;
    return r;
  }
  r.cause = causeOfResult(result);
  // A successful result can still get a cause here; exitStatusFor then gives kExitFailed for the
  // completed report.
  if (result == StepResult::Success && target.trimFailed())
    r.cause = FailureCause::TrimOutOfTolerance;
  return r;
}

std::string firmwareText(const TargetInfo& t) {
  char buf[32];
  // A third part of 0 is left out: "7.2T", not "7.2.0T".
  if (t.firmwareThird != 0)
    std::snprintf(buf, sizeof buf, "%d.%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareThird, t.firmwareLetter);
  else
    std::snprintf(buf, sizeof buf, "%d.%d%c", t.firmwareMajor(), t.firmwareMinor(),
                  t.firmwareLetter);
  return buf;
}

std::string chipIdText(const TargetInfo& t) {
  bool allEqual = true;
  for (uint8_t b : t.chipId) allEqual = allEqual && b == t.chipId[0];
  // Equal bytes throughout, all 00 or all FF for instance, or an unknown model give an empty text.
  if (allEqual || !t.model) return {};
  std::string out;
  for (uint8_t b : t.chipId) out += formatPrintf("%02X", b);
  return out;
}

}  // namespace vor::run
