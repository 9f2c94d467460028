#pragma once
// Writing the hardware options (with the trimmed oscillator values and a new download
// password), and the user's encryption key before the code.
#include "engine/SessionContext.h"
#include "engine/StepResult.h"
#include "options/OptionWrite.h"
#include "support/MessagePair.h"

namespace vor {

constexpr int32_t kOptionAnswerTimeoutMs = 2000;
constexpr int32_t kKeyAnswerTimeoutMs = 2000;
constexpr size_t kUserKeyBlock = 64;
// A chip that keeps asking for the options again is given up on after this many requests.
constexpr int kMaxOptionRequests = 16;

inline constexpr MessagePair kProgrammingOptions{"Programming OPTIONS ... ",
                                                 "正在设置硬件选项 ... "};
// The key's first block goes with bit 5 of the command set, the following ones without.
constexpr uint8_t kUserKeyFirstCommand = 0x26;
constexpr uint8_t nextUserKeyCommand(uint8_t command) {
  return static_cast<uint8_t>(command & ~0x20);
}

// What an option write carries besides the record: guards, clocks, trim, the next password.
OptionWriteParams optionWriteParams(const SessionContext& ctx);
StepResult writeOptions(SessionContext& ctx);
StepResult writeUserKey(SessionContext& ctx);

}  // namespace vor
