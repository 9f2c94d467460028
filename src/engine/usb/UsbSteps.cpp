/*
 * Takes a chip through a download over USB in steps that must run in order: identify, erase,
 * optionally the user key, program, options, end. Identification fills ctx.target, which the erase
 * and option steps read back, and ctx.cause records why a step failed where a plain StepResult
 * would not tell. Most requests go through exchange, which sends, pauses, reads the reply and
 * checks the acknowledgement. The erase request is sent and awaited by hand, because the progress
 * bar runs between the two.
 */
#include "engine/usb/UsbSteps.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/Generation.h"
#include "engine/Handshake.h"
#include "engine/OptionBase.h"
#include "engine/OptionReportStep.h"
#include "engine/OptionSteps.h"
#include "engine/Programming.h"
#include "engine/StepTimer.h"
#include "options/OptionReport.h"
#include "options/OptionWrite.h"

namespace vor {

namespace {

// Where the USB boot loader's status reply keeps what the serial session finds by trimming.
constexpr size_t kAdjustedFrequencyAt = 8;
constexpr size_t kConditionByteAt = 12;
constexpr size_t kTrim2At = 38;
constexpr size_t kTrim3At = 39;
constexpr uint8_t kWholeFlashErase = 0x02;  // condition byte: erase the whole flash span

constexpr uint8_t kAnswerPasswordError = 0x0E;
constexpr uint8_t kAnswerLocked = 0x0F;

// These waits go through pauseMs, so Stop cuts them short; only kAfterEndMs is slept in full.
constexpr uint32_t kAfterPrepareMs = 10;
constexpr uint32_t kAfterPasswordMs = 50;
constexpr uint32_t kBeforeEraseMs = 10;
constexpr uint32_t kAfterEraseRequestMs = 200;
constexpr uint32_t kAfterKeyBlockMs = 50;
constexpr uint32_t kAfterBlockMs = 35;
constexpr uint32_t kStepGapMs = 10;
constexpr uint32_t kAfterOptionsMs = 50;
constexpr uint32_t kAfterOptionsFirstMs = 100;
constexpr uint32_t kAfterNewPasswordMs = 100;
constexpr uint32_t kAfterEndMs = 50;

// The erase and programming steps share this one plan, so the sector count and the image are
// worked out from the same choices.
constexpr ImagePlan kUsbPlan{false, true};

// A request whose payload may be empty still carries one byte (the loaders read a text there,
// so a lone zero is no password).
std::vector<uint8_t> atLeastOneByte(const std::string& text) {
  if (text.empty()) return {0x00};
  return std::vector<uint8_t>(text.begin(), text.end());
}

StepResult stopped(UsbLink& usb) {
  return usb.running() ? StepResult::Success : StepResult::Terminated;
}

// Sends, waits, reads the reply. With ackRequired, payload byte 1 must be the acknowledgement.
StepResult exchange(SessionContext& ctx, UsbLink& usb, uint8_t request,
                    std::span<const uint8_t> payload, uint16_t index, uint32_t waitMs,
                    bool ackRequired, bool secret = false,
                    uint32_t replyTimeoutMs = kUsbReplyTimeoutMs) {
  // Each stage runs only if the one before succeeded, so the first failure is the one returned.
  StepResult r = usb.send(request, payload, index, kUsbGuard, secret);
  if (r == StepResult::Success && !usb.pauseMs(waitMs)) r = StepResult::Terminated;
  if (r == StepResult::Success) r = usb.readReply(replyTimeoutMs);
  if (r == StepResult::Success && ackRequired) {
    const UsbReply& reply = usb.reply();
    // The length is tested first because bytes also holds what followed the payload: with a length
    // of 1, bytes[1] is the check byte, which could happen to equal kAck.
    if (reply.length < 2 || reply.bytes[1] != kAck) r = StepResult::WrongAnswer;
  }
  if (usb.gone()) ctx.cause = FailureCause::PortLost;
  return r;
}

}  // namespace

// Sends no request: the first valid reply is taken as the status. All 128 reply bytes are copied,
// so t.status must be at least that large, and statusLength tells how many are payload.
StepResult usbIdentify(SessionContext& ctx, UsbLink& usb) {
  ctx.stage = SessionStage::Handshake;
  ctx.log.log(kCheckingTarget);
  StepResult r = usb.readReply(kUsbStatusTimeoutMs);
  if (r != StepResult::Success) return r;
  auto& t = ctx.target;
  const UsbReply& reply = usb.reply();
  t.status.fill(0);
  std::copy(reply.bytes.begin(), reply.bytes.end(), t.status.begin());
  t.statusLength = reply.length;
  t.statusPayloadSize = reply.length;
  t.needsConfirmation = false;

  ctx.stage = SessionStage::Identification;
  if ((r = identify(ctx)) != StepResult::Success) return r;
  resolveOptions(ctx);
  t.trim[2] = t.statusByte(kTrim2At);
  t.trim[3] = t.statusByte(kTrim3At);
  // The frequency is two 16-bit words, high word first: 0x00A8 and 0xC000 give 0x00A8C000, or
  // 11059200 Hz. The cast makes the shift an unsigned 32-bit one.
  t.adjustedFrequencyHz = static_cast<uint32_t>(t.statusWord(kAdjustedFrequencyAt)) << 16 |
                          t.statusWord(kAdjustedFrequencyAt + 2);
  return StepResult::Success;
}

// Counts 25 units per 512-byte page, with an EEPROM sector counted as one page. A codeSize of
// 32768 is 64 pages; with 2 sectors that makes 66 pages and 1650 units. When the condition byte
// asks for the whole flash, flashSpan already covers everything and the sectors are not added.
int usbEraseProgressUnits(const SessionContext& ctx, uint32_t eepromSectors) {
  const ModelRecord& m = ctx.model();
  const bool wholeFlash = (ctx.target.statusByte(kConditionByteAt) & kWholeFlashErase) != 0;
  const uint32_t pages = wholeFlash ? m.flashSpan / 512 : eepromSectors + m.codeSize / 512;
  return static_cast<int>(25 * pages);
}

StepResult usbErase(SessionContext& ctx, UsbLink& usb) {
  ctx.stage = SessionStage::Erase;
  // What the prepare request's reply says is not looked at; that one came is enough.
  StepResult r = usb.send(usb_request::kPrepare, std::vector<uint8_t>{0x03});
  if (r == StepResult::Success) r = usb.readReply(kUsbReplyTimeoutMs);
  // A refused request or an invalid reply is let through while the device is still there; a
  // time-out or Stop still ends the step.
  if (r == StepResult::WrongAnswer && !usb.gone()) r = StepResult::Success;
  if (r == StepResult::Success && !usb.pauseMs(kAfterPrepareMs)) r = StepResult::Terminated;
  if (r != StepResult::Success) return r;

  StepTimer timer(ctx.link.clock());
  ctx.log.log(kErasing);
  const auto password = atLeastOneByte(ctx.settings.downloadPassword);
  r = exchange(ctx, usb, usb_request::kPassword, password, 0, kAfterPasswordMs, false, true);
  if (r != StepResult::Success) return r;
  // The exchange above asks for no acknowledgement, so these refusals arrive here as successful
  // reads and can be given their own message and cause.
  if (usb.reply().answerCode() == kAnswerPasswordError) {
    ctx.log.log(kPasswordError);
    ctx.cause = FailureCause::WrongPassword;
    return StepResult::WrongAnswer;
  }
  if (usb.reply().answerCode() == kAnswerLocked) {
    ctx.log.log(kLocked);
    ctx.cause = FailureCause::ChipLocked;
    return StepResult::WrongAnswer;
  }

  if (!usb.pauseMs(kBeforeEraseMs)) return StepResult::Terminated;
  const uint32_t sectors = eepromSectorsToErase(ctx, kUsbPlan);
  const std::vector<uint8_t> erase = {static_cast<uint8_t>(sectors)};
  if ((r = usb.send(usb_request::kErase, erase, 0, kUsbGuard)) != StepResult::Success) return r;
  if (!usb.pauseMs(kAfterEraseRequestMs)) return StepResult::Terminated;

  // The chip gives no progress of its own: the bar runs on time, sized by what is erased.
  ProgressSink& progress = ctx.log.progress();
  int units = usbEraseProgressUnits(ctx, sectors);
  progress.setRange(0, units);
  progress.setStep(kUsbEraseTickUnits);
  // A remainder smaller than one tick still takes a full tick. The reply is read only after the
  // bar has run out, so its time-out starts then.
  while (units > 0) {
    if (!usb.pauseMs(kUsbEraseTickMs)) return StepResult::Terminated;
    progress.step();
    units -= kUsbEraseTickUnits;
  }
  if ((r = usb.readReply(kUsbEraseReplyTimeoutMs)) != StepResult::Success) {
    if (usb.gone()) ctx.cause = FailureCause::PortLost;
    return r;
  }
  const UsbReply& reply = usb.reply();
  // Byte 0 is the answer code, so the chip id starts at byte 1.
  std::copy_n(reply.bytes.begin() + 1, ctx.target.chipId.size(), ctx.target.chipId.begin());
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

StepResult usbWriteUserKey(SessionContext& ctx, UsbLink& usb) {
  ctx.stage = SessionStage::Options;
  const auto& key = ctx.settings.userKey;
  uint8_t command = kUserKeyFirstCommand;
  // The condition keeps each block inside the key. The block's offset travels in the index field,
  // and the command changes from block to block through nextUserKeyCommand.
  for (size_t offset = 0; offset + kUserKeyBlock <= key.size(); offset += kUserKeyBlock) {
    std::span<const uint8_t> block(key.data() + offset, kUserKeyBlock);
    StepResult r = exchange(ctx, usb, command, block, static_cast<uint16_t>(offset),
                            kAfterKeyBlockMs, true, true);
    if (r != StepResult::Success) return r;
    command = nextUserKeyCommand(command);
  }
  return StepResult::Success;
}

StepResult usbProgram(SessionContext& ctx, UsbLink& usb) {
  ctx.stage = SessionStage::Programming;
  const ProgramImage image = buildImage(ctx, kUsbPlan);
  if (!usb.pauseMs(kStepGapMs)) return StepResult::Terminated;
  StepTimer timer(ctx.link.clock());
  ctx.log.log(kProgramming);
  ProgressSink& progress = ctx.log.progress();
  progress.setRange(0, 100);
  progress.setPosition(0);

  uint8_t command =
      ctx.settings.encryptedCode ? usb_request::kProgramEncryptedFirst : usb_request::kProgramFirst;
  for (uint32_t address = 0; address < image.length; address += kUsbProgramBlock) {
    if (StepResult s = stopped(usb); s != StepResult::Success) return s;
    // The last block may be shorter: n is whatever remains of the image.
    const size_t n = std::min<size_t>(kUsbProgramBlock, image.length - address);
    std::span<const uint8_t> block(image.buffer.data() + address, n);
    StepResult r =
        exchange(ctx, usb, command, block, static_cast<uint16_t>(address), kAfterBlockMs, true);
    // Set before the result is checked, because a block whose exchange failed may already have
    // reached the chip.
    ctx.blocksSent = true;
    if (r != StepResult::Success) return r;
    // Widened to 64 bits so that the product cannot overflow. The position is that of the block's
    // start: address 1024 of 4096 shows 25.
    progress.setPosition(static_cast<int>(uint64_t{address} * 100 / image.length));
    // The first block's command has its own form; clearing bit 0x20 gives the one for the blocks
    // that follow. Clearing it again on later rounds changes nothing.
    command = static_cast<uint8_t>(command & ~0x20);
  }
  // The values other features place (serial numbers, the reset block) travel as records after
  // the code on the newer loaders; the image left their places blank.
  for (const ExtraRecord& record : image.extras) {
    // Records use the plain follow-on command even when the code itself went out encrypted.
    StepResult r = exchange(ctx, usb, static_cast<uint8_t>(usb_request::kProgramFirst & ~0x20),
                            record.data, record.address, kAfterBlockMs, true);
    ctx.blocksSent = true;
    if (r != StepResult::Success) return r;
  }
  progress.setPosition(0);
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

StepResult usbWriteOptions(SessionContext& ctx, UsbLink& usb) {
  ctx.stage = SessionStage::Options;
  auto& t = ctx.target;
  const OptionModel model = optionModelOf(ctx.model());
  const FirmwareVersion fw{t.firmwareVersion, t.firmwareLetter, t.firmwareThird};
  // Worked on as a copy and stored in ctx.options only once the form is accepted, so the early
  // returns leave the session's options as they were.
  HardwareOptions record = ctx.options;
  // The serial write's payload is the block behind the 0x04 head; the USB request carries the
  // block alone, and the report reads the payload as the serial session keeps it.
  const auto payload = buildOptionWrite(model, fw, record, optionWriteParams(ctx));
  if (!payload) return StepResult::Success;  // this chip takes no options
  const auto form = writeFormOf(*layoutOf(model), fw);
  if (form != OptionWriteForm::Block64 && form != OptionWriteForm::Block40) {
    ctx.cause = FailureCause::Unsupported;
    return StepResult::WrongAnswer;
  }
  ctx.options = record;
  const size_t head = optionCommandHead(fw, t.guard1, t.guard2).size();
  const std::span<const uint8_t> block = std::span<const uint8_t>(*payload).subspan(head);
  const auto newPassword = atLeastOneByte(ctx.settings.newPassword);

  if (!usb.pauseMs(kStepGapMs)) return StepResult::Terminated;
  StepTimer timer(ctx.link.clock());
  ctx.log.log(kProgrammingOptions);
  StepResult r;
  // Version 0x73 with a third part below 2 takes the password before the options, and gets it even
  // when none is set, as a single zero byte. Other firmware takes the options first and a password
  // only if one was entered.
  if (fw.version == 0x73 && fw.third < 2) {
    r = exchange(ctx, usb, usb_request::kNewPassword, newPassword, 0, kAfterNewPasswordMs, true,
                 true);
    if (r != StepResult::Success) return r;
    r = exchange(ctx, usb, usb_request::kOptions, block, 0, kAfterOptionsMs, true);
    if (r != StepResult::Success) return r;
    ctx.optionsReply.assign(usb.reply().payload().begin(), usb.reply().payload().end());
  } else {
    r = exchange(ctx, usb, usb_request::kOptions, block, 0, kAfterOptionsFirstMs, true);
    if (r != StepResult::Success) return r;
    // Saved now because a password exchange would replace the reply held by the link.
    ctx.optionsReply.assign(usb.reply().payload().begin(), usb.reply().payload().end());
    if (!ctx.settings.newPassword.empty()) {
      r = exchange(ctx, usb, usb_request::kNewPassword, newPassword, 0, kAfterNewPasswordMs, true,
                   true);
      if (r != StepResult::Success) return r;
    }
  }
  // Recorded with its head still on, after every request was acknowledged and before the report is
  // made.
  ctx.optionsSent = *payload;
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  ctx.log.log(kUpgradedOptionsHeading);
  reportOptions(ctx, OptionReportSource::Written);
  return StepResult::Success;
}

// Does nothing once the link is closed or the device gone. The send clears the link's answered
// flag, so a caller that needs the last answer must read it beforehand, as runUsb does. Its result
// is dropped, since the session's outcome is already settled.
void usbEndSession(UsbLink& usb, Clock& clock) {
  if (!usb.isOpen() || usb.gone()) return;
  usb.send(usb_request::kEnd, std::vector<uint8_t>{0x00});
  // Also after Stop: the chip needs the moment before it is closed.
  clock.sleepMs(kAfterEndMs);
}

}  // namespace vor
