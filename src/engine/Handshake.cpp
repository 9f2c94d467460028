#include "engine/Handshake.h"

#include <algorithm>
#include <optional>

#include "engine/Generation.h"
#include "engine/OptionReportStep.h"
#include "engine/SessionReport.h"
#include "engine/Wait.h"
#include "options/OptionReport.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kMcuType{"  MCU type: %s\r\n", "  单片机型号: %s\r\n"};
constexpr MessagePair kVersion3{"  F/W version: %d.%d.%d%c\r\n", "  固件版本号: %d.%d.%d%c\r\n"};
constexpr MessagePair kVersion2{"  F/W version: %d.%d%c\r\n", "  固件版本号: %d.%d%c\r\n"};
constexpr MessagePair kImpossibleClock{
    "  The chip reported a clock of %.3f MHz, which cannot be right .\r\n",
    "  芯片报告的时钟为 %.3f MHz, 这不可能正确 .\r\n"};
constexpr MessagePair kUnknownType{"  Unknown MCU type\r\n", "  未知的单片机型号\r\n"};
constexpr MessagePair kIncorrectType{"MCU type is incorrect .\r\n", "单片机型号选择错误 .\r\n"};
constexpr MessagePair kFirmwareTooOld{
    "  The firmware version is too old for this function .\r\n"
    "  Please use MCU which version is 7.1.3 or higher !\r\n",
    "  单片机固件版本太旧, 不支持此功能 .\r\n  请使用固件版本为 7.1.3 或更高的单片机 !\r\n"};

// The answer codes a status frame of a chip can carry.
constexpr uint8_t kAnswerReady0 = 0x00;
constexpr uint8_t kAnswerReady50 = 0x50;
constexpr uint8_t kAnswerReady8F = 0x8F;
constexpr uint8_t kAnswerConfirm = 0x80;
constexpr uint8_t kAnswerBoard = 0x51;  // "Q": an offline board answered
constexpr uint8_t kConfirmCommand = 0x80;
constexpr uint8_t kConfirmAnswer = 0x50;
constexpr uint8_t kPrepareCommand = 0x50;
constexpr uint8_t kPrepareAnswer = 0x8F;

constexpr MessagePair kStatusTakenAnyway{
    "  The status frame failed its checksum ; what it names is as expected, so it is taken .\r\n",
    "  状态帧校验和错误 ; 其内容与预期相符, 仍予采用 .\r\n"};
constexpr MessagePair kStatusNotTaken{
    "  The status frame failed its checksum and names another chip or firmware than expected : "
    "not taken, waiting for another ...\r\n",
    "  状态帧校验和错误, 且其内容与预期不符 : 不予采用, 等待下一个状态帧 ...\r\n"};
constexpr MessagePair kStatusDamaged{"  The chip's status frame was damaged on the line .\r\n",
                                     "  芯片的状态帧在线路上被损坏 .\r\n"};

constexpr MessagePair kReconnectBoard{"Reconnect download board ... \r\n",
                                      "重新连接下载板 ... \r\n"};
constexpr MessagePair kRecheckingTarget{"Re-Checking target MCU ... \r\n",
                                        "重新检测目标单片机 ... \r\n"};

// Status payload without a signature: 21 bytes plus checksum and end byte.
constexpr size_t kNoMagicLength = 23;

void sendSync(SessionContext& ctx, int count) {
  static constexpr uint8_t kSync[kMaxSyncBurst] = {kSyncByte, kSyncByte, kSyncByte, kSyncByte,
                                                   kSyncByte, kSyncByte, kSyncByte, kSyncByte};
  // The clamp keeps the count within 1..8, so the write cannot run past the eight bytes of kSync.
  ctx.link.write(kSync, static_cast<size_t>(std::clamp(count, 1, kMaxSyncBurst)));
  ctx.link.rs485Pause();
}

// Variant 0 boot loaders that answer 0x80 want a confirmation before they are ready. It goes
// out in the frame format of the boot loader's own generation (the identified row's, before
// firmware 7.2 raises it), which a check also reaches with another model chosen.
StepResult confirm(SessionContext& ctx) {
  auto& link = ctx.link;
  const int variant = link.protocolVariant;
  link.protocolVariant = ctx.model().protocolVariant();
  link.pauseMs(kConfirmDelayMs);
  sendFrame(link, {kConfirmCommand});
  link.startTimer(kConfirmTimeoutMs);
  ctx.rx.reset();
  StepResult r;
  for (;;) {
    if (!link.running()) {
      r = StepResult::Terminated;
      break;
    }
    if (link.lost()) {
      r = StepResult::PortLost;
      break;
    }
    if (link.timerExpired()) {
      r = StepResult::Timeout;
      break;
    }
    if (!ctx.rx.frameInProgress() && !link.viaBoard) sendSync(ctx, 1);
    if (ctx.rx.receive(link, true)) {
      r = ctx.rx.answerCode() == kConfirmAnswer ? StepResult::Success : StepResult::WrongAnswer;
      break;
    }
  }
  link.protocolVariant = variant;
  return r;
}

bool letterIn(char letter, char first, char last) {
  return letter >= first && letter <= last;
}

bool chipAnswerCode(uint8_t code) {
  return code == kAnswerReady0 || code == kAnswerReady50 || code == kAnswerReady8F ||
         code == kAnswerConfirm;
}

// The model row a status frame names: none when it is no chip's answer or names no row.
const ModelRecord* namedRow(const SessionContext& ctx, const StatusNames& n) {
  if (!chipAnswerCode(ctx.target.status[status_pos::kAnswer])) return nullptr;
  return ctx.models.findByStatus(n.magic, n.subCode);
}

// A chip answers in its own generation's checksum width, which is not the chosen model's when
// another chip sits in the socket: the width is the one of the row the frame names (any width
// when it names none).
bool statusChecksumHolds(const SessionContext& ctx, const ModelRecord* row) {
  if (!row) return ctx.rx.checksumHolds(false) || ctx.rx.checksumHolds(true);
  return ctx.rx.checksumHolds(ctx.link.viaBoard || row->protocolVariant() != 0);
}

// A damaged frame is not acted on when what it names cannot be the chip the session expects.
bool namesTheUnexpected(const SessionContext& ctx, const StatusNames& n, const ModelRecord* row) {
  if (!row) return true;
  const auto& accepted = ctx.settings.acceptedMagics;
  if (std::find(accepted.begin(), accepted.end(), row->magic) == accepted.end()) return true;
  return !firmwareKnownFor(row->family(), n.version, n.letter);
}

void keepStatus(SessionContext& ctx) {
  auto& t = ctx.target;
  t.statusLength = ctx.rx.receivedLength();
  t.statusPayloadSize = ctx.rx.payload(ctx.link.twoByteChecksum()).size();
  std::copy(ctx.rx.buffer(), ctx.rx.buffer() + FrameReceiver::kBufferSize, t.status.begin());
}

// One attempt: the link prepared, sync bytes (directly) until a status frame comes.
StepResult statusAttempt(SessionContext& ctx) {
  auto& link = ctx.link;
  if (link.viaBoard)
    ctx.board->startTargetHandshake(ctx);
  else
    link.configure(ctx.settings.minBaud, ctx.selected.protocolVariant() != 0);
  link.startTimer(ctx.settings.handshakeTimeoutMs > 0 ? ctx.settings.handshakeTimeoutMs : -1);
  ctx.rx.reset();
  const uint32_t started = link.clock().nowMs();
  uint32_t hintFrom = started;
  bool hinted = false;
  for (;;) {
    ctx.handshakeWaitedMs = link.clock().nowMs() - started;
    if (!link.running()) return StepResult::Terminated;
    if (link.lost()) return StepResult::PortLost;
    if (link.timerExpired()) {
      if (ctx.droppedStatusFrames == 0) return StepResult::Timeout;
      // The one frame that came could not be taken, and no other followed.
      ctx.log.log(kStatusDamaged);
      ctx.cause = FailureCause::StatusFrameDamaged;
      return StepResult::WrongAnswer;
    }
    if (!hinted && link.clock().nowMs() - hintFrom >= kPowerCycleHintAfterMs) {
      hinted = true;
      if (ctx.waitingHint) ctx.waitingHint(kPowerCycleHint);
    }
    if (!ctx.rx.frameInProgress() && !link.viaBoard) sendSync(ctx, link.tuning.syncBurst);
    if (!ctx.rx.receive(link, false)) continue;
    // Identification reads this frame even after the confirmation exchange.
    keepStatus(ctx);
    const StatusNames names = statusNames(ctx);
    const ModelRecord* row = namedRow(ctx, names);
    if (statusChecksumHolds(ctx, row)) break;
    if (!namesTheUnexpected(ctx, names, row)) {
      ctx.log.log(kStatusTakenAnyway);
      break;
    }
    // As if nothing had come: the sync bytes go on, and a chip that starts its boot loader
    // again (a power cycle) answers with a frame of its own.
    ctx.log.log(kStatusNotTaken);
    ++ctx.droppedStatusFrames;
    ctx.rx.reset();
    hintFrom = link.clock().nowMs();
    hinted = false;
  }
  auto& t = ctx.target;
  t.needsConfirmation = false;
  switch (ctx.rx.answerCode()) {
    case kAnswerReady0:
    case kAnswerReady50:
    case kAnswerReady8F:
      return StepResult::Success;
    case kAnswerConfirm:
      t.needsConfirmation = true;
      return StepResult::Success;
    default:
      return StepResult::WrongAnswer;
  }
}

}  // namespace

StepResult receiveStatus(SessionContext& ctx) {
  ctx.log.log(kCheckingTarget);
  for (;;) {
    StepResult r = statusAttempt(ctx);
    // A board answered instead of a chip: through it from now on, or again once its new
    // firmware runs. Behind a board a second "Q" is a wrong answer.
    if (r != StepResult::WrongAnswer || ctx.rx.answerCode() != kAnswerBoard || !ctx.board ||
        ctx.link.viaBoard)
      return r;
    // Both BoardReplaced and Success lead to another attempt; the other results end the search and
    // go to the caller unchanged.
    r = ctx.board->identifyBoard(ctx);
    if (r == StepResult::BoardReplaced)
      ctx.log.log(kReconnectBoard);
    else if (r == StepResult::Success)
      ctx.log.log(kRecheckingTarget);
    else
      return r;
  }
}

StepResult confirmReady(SessionContext& ctx) {
  if (!ctx.target.needsConfirmation) return StepResult::Success;
  // The request is cleared before the exchange, so a second call sends nothing and returns
  // Success, even if the first one failed.
  ctx.target.needsConfirmation = false;
  return confirm(ctx);
}

StepResult handshake(SessionContext& ctx) {
  StepResult r = receiveStatus(ctx);
  return r == StepResult::Success ? confirmReady(ctx) : r;
}

// The letter matters only below 0x72: 'I' is refused at 0x66, accepted at 0x71, and from 0x72 on
// every letter passes.
bool optionsModifiable(uint8_t version, char letter) {
  return (version >= 0x66 && letterIn(letter, 'C', 'H')) ||
         (version >= 0x71 && letterIn(letter, 'I', 'L')) || version >= 0x72;
}

// The length counts checksum and end byte too. A frame of 55 bytes with a one-byte checksum has 53
// bytes of payload, so position 52 is its last one. A frame too short for its letter falls through
// to 0, which identify takes as a version of two numbers.
uint8_t firmwareThirdNumber(uint8_t version, char letter, size_t length, const uint8_t* status) {
  if (version >= 0x72) return status[22];
  if (version >= 0x71 && length >= 28 && letter >= 'Q') return status[22];
  if (version >= 0x66 && length >= 55 && letter == 'C') return status[52];
  if (version >= 0x66 && length >= 38 && letterIn(letter, 'D', 'E')) return status[35];
  if (version >= 0x66 && length >= 47 && letterIn(letter, 'G', 'H')) return status[43];
  if (version >= 0x71 && length >= 56 && letterIn(letter, 'I', 'L')) return status[52];
  return 0;
}

std::optional<uint64_t> statusClockHz(unsigned family, int rowVariant, uint8_t version,
                                      const uint8_t* status, uint32_t baud) {
  auto count = [&](size_t pos) -> uint64_t { return status[pos] << 8 | status[pos + 1]; };
  const bool newFirmware = version >= 0x72;
  switch (traitsOf(family).statusClock) {
    case StatusClockRule::OldCountOnly:
      return count(3) * baud * 12 / 7;
    case StatusClockRule::FirstGen:
      return newFirmware ? count(13) * baud * 12 : count(3) * baud * 12 / 7;
    case StatusClockRule::SecondGen:
      return newFirmware ? count(13) * baud : count(3) * baud * 12 / 7;
    case StatusClockRule::Variant4Reload:
      if (rowVariant == 4) return (65536 - count(13)) * 4 * baud;
      return std::nullopt;
    case StatusClockRule::None:
      break;
  }
  return std::nullopt;
}

StatusNames statusNames(const SessionContext& ctx) {
  const TargetInfo& t = ctx.target;
  StatusNames n;
  n.version = t.statusByte(status_pos::kFirmwareVersion);
  n.letter = static_cast<char>(t.statusByte(status_pos::kFirmwareLetter));
  n.subCode = (n.letter >= 'Q' && n.version >= 0x71) ? t.statusByte(status_pos::kSubCode) : 0;
  size_t noMagicLength = kNoMagicLength + (ctx.link.viaBoard ? 1 : 0);
  n.magic =
      t.statusLength == noMagicLength ? kNoSignatureMagic : t.statusWord(status_pos::kMagicHigh);
  return n;
}

bool firmwareKnownFor(unsigned family, uint8_t version, char letter) {
  // The version's two digits are decimal; the newest boot loaders known are 7.x, the first
  // generations start at 3.x, the first trimmed chips at 6.x and the later families at 7.0.
  constexpr uint8_t kNewest = 0x79;
  if (letter < 'A' || letter > 'Z' || (version & 0x0F) > 9 || version > kNewest) return false;
  return version >= traitsOf(family).oldestFirmware;
}

StepResult identify(SessionContext& ctx) {
  auto& t = ctx.target;
  const uint8_t* s = t.status.data();
  const StatusNames names = statusNames(ctx);
  t.answerCode = s[status_pos::kAnswer];
  t.firmwareVersion = names.version;
  t.firmwareLetter = names.letter;
  t.subCode = names.subCode;
  t.magic = names.magic;

  const ModelRecord* row = ctx.models.findByStatus(t.magic, t.subCode);
  if (!row) {
    ctx.log.log(kUnknownType);
    ctx.cause = FailureCause::UnknownModel;
    return StepResult::WrongAnswer;
  }
  t.model = row;
  t.modelIndex = ctx.models.indexOf(row);
  t.magic = row->magic;
  t.protocolVariant = row->protocolVariant();
  t.baudScheme = row->baudScheme();
  t.blockSize = row->blockSize();
  t.modelName = t.magic == ctx.selected.magic ? ctx.settings.modelName : row->name;
  ctx.log.logf(kMcuType, t.modelName.c_str());

  t.optionsModifiable = optionsModifiable(t.firmwareVersion, t.firmwareLetter);
  t.firmwareThird = firmwareThirdNumber(t.firmwareVersion, t.firmwareLetter, t.statusLength, s);
  // Old protocol generations on new firmware speak the new command set.
  if (t.firmwareVersion >= 0x72 && t.protocolVariant < 3) t.protocolVariant = 5;
  ctx.link.protocolVariant = t.protocolVariant;
  if (t.firmwareThird != 0)
    ctx.log.logf(kVersion3, t.firmwareMajor(), t.firmwareMinor(), t.firmwareThird,
                 t.firmwareLetter);
  else
    ctx.log.logf(kVersion2, t.firmwareMajor(), t.firmwareMinor(), t.firmwareLetter);

  if (!t.clockForced) {
    std::optional<uint64_t> hz = statusClockHz(row->family(), row->protocolVariant(),
                                               t.firmwareVersion, s, ctx.settings.minBaud);
    if (hz && !plausibleClockHz(*hz)) {
      // A garbled count: no clock could be worked out from it, so nothing may be sent.
      ctx.log.logf(kImpossibleClock, static_cast<double>(*hz) / 1e6);
      ctx.causeDetail =
          formatPrintf(kImpossibleClock.in(ctx.log.language()), static_cast<double>(*hz) / 1e6);
      return StepResult::WrongAnswer;
    }
    if (hz) t.clockHz = static_cast<uint32_t>(*hz);
    if (hz && row->protocolVariant() == 4 &&
        row->traits().statusClock == StatusClockRule::Variant4Reload)
      t.adjustedFrequencyHz = static_cast<uint32_t>(*hz);
  }
  if (!ctx.settings.briefOptionLog || ctx.settings.operation == Operation::CheckOnly) {
    ctx.log.log(kCurrentOptionsHeading);
    reportOptions(ctx, OptionReportSource::Status);
  }

  if (ctx.settings.operation == Operation::CheckOnly) return StepResult::CheckOnlyDone;
  const auto& accepted = ctx.settings.acceptedMagics;
  if (std::find(accepted.begin(), accepted.end(), t.magic) == accepted.end()) {
    ctx.log.log(kIncorrectType);
    return StepResult::WrongModel;
  }
  bool needs713 = ctx.settings.operation == Operation::ProgramEmulatorChip ||
                  ctx.settings.operation == Operation::ProgramBoardControlChip;
  if (needs713 &&
      (t.firmwareVersion < 0x71 || (t.firmwareVersion == 0x71 && t.firmwareThird < 3))) {
    ctx.log.log(kFirmwareTooOld);
    ctx.cause = FailureCause::Unsupported;
    return StepResult::FailureReported;
  }
  return StepResult::Success;
}

// Only variants 1 and 2 take part; the others succeed without any traffic. The magic goes out high
// byte first, so 0x1234 is sent as 0x12, 0x34.
StepResult prepare(SessionContext& ctx) {
  int variant = ctx.target.protocolVariant;
  if (variant != 1 && variant != 2) return StepResult::Success;
  ctx.link.pauseMs(kPrepareDelayMs);
  uint16_t magic = ctx.model().magic;
  sendFrame(ctx.link, {kPrepareCommand, 0x00, 0x00, 0x36, 0x01, static_cast<uint8_t>(magic >> 8),
                       static_cast<uint8_t>(magic)});
  return awaitAnswer(ctx.link, ctx.rx, kPrepareTimeoutMs, kPrepareAnswer);
}

}  // namespace vor
