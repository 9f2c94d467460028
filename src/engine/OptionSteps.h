#pragma once
// Writing the hardware options (with the trimmed oscillator values and a new download
// password), and the user's encryption key before the code.
#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

constexpr int32_t kOptionAnswerTimeoutMs = 2000;
constexpr int32_t kKeyAnswerTimeoutMs = 2000;
constexpr size_t kUserKeyBlock = 64;
// A chip that keeps asking for the options again is given up on after this many requests.
constexpr int kMaxOptionRequests = 16;

StepResult writeOptions(SessionContext& ctx);
StepResult writeUserKey(SessionContext& ctx);

}  // namespace vor
