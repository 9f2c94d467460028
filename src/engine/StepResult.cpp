/*
 * Gives each step result a short English phrase. The strings are literals, so callers needn't free
 * or copy them, and a value outside the enumerators, such as 9, yields "unknown" instead of a null
 * pointer.
 */
#include "engine/StepResult.h"

namespace vor {

const char* toString(StepResult r) {
  switch (r) {
    case StepResult::Success:
      return "success";
    case StepResult::WrongAnswer:
      return "wrong answer";
    case StepResult::Timeout:
      return "time-out";
    case StepResult::Terminated:
      return "terminated";
    case StepResult::WrongModel:
      return "wrong model";
    case StepResult::CheckOnlyDone:
      return "check only";
    case StepResult::PortLost:
      return "port lost";
    case StepResult::FailureReported:
      return "failure";
    case StepResult::BoardReplaced:
      return "board firmware replaced";
  }
  return "unknown";
}

}  // namespace vor
