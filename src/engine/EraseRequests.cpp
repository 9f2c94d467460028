/*
 * Builds the requests that ask a boot loader for an erase, one builder per command format. The
 * three classic builders depend only on the sizes passed in, while currentErase() may first run a
 * password check over the link and change the guard bytes kept in the session's target. The erase
 * is not sent here: its bytes and timeout go back to the caller.
 */
#include "engine/EraseRequests.h"

#include "engine/Generation.h"
#include "engine/SessionContext.h"
#include "engine/Wait.h"

namespace vor {

namespace {

constexpr uint8_t kEraseClassic = 0x84;
constexpr uint8_t kEraseNew = 0x03;
constexpr uint8_t kPasswordCheck = 0x05;
constexpr uint8_t kPasswordWrong = 0x0E;
constexpr uint8_t kPasswordLocked = 0x0F;

void push24(std::vector<uint8_t>& v, uint32_t x) {
  v.insert(v.end(),
           {static_cast<uint8_t>(x >> 16), static_cast<uint8_t>(x >> 8), static_cast<uint8_t>(x)});
}

// Appends falling values from 0x80: a count of 34 ends at 0x5F, one of 115 at 0x0E.
void pushCountdown(std::vector<uint8_t>& v, int count) {
  for (int i = 0; i < count; ++i) v.push_back(static_cast<uint8_t>(0x80 - i));
}

// Any answer but 0x05 ends as WrongAnswer; only the wrong-password and locked codes also log and
// set a cause. A failed wait is returned unchanged.
StepResult checkPassword(SessionContext& ctx, const std::vector<uint8_t>& request) {
  constexpr size_t kPasswordAt = 5;  // after the command, two zero bytes and the guards
  sendSecretFrame(ctx.link, request, kPasswordAt);
  StepResult r = awaitFrame(ctx.link, ctx.rx, kPasswordTimeoutMs);
  if (r != StepResult::Success) return r;
  uint8_t code = ctx.rx.answerCode();
  if (code == kPasswordCheck) return StepResult::Success;
  if (code == kPasswordWrong) {
    ctx.log.log(kPasswordError);
    ctx.cause = FailureCause::WrongPassword;
  }
  if (code == kPasswordLocked) {
    ctx.log.log(kLocked);
    ctx.cause = FailureCause::ChipLocked;
  }
  return StepResult::WrongAnswer;
}

}  // namespace

EraseRequest firstGenErase(uint32_t length) {
  EraseRequest out;
  // Rounds up, so 513 bytes give 2 sectors; the single byte can count up to 255.
  out.bytes = {kEraseClassic, static_cast<uint8_t>((length + 511) / 512)};
  out.bytes.insert(out.bytes.end(), 6, 0x33);
  out.timeoutMs = kEraseTimeoutFirstGenMs;
  return out;
}

EraseRequest secondGenErase(uint32_t length, uint32_t codeSize) {
  EraseRequest out;
  // Rounding to 512 bytes comes before doubling, so the count is even: 513 bytes give 4 pages, not
  // 3.
  uint32_t pages = 2 * ((length + 511) / 512);
  out.bytes = {kEraseClassic, 0x00, static_cast<uint8_t>(pages >> 8), static_cast<uint8_t>(pages),
               0x00};
  push24(out.bytes, codeSize);
  out.bytes.insert(out.bytes.end(), 11, 0x00);
  pushCountdown(out.bytes, 115);
  return out;
}

EraseRequest earlyTrimErase(uint32_t length, uint32_t codeSize) {
  EraseRequest out;
  out.bytes = {kEraseClassic, 0xFF};
  // The length goes out in bytes here, high byte first, without rounding.
  push24(out.bytes, length);
  push24(out.bytes, codeSize);
  out.bytes.insert(out.bytes.end(), 11, 0x00);
  pushCountdown(out.bytes, 34);
  return out;
}

StepResult currentErase(SessionContext& ctx, uint32_t eepromSectors, EraseRequest& out) {
  auto& link = ctx.link;
  auto& t = ctx.target;
  const ModelRecord& m = ctx.model();
  const bool variant4 = m.protocolVariant() == 4;
  if (t.firmwareVersion < kFirmware72) {
    if (!variant4) {
      StepResult r = checkPassword(ctx, {kPasswordCheck});
      if (r != StepResult::Success) return r;
      link.pauseMs(10);
    }
    out.bytes = {kEraseNew, static_cast<uint8_t>(eepromSectors)};
    return StepResult::Success;
  }
  // Must precede both frames below, so that the check and the erase carry the same guards.
  if (m.traits().secondGuardPair) {
    t.guard1 = kGuardSecond1;
    t.guard2 = kGuardSecond2;
  }
  if (!variant4) {
    std::vector<uint8_t> check = {kPasswordCheck, 0x00, 0x00, t.guard1, t.guard2};
    check.insert(check.end(), ctx.settings.downloadPassword.begin(),
                 ctx.settings.downloadPassword.end());
    StepResult r = checkPassword(ctx, check);
    if (r != StepResult::Success) return r;
    link.pauseMs(10);
  }
  out.bytes = {kEraseNew, static_cast<uint8_t>(eepromSectors), 0x00, t.guard1, t.guard2};
  return StepResult::Success;
}

}  // namespace vor
