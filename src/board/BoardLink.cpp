/*
 * Runs a session through an offline download board. checkBoard() finds the board at the lowest
 * rate and moves the link to the board's fast rate; after that the board either takes a driver and
 * an offline image, has its user data erased, or passes an online session on to a target.
 * runBoardOperation() carries out the first two from start to end, while startTargetHandshake(),
 * changeTargetBaud() and endSession() are the board's share of the third. The files loaded by
 * prepare() and the identity read from the board stay in the object between these steps.
 */
#include "board/BoardLink.h"

#include <algorithm>

#include "board/BoardCommands.h"
#include "board/ControlChip.h"
#include "engine/IspFrame.h"
#include "engine/StepTimer.h"
#include "engine/Wait.h"
#include "extensions/Cipher.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kCheckingBoard{"Checking download board ... \r\n", "正在连接下载板 ... \r\n"};
constexpr MessagePair kReconnectBoard{"Reconnect download board ... \r\n",
                                      "重新连接下载板 ... \r\n"};
constexpr MessagePair kConnectFail{
    "  Connect fail !\r\n  Please check P3.2/P3.3 switch to download mode !\r\n",
    "  连接失败 !\r\n  请检查 P3.2/P3.3 开关是否在下载模式 !\r\n"};
constexpr MessagePair kNeedDirect{
    "  Need connect P3.2/P3.2 to ground for Off-Line control mcu .\r\n"
    "  Please connect P3.2/P3.3 to GND and try again !\r\n",
    "  制作脱机下载板控制芯片需要将 P3.2/P3.3 接地 .\r\n  请将 P3.2/P3.3 接地后再试 !\r\n"};
constexpr MessagePair kProgramTooOld{
    "This VOR-ISP application is too old, maybe download fail to .\r\n"
    "Recommend download the newest application from VOR website !",
    "此 VOR-ISP 软件版本太旧, 可能导致下载失败 .\r\n建议从 VOR 网站下载最新版本的软件 !"};
constexpr MessagePair kUpdateQuestion{
    "Firmware in the board is not the latest version, whether to update automatically ?",
    "下载板中的固件不是最新版本, 是否自动更新 ?\r\n(部分旧的 B2 下载板可能更新失败, "
    "重新制作下载板的控制芯片即可修复)"};
constexpr MessagePair kLineEnd{"\r\n", "\r\n"};
constexpr MessagePair kCleaning{"Cleaning user data ... ", "正在清除用户数据 ... "};
constexpr MessagePair kPreparing{"Prepare for download ...  ", "正在准备下载 ...  "};
constexpr MessagePair kDownloadingUser{"Downloading user code ... ", "正在下载用户代码 ... "};
constexpr MessagePair kOverCapacity{
    "The program has exceeded the capacity of 42KB, please add external flash !",
    "程序已超出脱机下载板内部的42KB容量,请外挂Flash !"};
constexpr MessagePair kErrorCaption{"ERROR", "错误"};

// 42 × 1024 bytes, the 42KB named in kOverCapacity.
constexpr uint32_t kInternalCapacity = 43008;  // a board without external flash
constexpr uint32_t kPollMs = 10;
constexpr uint32_t kFastLinkDelayMs = 200;
constexpr uint32_t kContinueDelayMs = 100;
constexpr uint32_t kTargetBaudDelayMs = 50;
constexpr uint32_t kConfirmedBaudDelayMs = 100;
constexpr int32_t kConfirmationTimeoutMs = 2000;
constexpr uint32_t kEndStepDelayMs = 100;
constexpr uint32_t kTransferDelayMs = 10;

OwnedMessage lineOf(const OwnedMessage& m) {
  return {"  " + m.en, "  " + m.zh};
}

// Operations on the board itself never keep the power on, whatever the setting says, since they
// involve no target session.
bool keepsPowerOnline(const SessionContext& ctx) {
  const Operation op = ctx.settings.operation;
  return op != Operation::DownloadIntoBoard && op != Operation::CleanBoard &&
         ctx.settings.board.keepPowerOnline;
}

}  // namespace

BoardLink::BoardLink(BoardLinkConfig config) : config_(std::move(config)) {}

// Loads the one file the operation needs and keeps its bytes; other operations need none. An empty
// result means ready, a message tells why not. The later steps call this themselves if the bytes
// are still empty, so calling it early serves to find a problem sooner.
std::optional<OwnedMessage> BoardLink::prepare(Operation operation, const ModelRecord& model) {
  MakerFile needed;
  if (operation == Operation::DownloadIntoBoard)
    needed = boardDriverFor(model);
  else if (operation == Operation::ProgramBoardControlChip)
    needed = MakerFile::BoardFirmware;
  else
    return std::nullopt;
  MakerFileResult file = loadMakerFile(config_.makerFolder, needed);
  if (!file) return file.problem;
  (operation == Operation::DownloadIntoBoard ? driver_ : controlFirmware_) = std::move(file.bytes);
  return std::nullopt;
}

void BoardLink::notice(SessionContext& ctx, const MessagePair& text) {
  // Without a notice sink the text goes nowhere, so callers that must leave a trace also write to
  // the log.
  if (config_.notice)
    config_.notice->notice(NoticeSink::Icon::Warning, kErrorCaption.in(ctx.log.language()),
                           text.in(ctx.log.language()));
}

void BoardLink::send(SessionContext& ctx, BoardCommand id, std::initializer_list<uint8_t> p) {
  // Does not wait for an answer. Where the board needs time, the caller pauses; where it must
  // acknowledge, transfer() is used.
  sendFrame(ctx.link, boardPayload(id, p));
}

StepResult BoardLink::transfer(SessionContext& ctx, const std::vector<uint8_t>& payload,
                               const TraceMask& secret) {
  // The payload's first byte is enough to find the command, as the five listed here differ in it:
  // F1, F2, F3, F4 and F6. The entry supplies the time to wait for the answer.
  const BoardCommandSpec& spec = [&]() -> const BoardCommandSpec& {
    for (BoardCommand id : {BoardCommand::Begin, BoardCommand::LoaderBlock, BoardCommand::Erase,
                            BoardCommand::ImageBlock, BoardCommand::FirmwareBlock})
      if (boardCommandSpec(id).lead[0] == payload[0]) return boardCommandSpec(id);
    return boardCommandSpec(BoardCommand::Begin);
  }();
  sendMaskedFrame(ctx.link, payload, secret);
  return awaitAnswer(ctx.link, ctx.rx, spec.answerTimeoutMs, payload[0], Ack::Required);
}

// Sends the data in order, each block waiting for its answer before the next goes out. Blocks
// starting below split use the low command, the others the high one; a split of 0 sends them all
// with high. Empty data sends nothing and succeeds.
StepResult BoardLink::sendBlocks(SessionContext& ctx, const std::vector<uint8_t>& data,
                                 BoardCommand low, BoardCommand high, uint32_t split,
                                 TraceMask (*secretBytes)(uint32_t at, uint32_t n)) {
  ProgressSink& progress = ctx.log.progress();
  progress.setPosition(0);
  const auto total = static_cast<uint32_t>(data.size());
  for (uint32_t at = 0; at < total; at += kBoardBlockSize) {
    // The last block may be short: 300 bytes go as 128, 128 and 44 at addresses 0, 128 and 256,
    // with the progress at 42, 85 and 100.
    const uint32_t n = std::min(kBoardBlockSize, total - at);
    std::span<const uint8_t> block(data.data() + at, n);
    const std::vector<uint8_t> payload = boardBlock(at < split ? low : high, at, block);
    // The block's data ends the payload, after the command and the address.
    TraceMask secret;
    if (secretBytes) {
      // Held here: the spans live in the mask, which a temporary would take away mid-loop.
      const TraceMask inBlock = secretBytes(at, n);
      for (const TraceMask::Span& s : inBlock.spans())
        secret.add(payload.size() - n + s.from, s.length);
    }
    StepResult r = transfer(ctx, payload, secret);
    // The first block that fails ends the transfer; nothing is sent again here.
    if (r != StepResult::Success) return r;
    // Widened to 64 bits because the product with 100 would overflow 32 bits from about 42.9
    // million bytes on.
    progress.setPosition(static_cast<int>(static_cast<uint64_t>(at + n) * 100 / total));
  }
  return StepResult::Success;
}

// The inner loop polls until a frame arrives, and the outer one starts over after the board's
// firmware was replaced, so the new firmware is identified like any other board. All other results
// end the search.
StepResult BoardLink::checkBoard(SessionContext& ctx) {
  auto& link = ctx.link;
  ctx.log.log(kCheckingBoard);
  for (;;) {
    // Undoes what identifyBoard() set in an earlier pass: the board mark and the fast rate. A
    // board that has restarted is looked for at the lowest rate again.
    link.viaBoard = false;
    link.configure(ctx.settings.minBaud, true);
    link.startTimer(ctx.settings.handshakeTimeoutMs > 0 ? ctx.settings.handshakeTimeoutMs : -1);
    ctx.rx.reset();
    for (;;) {
      if (!link.running()) return StepResult::Terminated;
      if (link.lost()) return StepResult::PortLost;
      if (link.timerExpired()) return StepResult::Timeout;
      // While a frame is coming in, no sync byte is sent and no pause is made, so its bytes are
      // read without delay. Otherwise one sync byte goes out about every 10 ms.
      if (!ctx.rx.frameInProgress()) {
        const uint8_t sync = 0x7F;
        link.write(&sync, 1);
        link.pauseMs(kPollMs);
      }
      if (ctx.rx.receive(link, false)) break;
    }
    // A chip answered directly, so there is no board in download mode on the port. The hint on the
    // switch is logged here, and the result tells the caller that the failure has been reported.
    if (ctx.rx.answerCode() == kChipAnswer) {
      ctx.log.log(kLineEnd);
      ctx.log.log(kConnectFail);
      ctx.cause = FailureCause::WrongAnswer;
      return StepResult::FailureReported;
    }
    if (ctx.rx.answerCode() != kBoardAnswer) return StepResult::WrongAnswer;
    StepResult r = identifyBoard(ctx);
    if (r != StepResult::BoardReplaced) return r;
    ctx.log.log(kReconnectBoard);
  }
}

// Works on the status frame still held in ctx.rx, so nothing may be received between
// checkBoard()'s answer and this call. On success the link runs at the fast rate and the board has
// been told to continue.
StepResult BoardLink::identifyBoard(SessionContext& ctx) {
  auto& link = ctx.link;
  link.viaBoard = true;
  const BoardIdentity board =
      readBoardStatus(std::span<const uint8_t>(ctx.rx.buffer(), FrameReceiver::kBufferSize),
                      ctx.rx.receivedLength());
  // Kept for runBoardOperation(), which needs to know about the external flash before it loads the
  // image.
  identity_ = board;
  ctx.log.log(boardIdentityText(board));
  // The control chip has to be reached directly. An answer from a working board means that it is
  // not, so the session ends before the link is changed.
  if (ctx.settings.operation == Operation::ProgramBoardControlChip) {
    ctx.log.log(kNeedDirect);
    return StepResult::FailureReported;
  }
  link.configure(link.baud(), true);
  // The order matters: the command must still go out at the old rate, and the pause gives the
  // board time to change before the host does. With the host first, the board could not read the
  // command.
  send(ctx, BoardCommand::PrepareFastLink);
  link.pauseMs(kFastLinkDelayMs);
  link.configure(kBoardLinkBaud, true);
  const uint16_t v = board.version();
  // Version 288 is major 1, minor 32. This is a warning only, and the session goes on.
  if (v >= kBoardNewerThanProgram) notice(ctx, kProgramTooOld);
  // Holds for versions 260 to 286, that is major 1 with minor 4 to 30, and only if there is
  // someone to ask.
  if (boardUpdateOffered(v) && config_.askFirmwareUpdate) {
    MakerFileResult firmware = loadMakerFile(config_.makerFolder, MakerFile::BoardFirmware);
    MakerFileResult loader = loadMakerFile(config_.makerFolder, MakerFile::BoardLoader);
    // The question comes after both files are loaded, so an update that could not be carried out
    // is not offered. If a file is missing or the answer is No, the session continues with the
    // firmware in the board.
    if (firmware && loader && config_.askFirmwareUpdate(kUpdateQuestion))
      return updateFirmware(ctx, firmware.bytes, loader.bytes);
  }
  send(ctx, BoardCommand::Continue);
  link.pauseMs(kContinueDelayMs);
  return StepResult::Success;
}

// Prepares the board for an image, or with clean set only erases its user data: the begin command
// and the driver are then left out, so driver_ may be empty.
StepResult BoardLink::loadDriver(SessionContext& ctx, bool clean) {
  auto& link = ctx.link;
  link.pauseMs(kTransferDelayMs);
  StepTimer timer(link.clock());
  ctx.log.log(clean ? kCleaning : kPreparing);
  StepResult r;
  if (!clean) {
    if ((r = transfer(ctx, boardPayload(BoardCommand::Begin))) != StepResult::Success) return r;
    r = sendBlocks(ctx, driver_, BoardCommand::LoaderBlock, BoardCommand::LoaderBlock, 0);
    if (r != StepResult::Success) return r;
  }
  link.pauseMs(kTransferDelayMs);
  // 0x80 is 128 pages of 512 bytes, so 65536 bytes are erased.
  r = transfer(ctx, boardPayload(BoardCommand::Erase, {kBoardErasePagesUserData}));
  if (r != StepResult::Success) return r;
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

OfflineImageInputs BoardLink::offlineInputs(const SessionContext& ctx) const {
  const DownloadSettings& s = ctx.settings;
  OfflineImageInputs in;
  // A pointer into the session, so the inputs must not outlive ctx.
  in.model = &ctx.selected;
  in.code = s.codeImage;
  in.options = s.options;
  in.board = s.board;
  in.minBaud = s.minBaud;
  in.targetFrequencyHz = s.targetFrequencyHz;
  in.clockHz = s.defaultClockHz;
  in.soundsOn = !s.silent;
  in.encryptedCode = s.encryptedCode;
  // Without the setting the key stays at the inputs' default, even if the settings hold one.
  if (s.writeUserKey) in.userKey = s.userKey;
  in.serials = config_.serials;
  in.exchange = config_.exchange;
  in.downloadPassword = s.downloadPassword;
  in.newPassword = s.newPassword;
  return in;
}

std::vector<uint8_t> BoardLink::offlineImage(const SessionContext& ctx) const {
  return buildOfflineImage(offlineInputs(ctx));
}

StepResult BoardLink::downloadOfflineImage(SessionContext& ctx) {
  // Started before the image is built, so the time logged includes the building.
  StepTimer timer(ctx.link.clock());
  std::vector<uint8_t> image = offlineImage(ctx);
  ctx.log.log(kDownloadingUser);
  // The image carries secret bytes, so each block is masked by offlineSecretBytes; the driver's
  // blocks go without a mask.
  StepResult r = sendBlocks(ctx, image, BoardCommand::ImageBlock, BoardCommand::ImageBlock, 0,
                            offlineSecretBytes);
  if (r != StepResult::Success) return r;
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  return StepResult::Success;
}

// Covers downloading into the board and cleaning it. A finished run is reported as CheckOnlyDone,
// not Success, because the work ends with the board and no target session follows.
StepResult BoardLink::runBoardOperation(SessionContext& ctx) {
  const bool clean = ctx.settings.operation == Operation::CleanBoard;
  if (clean && config_.identifyOnly) {
    StepResult r = checkBoard(ctx);
    return r == StepResult::Success ? StepResult::CheckOnlyDone : r;
  }
  if (!clean) {
    // Refused before anything goes to the board: what the board could not take, a driver
    // that is not there.
    std::optional<OwnedMessage> why = offlineImageRefusal(offlineInputs(ctx));
    // Tried only when the image itself is acceptable and no driver has been loaded yet.
    if (!why && driver_.empty()) why = prepare(Operation::DownloadIntoBoard, ctx.selected);
    if (why) {
      ctx.log.log(lineOf(*why));
      ctx.cause = FailureCause::Refused;
      ctx.causeDetail = why->in(ctx.log.language());
      return StepResult::FailureReported;
    }
  }
  StepResult r = checkBoard(ctx);
  if (r != StepResult::Success) return r;
  ctx.stage = SessionStage::Programming;
  if (!clean) {
    // Possible only now, since the board's status tells whether it has external flash. Exactly
    // 43008 bytes still fit and 43009 are refused. A flash of unknown type reports 0 KB rather
    // than none, so this limit does not apply to it.
    if (identity_ && !identity_->externalFlashKb() &&
        offlineDataLength(offlineInputs(ctx)) > kInternalCapacity) {
      notice(ctx, kOverCapacity);
      ctx.log.log(OwnedMessage{std::string(kOverCapacity.en) + "\r\n",
                               std::string(kOverCapacity.zh) + "\r\n"});
      ctx.cause = FailureCause::Refused;
      ctx.causeDetail = std::string(kOverCapacity.in(ctx.log.language()));
      return StepResult::FailureReported;
    }
    if ((r = loadDriver(ctx, false)) != StepResult::Success) return r;
    if ((r = downloadOfflineImage(ctx)) != StepResult::Success) return r;
    return StepResult::CheckOnlyDone;
  }
  if ((r = loadDriver(ctx, true)) != StepResult::Success) return r;
  send(ctx, BoardCommand::Restart);
  return StepResult::CheckOnlyDone;
}

// Sets the board up before the target gets power: first the rate and parity toward the target,
// then the result state and the voltage, then the power, and last the command that starts the
// handshake.
void BoardLink::startTargetHandshake(SessionContext& ctx) {
  auto& link = ctx.link;
  const BoardSettings& b = ctx.settings.board;
  const auto parity = static_cast<uint8_t>(link.protocolVariant != 0 ? 1 : 0);
  // The rate travels as a code: 2400 baud is 2400 / 1200 = 2. The parity flag is 1 for any
  // protocol variant other than 0.
  send(ctx, BoardCommand::LinkBaud, {boardRateCode(ctx.settings.minBaud), parity});
  link.pauseMs(kTargetBaudDelayMs);
  const uint8_t v = b.svccVoltage, s = boardSupplyCode(b);
  send(ctx, BoardCommand::ResultState, {0x00});
  send(ctx, BoardCommand::Voltage, {v});
  send(ctx, BoardCommand::PowerOn, {s, v});
  // Power can have been kept only by an earlier session, so the first one sends 0 even with the
  // setting on.
  const auto keep = static_cast<uint8_t>(ctx.sessionsBefore > 0 && b.keepPowerOnline ? 1 : 0);
  send(
      ctx, BoardCommand::StartTarget,
      {v, static_cast<uint8_t>(ctx.settings.rs485Download ? 1 : 0), s, boardPowerOnDelay(b), keep});
}

// Changes the rate between board and target; the host's own link to the board is not touched. With
// a confirmation given, the target's byte must arrive and match before the board is told the new
// rate.
StepResult BoardLink::changeTargetBaud(SessionContext& ctx, uint32_t rate,
                                       std::optional<uint8_t> confirmation) {
  auto& link = ctx.link;
  if (confirmation) {
    link.startTimer(kConfirmationTimeoutMs);
    ctx.rx.reset();
    uint8_t byte = 0;
    for (;;) {
      if (!link.running()) return StepResult::Terminated;
      if (link.lost()) return StepResult::PortLost;
      if (link.timerExpired()) return StepResult::Timeout;
      // The confirmation is a bare byte and not a frame, so it is read past the frame receiver,
      // within 2 seconds.
      if (link.read(&byte, 1) == 1) break;
    }
    if (byte != *confirmation) return StepResult::WrongAnswer;
    link.pauseMs(kConfirmedBaudDelayMs);
  }
  const auto parity = static_cast<uint8_t>(link.protocolVariant != 0 ? 1 : 0);
  // 115200 baud gives code 96, the highest of the plain codes; 230400 gives 0x80 + 2 = 0x82.
  send(ctx, BoardCommand::LinkBaud, {boardRateCode(rate), parity});
  link.pauseMs(kTargetBaudDelayMs);
  return StepResult::Success;
}

// Called with the outcome for good and failed sessions alike. The power is cut first unless it is
// to be kept, then the result is stated and online mode ended; the commands are not answered, so
// pauses separate the steps.
void BoardLink::endSession(SessionContext& ctx, bool success) {
  auto& link = ctx.link;
  const bool keep = keepsPowerOnline(ctx);
  const auto x = static_cast<uint8_t>(success ? 1 : 0);
  const Operation op = ctx.settings.operation;
  if (!keep) send(ctx, BoardCommand::PowerOff);
  send(ctx, BoardCommand::ResultState, {x});
  link.pauseMs(kEndStepDelayMs);
  send(ctx, BoardCommand::EndOnline);
  if (op != Operation::DownloadIntoBoard && op != Operation::CleanBoard) {
    const BoardSettings& b = ctx.settings.board;
    // With power kept, the supply is switched on again after online mode has ended, with the same
    // supply code and voltage as at the start.
    if (keep) {
      link.pauseMs(kEndStepDelayMs);
      send(ctx, BoardCommand::PowerOn, {boardSupplyCode(b), b.svccVoltage});
    }
    if (!ctx.settings.silent) {
      link.pauseMs(kEndStepDelayMs);
      send(ctx, BoardCommand::ResultSignal, {x});
    }
  }
  // Stays last and unconditional, so the board is released on every path through here.
  send(ctx, BoardCommand::Release);
}

// Gives the control chip's firmware fitted to the chip on the link, or nothing after logging why
// the file could not be loaded.
std::optional<std::vector<uint8_t>> BoardLink::controlChipImage(SessionContext& ctx) {
  if (controlFirmware_.empty()) {
    if (auto why = prepare(Operation::ProgramBoardControlChip, ctx.selected)) {
      ctx.log.log(lineOf(*why));
      ctx.causeDetail = why->in(ctx.log.language());
      return std::nullopt;
    }
  }
  const auto& t = ctx.target;
  // The variant comes from the status the target has reported, so the handshake must be over
  // before this call.
  const uint8_t variant = controlChipVariantByte(t.statusWord(status_pos::kMagicHigh),
                                                 t.firmwareVersion, t.statusByte(45));
  return controlChipFirmware(controlFirmware_, variant);
}

}  // namespace vor
