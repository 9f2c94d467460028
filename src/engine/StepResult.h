#pragma once
// The one result code every engine step returns. The values are fixed: the window, the CLI's
// exit status and the logs all rely on them.

namespace vor {

enum class StepResult : int {
  Success = 0,
  WrongAnswer = 1,
  Timeout = 2,
  Terminated = 3,
  WrongModel = 4,
  CheckOnlyDone = 5,
  PortLost = 6,  // the port went away during the session (cable pulled, device gone)
  FailureReported = -1,
  BoardReplaced = -2,
};

constexpr bool succeeded(StepResult r) {
  return r == StepResult::Success;
}
const char* toString(StepResult r);

}  // namespace vor
