/*
 * Sends the chip's hardware options and, as a separate step, the user's encryption key. The option
 * step builds its payload from the session's record and the target data, sends the new password
 * before or after it as the firmware version demands, and checks the answer by protocol variant.
 * Both steps take the guard bytes from the target, where the erase step may replace them, so
 * frames built after an erase carry the values it chose.
 */
#include "engine/OptionSteps.h"

#include "engine/Generation.h"
#include "engine/StepTimer.h"
#include "engine/Wait.h"
#include "options/OptionWrite.h"

namespace vor {

namespace {

constexpr MessagePair kKeyNotSupported{"Not supported user key for current MCU\r\n ",
                                       "此型号的MCU不支持用户密钥\r\n"};

// Serves both as the command of the password frame and as the code expected in its answer.
constexpr uint8_t kNewPassword = 0x07;
constexpr uint8_t kOptionCommand = 0x04;
constexpr uint8_t kVariant0Finish = 0x50;
constexpr uint8_t kVariant0FinishAnswer = 0x10;
constexpr size_t kNewPasswordAt = 5;  // after the command, two zero bytes and the guards

FirmwareVersion firmwareOf(const TargetInfo& t) {
  return {t.firmwareVersion, t.firmwareLetter, t.firmwareThird};
}

}  // namespace

OptionWriteParams optionWriteParams(const SessionContext& ctx) {
  const auto& t = ctx.target;
  OptionWriteParams params;
  params.h1 = t.guard1;
  params.h2 = t.guard2;
  params.clockHz = t.clockHz;
  params.adjustedHz = t.adjustedFrequencyHz;
  params.trim = t.trim;
  params.nextPasswordLength = ctx.settings.newPassword.size();
  params.emulatorChip = ctx.settings.operation == Operation::ProgramEmulatorChip;
  return params;
}

StepResult writeOptions(SessionContext& ctx) {
  auto& link = ctx.link;
  auto& t = ctx.target;
  link.pauseMs(10);
  StepTimer timer(link.clock());
  ctx.log.log(kProgrammingOptions);

  OptionModel model = optionModelOf(ctx.model());
  FirmwareVersion fw = firmwareOf(t);
  const OptionWriteParams params = optionWriteParams(ctx);

  // The header is five bytes long, and kNewPasswordAt tells sendSecretFrame where the password
  // starts, so the two must change together.
  std::vector<uint8_t> password = {kNewPassword, 0x00, 0x00, t.guard1, t.guard2};
  password.insert(password.end(), ctx.settings.newPassword.begin(), ctx.settings.newPassword.end());
  int variant = t.protocolVariant;
  for (int attempt = 0;; ++attempt) {
    // Attempts 0 to 15 each send a request; a chip that still asks for a repeat after the
    // sixteenth ends the step here.
    if (attempt >= kMaxOptionRequests) return StepResult::WrongAnswer;
    // The builder works on a copy, and the session's record is replaced only once there is a
    // payload. A repeated request starts from the record the previous pass stored.
    HardwareOptions record = ctx.options;
    auto payload = buildOptionWrite(model, fw, record, params);
    if (!payload) return StepResult::Success;  // this chip takes no options
    ctx.options = record;
    auto form = writeFormOf(*layoutOf(model), fw);
    bool block = form == OptionWriteForm::Block64 || form == OptionWriteForm::Block40;
    // Points to the frame sent last, whose answer is awaited below; above variant 2 its command
    // decides which answer code is expected.
    const std::vector<uint8_t>* last = &*payload;
    if (block && fw.isNew()) {
      // These versions take the password frame first, and it goes out even when the new password
      // is empty. In the other order it is sent only when there is a password.
      bool passwordFirst = (fw.version == 0x72 || fw.version == 0x73) && fw.third < 2;
      if (passwordFirst) {
        sendSecretFrame(link, password, kNewPasswordAt);
        StepResult r = awaitAnswer(ctx.link, ctx.rx, kOptionAnswerTimeoutMs, kNewPassword);
        if (r != StepResult::Success) return r;
        link.pauseMs(10);
        sendFrame(link, *payload);
      } else {
        sendFrame(link, *payload);
        if (!ctx.settings.newPassword.empty()) {
          // The answer to the options has to be consumed here, since the wait after the branches
          // then belongs to the password frame.
          StepResult r = awaitAnswer(ctx.link, ctx.rx, kOptionAnswerTimeoutMs, kOptionCommand);
          if (r != StepResult::Success) return r;
          link.pauseMs(10);
          sendSecretFrame(link, password, kNewPasswordAt);
          last = &password;
        }
      }
    } else {
      sendFrame(link, *payload);
    }
    ctx.optionsSent = *payload;
    StepResult r = awaitFrame(link, ctx.rx, kOptionAnswerTimeoutMs);
    if (r != StepResult::Success) return r;
    auto answer = ctx.answer();
    ctx.optionsReply.assign(answer.begin(), answer.end());
    uint8_t code = ctx.rx.answerCode();
    if (variant == 0) {
      if (code == 0x81) continue;  // the chip asks for the whole request again
      if (code != 0x80 && code != 0x8D) return StepResult::WrongAnswer;
    } else if (variant <= 2) {
      // Variants 1 and 2 answer with one fixed code; later variants echo the low nibble of the
      // command (0x07 gives 7) and add an acknowledgement byte.
      if (code != 0x50) return StepResult::WrongAnswer;
    } else if (code != lowNibble((*last)[0]) || answer.size() < 2 || answer[1] != kAck) {
      return StepResult::WrongAnswer;
    }
    break;
  }
  // Variant 0 needs a closing command after the options are accepted, and the step succeeds only
  // when that is answered too.
  if (variant == 0) {
    link.pauseMs(10);
    sendFrame(link, {kVariant0Finish});
    StepResult r = awaitAnswer(ctx.link, ctx.rx, kOptionAnswerTimeoutMs, kVariant0FinishAnswer);
    if (r != StepResult::Success) return r;
  }
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

StepResult writeUserKey(SessionContext& ctx) {
  auto& t = ctx.target;
  if (t.protocolVariant <= 2) {
    ctx.log.log(kKeyNotSupported);
    return StepResult::Success;
  }
  ctx.link.pauseMs(10);
  ProgressSink& progress = ctx.log.progress();
  progress.setPosition(0);
  uint8_t command = kUserKeyFirstCommand;
  const auto& key = ctx.settings.userKey;
  // Each pass copies a full block, so the key's length has to be a multiple of 64. The offset
  // travels in one byte.
  for (size_t offset = 0; offset < key.size(); offset += kUserKeyBlock) {
    std::vector<uint8_t> payload = {command, 0x00, static_cast<uint8_t>(offset)};
    if (t.firmwareVersion >= kFirmware72) payload.insert(payload.end(), {t.guard1, t.guard2});
    const size_t keyAt = payload.size();
    payload.insert(payload.end(), key.begin() + static_cast<std::ptrdiff_t>(offset),
                   key.begin() + static_cast<std::ptrdiff_t>(offset + kUserKeyBlock));
    sendSecretFrame(ctx.link, payload, keyAt);
    StepResult r =
        awaitAnswer(ctx.link, ctx.rx, kKeyAnswerTimeoutMs, lowNibble(command), Ack::Required);
    if (r != StepResult::Success) return r;
    // Reports the start of the acknowledged block: a 128-byte key shows 0, then 50.
    progress.setPosition(static_cast<int>(offset * 100 / key.size()));
    command = nextUserKeyCommand(command);
  }
  progress.setPosition(0);
  return StepResult::Success;
}

}  // namespace vor
