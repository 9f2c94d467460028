/*
 * Runs one download session from the settings snapshot to the final report. run() first refuses
 * what can be judged without a chip, opens the port and builds the SessionContext; runSteps() then
 * performs handshake, identification and confirmation, and sequence() the clock, baud rate, erase,
 * programming and options. Each step returns a StepResult, and the first one that is not Success
 * ends the chain, except that a check-only result waits for the confirmation. The context carries
 * stage, cause and chip data between steps, and run() turns them into the report afterwards.
 */
#include "engine/DownloadSession.h"

#include "engine/BeforeHandshake.h"

#include <algorithm>
#include <cmath>

#include "engine/BaudSwitch.h"
#include "engine/Generation.h"
#include "engine/GenerationHooks.h"
#include "engine/Handshake.h"
#include "engine/OptionBase.h"
#include "engine/OptionReportStep.h"
#include "engine/OptionSteps.h"
#include "engine/Programming.h"
#include "engine/SessionContext.h"
#include "engine/Trimming.h"
#include "options/OptionModel.h"
#include "options/OptionReport.h"
#include "platform/PortList.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kNoStepsBeforeHandshake{
    "This program cannot talk to the user's firmware before the handshake here: nothing was "
    "written .\r\n",
    "此处无法在握手前与用户程序通讯: 未写入任何内容 .\r\n"};

constexpr MessagePair kOpenPortFailed{"Open port failed !\r\n", "通讯端口打开失败 !\r\n"};
constexpr MessagePair kErrorCaption{"ERROR", "错误"};
constexpr MessagePair kOpenPortBox{"Open COM port fail !\r\nPlease check the specified port .",
                                   "串口打开失败 !\r\n请检查指定串口是否存在或者已被打开 ."};
constexpr MessagePair kNotSupportedVersion{"This version of the chip is not supported now .\r\n",
                                           "\r\n暂不支持烧录此版本单片机\r\n"};
constexpr MessagePair kLineEnd{"\r\n", "\r\n"};
constexpr MessagePair kRepowerForClock{
    "  . Re-power-on to enable the change of the clock source !\r\n\r\n",
    "  . 请重新上电以使时钟源的更改生效 !\r\n\r\n"};
constexpr MessagePair kOperationUnavailable{"This operation is not available in this version .\r\n",
                                            "此版本暂不支持此操作 .\r\n"};

constexpr MessagePair kNoMonitorImage{
    "  There is no emulator monitor image: it is the chip maker's, see the Keil page .\r\n",
    "  没有仿真监控程序: 它是芯片厂家的文件, 请看Keil页面 .\r\n"};

// Board control chips take their (wrapped) firmware with the program command of special images.
constexpr uint8_t kControlChipCommand = 0x42;

constexpr MessagePair kRepowerNow{
    "  Power-cycle the chip now so that its new clock source applies .\r\n",
    "  请现在给芯片重新上电, 使新的时钟源生效 .\r\n"};

constexpr MessagePair kEncryptedNotSupported{
    "  This MCU cannot decrypt code while it is programmed : the encrypted code would be written "
    "as it is . Download the plain code, or use a chip that supports encrypted downloads .\r\n",
    "  此型号的MCU不支持下载时解密 : 加密代码会被原样写入 . 请下载未加密的代码, "
    "或使用支持加密下载的芯片 .\r\n"};
constexpr MessagePair kEncryptedNotSupportedDetail{
    "this MCU does not decrypt code while it is programmed: download the plain code",
    "此型号的MCU不支持下载时解密: 请下载未加密的代码"};

// Takes the end of the encrypted stream as its one argument: an end of 0x1C00 prints as 0x1C00,
// one of 0x200 as 0x0200.
constexpr MessagePair kChipDataEncrypted{
    "the chip data cannot go after the encrypted code: the code reaches past 0x%04X, or the "
    "chip's firmware is older than 7.2; nothing was written",
    "芯片数据无法放在加密代码之后: 代码超过 0x%04X, 或芯片固件低于 7.2; 未写入任何内容"};
constexpr MessagePair kEncryptedPlacement{
    "  Encrypted download refused : the chip decrypts every byte sent with the code, so serial "
    "numbers, the user data and the chip ID / reset code can only be added with firmware 7.2 or "
    "later and after the end of the encrypted code, and EEPROM data not at all . Nothing was "
    "written .\r\n",
    "  拒绝加密下载 : 芯片会解密随代码发送的每个字节, 因此序列号, 用户数据和芯片ID/复位代码只能"
    "在固件 7.2 或更高版本中, 且位于加密代码结束之后才能加入, EEPROM 数据则完全不能加入 . "
    "没有写入任何内容 .\r\n"};
constexpr MessagePair kEncryptedPlacementDetail{
    "encrypted code: serial numbers, user data and the ID / reset code need firmware 7.2 and a "
    "place after the encrypted code; EEPROM data cannot go with it",
    "加密代码: 序列号, 用户数据和ID/复位代码需要固件 7.2 且位于加密代码之后; EEPROM "
    "数据不能随之下载"};

}  // namespace

DownloadSession::DownloadSession(const DownloadSettings& settings, const ModelTable& models,
                                 SessionSinks sinks, Clock& clock, PortOpener openPort)
    : settings_(settings),
      models_(models),
      sinks_(sinks),
      clock_(clock),
      openPort_(std::move(openPort)) {
  if (!sinks_.sound) sinks_.sound = &nullSound_;
  if (!sinks_.notice) sinks_.notice = &nullNotice_;
}

StepResult DownloadSession::run() {
  TraceLog log(sinks_.log, clock_, settings_.language);
  log.setDebugMode(settings_.debugMode);
  log.setKeepLog(settings_.keepLogInDebug);
  log.setProgress(sinks_.progress);
  log.startSession();
  SoundSink& sound = this->sound();

  // The index is tested for a negative value before the cast to size_t, which would otherwise turn
  // -1 into a huge number.
  const ModelRecord* selected =
      settings_.modelIndex >= 0 && static_cast<size_t>(settings_.modelIndex) < models_.size()
          ? &models_.at(static_cast<size_t>(settings_.modelIndex))
          : nullptr;
  if (!selected) return StepResult::FailureReported;

  running_.start();
  // These flags describe one run only. A session object can run again for the next chip, so they
  // and the report start afresh here.
  portOpenFailed_ = false;
  oldChipWarning_ = false;
  clockSourceChange_ = false;
  // The whole flash is the program's on IAP parts, up to the chip ID at the end. The IAP parts
  // that also have an EEPROM keep their EEPROM data, which follows the code area in the image.
  // Only fill bytes may go; data there would be lost, so such an image is refused untouched.
  report_ = {};
  report_.chosenModel = settings_.modelName;
  report_.maxBaud = settings_.maxBaud;
  // Refused before the port is opened, as the chosen model alone decides it. A check-only run
  // writes no code and may go on. The report is filled directly because there is no SessionContext
  // yet for fillReport to read.
  if (settings_.encryptedCode && settings_.operation != Operation::CheckOnly &&
      !decryptsWhileProgramming(*selected)) {
    sound.error();
    log.log(kEncryptedNotSupported);
    report_.result = StepResult::FailureReported;
    report_.cause = FailureCause::Refused;
    report_.detail = std::string(kEncryptedNotSupportedDetail.in(settings_.language));
    return StepResult::FailureReported;
  }
  if (selected->isIap() && selected->eepromSize == 0 &&
      settings_.codeImage.size() > selected->usableCodeSize()) {
    // dataBeyond gives the position of a byte that is not fill, or nothing if only fill lies past
    // the limit. Adding 1 turns the position into a length: a byte at 0x1FFF means that the data
    // reaches 0x2000.
    if (auto at = dataBeyond(settings_.codeImage, selected->usableCodeSize(),
                             settings_.options.codeFillValue())) {
      refuseDataBeyond(log, sound, *at + 1, selected->usableCodeSize());
      return StepResult::FailureReported;
    }
    // Shortens the session's own copy, not the caller's image. Only fill bytes are dropped, since
    // the test above returned otherwise.
    settings_.codeImage.resize(selected->usableCodeSize());
  }
  // A first test with what the settings and the chosen model tell. runSteps() tests again through
  // encryptedPlacementNeedsRecords once the chip has reported its firmware version and the options
  // are resolved.
  if (encryptedDataOverPlacedBytes(settings_, *selected)) {
    sound.error();
    log.log(kEncryptedPlacement);
    report_.result = StepResult::FailureReported;
    report_.cause = FailureCause::Refused;
    report_.detail = std::string(kEncryptedPlacementDetail.in(settings_.language));
    return StepResult::FailureReported;
  }
  // USB branches off only here, so the refusals above hold for both kinds of link. Port names that
  // do not resolve to a USB writer go on to the serial opener.
  if (auto usb = resolvePortArgument(settings_.port); usb && usb->usbLink > 0)
    return runUsb(log, sound, *selected, usb->usbLink);
  std::string error;
  // Set before the attempt, because openFailed() fills in result, cause and detail but leaves the
  // stage alone.
  report_.stage = SessionStage::OpenPort;
  std::unique_ptr<SerialDevice> device = openPort_(settings_.port, error);
  if (!device) return openFailed(log, sound, error, kOpenPortBox);

  // The link takes over the device, so the pointer must not be used after this line.
  SerialLink link(std::move(device), clock_, log, running_);
  link.tuning = {settings_.debug.ispComStopBit, settings_.debug.isp7FSize,
                 settings_.debug.isp485Delay, settings_.debug.ispBaudDelay};
  link.rs485Mode = settings_.rs485Download;
  link.minBaud = settings_.minBaud;
  link.protocolVariant = selected->protocolVariant();
  SessionContext ctx(link, settings_, models_, *selected);
  startContext(ctx, *selected);
  log.clear();

  StepResult result = runSteps(ctx);
  // Only a full success moves the stage to Done; in other cases it stays at the step that ended
  // the session, so it must be settled before fillReport reads the context.
  if (result == StepResult::Success) ctx.stage = SessionStage::Done;
  // The context is local to this call; the copy keeps what identification found available through
  // target() after the run.
  target_ = ctx.target;
  fillReport(ctx, result);
  outcome(ctx, result);
  finish(ctx, result);
  return result;
}

bool DownloadSession::operationAvailable(SessionContext& ctx) {
  Operation op = settings_.operation;
  const bool boardOperation = op == Operation::DownloadIntoBoard || op == Operation::CleanBoard ||
                              op == Operation::ProgramBoardControlChip;
  // Board operations need a bridge. This test is what lets runSteps() and sequence() use board_
  // later without testing it again.
  if (boardOperation && !board_) {
    ctx.log.log(kOperationUnavailable);
    return false;
  }
  if (op == Operation::ProgramEmulatorChip && settings_.specialImage.empty()) {
    ctx.log.log(kNoMonitorImage);
    ctx.cause = FailureCause::Refused;
    return false;
  }
  return true;
}

// Ends a run that never got a link, so it does by itself what the normal path leaves to
// fillReport, outcome and finish: it fills the report, sounds the error and ends the run flag. The
// message box appears even in a silent session, as only the sound is switched by that setting.
StepResult DownloadSession::openFailed(TraceLog& log, SoundSink& sound, const std::string& error,
                                       const MessagePair& box) {
  report_.result = StepResult::FailureReported;
  report_.cause = FailureCause::PortOpen;
  report_.detail = error;
  sound.error();
  log.log(kOpenPortFailed);
  if (!error.empty()) log.log(OwnedMessage{"  " + error + "\r\n", "  " + error + "\r\n"});
  sinks_.notice->notice(NoticeSink::Icon::Warning, kErrorCaption.in(settings_.language),
                        box.in(settings_.language));
  running_.end();
  portOpenFailed_ = true;
  return StepResult::FailureReported;
}

// Seeds the target with the settings' default clock and with the chosen model's protocol variant
// and baud scheme, so the steps before identification have values to work with.
void DownloadSession::startContext(SessionContext& ctx, const ModelRecord& selected) const {
  ctx.waitingHint = sinks_.waitingHint;
  ctx.board = board_;
  ctx.sessionsBefore = sessionsRun_;
  ctx.target.clockHz = settings_.defaultClockHz;
  ctx.target.clockForced = settings_.clockForced;
  ctx.target.protocolVariant = selected.protocolVariant();
  ctx.target.baudScheme = selected.baudScheme();
}

StepResult DownloadSession::stepsBeforeHandshake(SessionContext& ctx) {
  // When an implementation is set it is called even if the settings ask for nothing, so it has to
  // cope with that itself. Without one, a session that asks for such steps is refused rather than
  // run with them left out.
  if (beforeHandshake_) return beforeHandshake_->run(ctx);
  if (!wantsStepsBeforeHandshake(settings_)) return StepResult::Success;
  ctx.log.log(kNoStepsBeforeHandshake);
  ctx.cause = FailureCause::Refused;
  return StepResult::FailureReported;
}

// Sets ctx.stage ahead of each step, so a step that fails can return at once and the stage already
// tells where. The order is fixed: the model and firmware version used for choosing hooks come
// from the status frame.
StepResult DownloadSession::runSteps(SessionContext& ctx) {
  if (!operationAvailable(ctx)) return StepResult::FailureReported;
  if (settings_.operation == Operation::DownloadIntoBoard ||
      settings_.operation == Operation::CleanBoard)
    return board_->runBoardOperation(ctx);  // the board does the rest, off line
  StepResult r = stepsBeforeHandshake(ctx);
  if (r != StepResult::Success) return r;
  ctx.stage = SessionStage::Handshake;
  r = receiveStatus(ctx);
  if (r != StepResult::Success) return r;
  // The status frame names the chip: a chip of another generation than the chosen model is
  // refused by name here, before a confirmation in the wrong frame format could time out.
  ctx.stage = SessionStage::Identification;
  r = identify(ctx);
  // CheckOnlyDone is let through here and kept in r while the confirmation runs; any other result
  // but Success ends the session.
  if (r != StepResult::Success && r != StepResult::CheckOnlyDone) return r;
  // A boot loader that asked for the confirmation is in its session only once it has taken it:
  // a check ends after it too, and a chip that refuses it is not reported as identified.
  ctx.stage = SessionStage::Handshake;
  const StepResult confirmed = confirmReady(ctx);
  if (confirmed != StepResult::Success) return confirmed;
  if (r == StepResult::CheckOnlyDone) {
    // The confirmation moved the stage back to Handshake; a finished check is to be reported under
    // Identification.
    ctx.stage = SessionStage::Identification;
    return r;
  }
  // Must come before both placement checks below, which depend on the options this session will
  // write.
  resolveOptions(ctx);
  if (beforeHandshake_ && (r = beforeHandshake_->checkPlacement(ctx)) != StepResult::Success)
    return r;
  if (encryptedPlacementNeedsRecords(ctx))
    return refuse(ctx, {std::string(kEncryptedPlacement.en), std::string(kEncryptedPlacement.zh)},
                  std::string(kEncryptedPlacementDetail.in(settings_.language)),
                  FailureCause::Refused);

  const FamilyTraits& traits = ctx.model().traits();
  uint8_t version = ctx.target.firmwareVersion;
  // Two separate thresholds: below the first the session only remembers a warning and goes on,
  // below the second it stops. The flag is set first, so a chip under both limits gets it too.
  if (version < traits.oldChipWarningBelow) oldChipWarning_ = true;
  if (version < traits.firstSupportedFirmware) {
    ctx.log.log(kNotSupportedVersion);
    ctx.cause = FailureCause::Unsupported;
    return StepResult::WrongAnswer;
  }
  const SequenceHooks& hooks = hooksOf(traits.generation).sequence(version);
  // Only the current boot loaders take a monitor image (command 0x42).
  if (!hooks.takesWrappedImages() && settings_.operation == Operation::ProgramEmulatorChip) {
    ctx.log.log(kOperationUnavailable);
    ctx.cause = FailureCause::Unsupported;
    return StepResult::FailureReported;
  }
  return sequence(ctx, hooks);
}

// Everything that can refuse the chip without loss comes before the erase: the flash limit, the
// clock, the baud rate, the serial numbers and the chip data. A new check that may refuse belongs
// there as well, because after the erase the old program is gone.
StepResult DownloadSession::sequence(SessionContext& ctx, const SequenceHooks& hooks) {
  ImagePlan plan = hooks.imagePlan(ctx.model());
  // A cap exists only for some chips and plans. With a cap of 0x4000, fill bytes past it are
  // accepted, but a data byte at 0x4000 is refused as data reaching 0x4001.
  if (auto cap = flashLimitCap(ctx, plan)) {
    if (auto at = dataBeyond(settings_.codeImage, *cap, settings_.options.codeFillValue())) {
      SoundSink& sound = this->sound();
      refuseDataBeyond(ctx.log, sound, *at + 1, *cap);
      ctx.cause = FailureCause::Refused;
      // refuseDataBeyond has no context and leaves its text in the report; it is copied here so
      // that the context carries the detail when run() fills the report from it.
      ctx.causeDetail = report_.detail;
      return StepResult::FailureReported;
    }
  }
  StepResult r;
  if (hooks.preparesFirst()) {
    ctx.stage = SessionStage::Handshake;
    if ((r = prepare(ctx)) != StepResult::Success) return r;
  }
  ctx.stage = SessionStage::Trimming;
  // The clock has to be settled before the baud switch, which works out the rates the chip can
  // make from that clock.
  if ((r = settleClock(ctx, hooks.clockStep(ctx))) != StepResult::Success) return r;
  ctx.stage = SessionStage::BaudSwitch;
  if ((r = switchBaud(ctx)) != StepResult::Success) return r;
  // Reserved numbers are saved for this chip, so this waits until the clock and baud steps have
  // succeeded; a chip that fails earlier uses up none.
  if ((r = reserveSerials(ctx)) != StepResult::Success) return r;
  ctx.stage = SessionStage::Erase;
  if ((r = erase(ctx, plan)) != StepResult::Success) return r;
  const bool emulatorChip = settings_.operation == Operation::ProgramEmulatorChip;
  if (hooks.takesWrappedImages()) {
    ctx.stage = SessionStage::Options;
    if (settings_.writeUserKey && !emulatorChip && (r = writeUserKey(ctx)) != StepResult::Success)
      return r;
  }
  ctx.stage = SessionStage::Programming;
  if (hooks.takesWrappedImages() && emulatorChip) {
    // The monitor image goes as it is (wrapped), without extra records.
    ProgramImage image;
    // The smaller of the two sizes is used, so the copy cannot run past the fixed buffer.
    image.length =
        static_cast<uint32_t>(std::min(settings_.specialImage.size(), image.buffer.size()));
    std::copy_n(settings_.specialImage.begin(), image.length, image.buffer.begin());
    if ((r = program(ctx, image, kControlChipCommand, false)) != StepResult::Success) return r;
  } else if (hooks.takesWrappedImages() &&
             settings_.operation == Operation::ProgramBoardControlChip) {
    // The board supplies this firmware. An empty optional means there is none to send, and the
    // session ends as a failure that is already reported.
    std::optional<std::vector<uint8_t>> firmware = board_->controlChipImage(ctx);
    if (!firmware) return StepResult::FailureReported;
    ProgramImage image;
    image.length = static_cast<uint32_t>(std::min(firmware->size(), image.buffer.size()));
    std::copy_n(firmware->begin(), image.length, image.buffer.begin());
    if ((r = program(ctx, image, kControlChipCommand, false)) != StepResult::Success) return r;
  } else {
    ProgramImage image = buildImage(ctx, plan);
    // The ordinary path: the hooks choose the command byte for this chip and whether extra records
    // follow the code. The two special images above use a fixed command and no records.
    r = program(ctx, image, hooks.programCommand(ctx), hooks.sendsExtraRecords());
    if (r != StepResult::Success) return r;
  }
  // For some chips the session is complete after programming; these return before the option step,
  // so neither the option report nor the re-power message appears.
  if (hooks.endsBeforeOptions(ctx)) {
    ctx.log.log(kLineEnd);
    return StepResult::Success;
  }
  if ((r = writeAndReportOptions(ctx)) != StepResult::Success) return r;
  if (clockSourceChange_) {
    // The new code and options are in the chip: it counts as programmed. The clock source it
    // was given takes effect only after a power cycle, which the operator must now do.
    ctx.log.log(kRepowerForClock);
    ctx.log.log(kRepowerNow);
  }
  return StepResult::Success;
}

// The chip runs from an external clock: no trimming, its clock from the status frame's count.
void DownloadSession::useExternalClock(SessionContext& ctx) {
  auto& t = ctx.target;
  // No trimming result exists, so the four trim bytes are filled from status byte 4 and the
  // constant 0x40, giving later steps that use them defined values.
  t.trim[0] = t.trim[2] = t.statusByte(4);
  t.trim[1] = t.trim[3] = 0x40;
  // The status count is multiplied by the handshake rate: a count of 5000 at 2400 baud gives
  // 12,000,000 Hz.
  t.adjustedFrequencyHz = t.statusWord(13) * settings_.minBaud;
  // A clock forced by the user stays in clockHz; the measured one is then kept only in
  // adjustedFrequencyHz.
  if (!t.clockForced) t.clockHz = t.adjustedFrequencyHz;
  // Bit 0 of the first option byte asks for another clock source than the one the chip runs from
  // now; sequence() reads the flag at its end to ask for a power cycle.
  if (ctx.options[0] & 0x01) clockSourceChange_ = true;
}

StepResult DownloadSession::settleClock(SessionContext& ctx, ClockStep step) {
  switch (step) {
    case ClockStep::None:  // these chips neither trim nor report a clock source
      return StepResult::Success;
    case ClockStep::ExternalClock:
      useExternalClock(ctx);
      return StepResult::Success;
    case ClockStep::Trim:
      return trim(ctx).result;
    case ClockStep::TrimOrExternal:
      // Leaves the switch for the code below, which tries trimming first and treats the chip as
      // externally clocked only if the trim was skipped.
      break;
  }
  TrimOutcome trimmed = trim(ctx);
  if (trimmed.result != StepResult::Success) return trimmed.result;
  if (trimmed.skipped) {
    // Clears bit 0 of the status byte that holds the clock source, so code that reads the status
    // later sees the external clock: 0x03 becomes 0x02.
    ctx.target.status[clockStatusByte(ctx)] &= static_cast<uint8_t>(~0x01);
    useExternalClock(ctx);
  }
  return StepResult::Success;
}

// Goes on to placeChipData() on success and also when there is nothing to reserve, so sequence()
// needs just this one call for both. The serials come first because the chip data is checked
// against their fields.
StepResult DownloadSession::reserveSerials(SessionContext& ctx) {
  const bool any = settings_.serials[0].enabled || settings_.serials[1].enabled;
  if (!any || !sinks_.reserveSerials) return placeChipData(ctx);
  ctx.stage = SessionStage::Programming;  // the numbers belong to what is programmed
  OwnedMessage why;
  if (sinks_.reserveSerials(ctx.model(), ctx.options, settings_.serials, why))
    return placeChipData(ctx);
  return refuseBeforeErase(ctx, why, FailureCause::Refused);
}

StepResult DownloadSession::writeAndReportOptions(SessionContext& ctx) {
  ctx.stage = SessionStage::Options;
  StepResult r = writeOptions(ctx);
  if (r != StepResult::Success) return r;
  ctx.log.log(kUpgradedOptionsHeading);
  reportOptions(ctx, OptionReportSource::Written);
  return StepResult::Success;
}

StepResult DownloadSession::placeChipData(SessionContext& ctx) {
  if (!sinks_.chipData || !programsCodeImage(settings_.operation)) return StepResult::Success;
  ctx.stage = SessionStage::Programming;  // the data belongs to what is programmed
  std::vector<ChipData> data;
  OwnedMessage why;
  // The callback also returns false when the user stops the session while it waits. That is
  // reported as Terminated, not as a refusal with an error sound.
  if (!sinks_.chipData(ctx.model(), ctx.target, data, why))
    return running_.stopRequested() ? StepResult::Terminated
                                    : refuseBeforeErase(ctx, why, FailureCause::ChipData);
  // Turns the data into placed fields in ctx.chipData, given the serial fields and the exchange
  // reply. A returned message is the reason why they cannot be placed.
  if (auto refusal = chipDataFields(data, ctx.model(), ctx.options, settings_.serials,
                                    ctx.exchangeReply, ctx.chipData))
    return refuseBeforeErase(ctx, *refusal, FailureCause::ChipData);
  if (settings_.encryptedCode && !ctx.chipData.empty()) {
    // The chip decrypts the whole program stream: the data must go as records after the code.
    const bool records = ctx.target.firmwareVersion >= kFirmware72;
    const uint32_t streamEnd = encryptedStreamEnd(settings_, ctx.model(), ctx.chipData);
    // Both conditions must hold: firmware 7.2 or later, and no code data past the end of the
    // stream. If the stream has to end at 0x1C00 and a code byte lies at 0x1C10, the chip is
    // refused.
    if (!records || dataBeyond(settings_.codeImage, streamEnd, settings_.options.codeFillValue()))
      return refuseBeforeErase(ctx, formatPair(kChipDataEncrypted, streamEnd),
                               FailureCause::ChipData);
  }
  return StepResult::Success;
}

StepResult DownloadSession::refuseBeforeErase(SessionContext& ctx, const OwnedMessage& why,
                                              FailureCause cause) {
  // Drops fields that may already have been placed, so a refused chip leaves none in the context.
  ctx.chipData.clear();
  // The log gets the reason indented and closed with a full stop, the report gets it bare: "no
  // data" is logged as "  no data ." and kept as "no data".
  return refuse(ctx, OwnedMessage{"  " + why.en + " .\r\n", "  " + why.zh + " .\r\n"},
                why.in(settings_.language), cause);
}

// Records cause and detail in the context, from which run() builds the report, so it can be used
// only once a context exists. The earlier refusals in run() write to the report themselves.
StepResult DownloadSession::refuse(SessionContext& ctx, const OwnedMessage& line,
                                   std::string detail, FailureCause cause) {
  sound().error();
  ctx.log.log(line);
  ctx.cause = cause;
  ctx.causeDetail = std::move(detail);
  return StepResult::FailureReported;
}

SoundSink& DownloadSession::sound() {
  // The cast gives both branches the common type SoundSink&, so the result refers to the member or
  // the caller's sink and not to a copy.
  return settings_.silent ? static_cast<SoundSink&>(nullSound_) : *sinks_.sound;
}

}  // namespace vor
