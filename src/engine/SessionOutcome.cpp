// How a session ends: the report of its stage and cause, the outcome's sound and last log line,
// the closing frame of the older boot loaders, and the refusal of data a chip cannot take.
#include <string>

#include "engine/DownloadSession.h"
#include "engine/IspFrame.h"
#include "engine/SessionContext.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kComplete{"  Complete !\r\n", "操作成功 !\r\n"};
constexpr MessagePair kTrimFailed{
    "  Program code Complete !\r\n  Frequerency trim fail !\r\n"
    "  Frequerency trim error is too large !\r\n",
    "  程序代码下载完成 !\r\n  频率调节失败 !\r\n  频率调节误差太大 !\r\n"};
constexpr MessagePair kTerminated{"\r\nTerminated !", "\r\n被用户终止 !"};
constexpr MessagePair kDownloadFailed{"\r\nDownload failed !", "\r\n下载失败 !"};
constexpr MessagePair kDownloadFailedVersion{
    "\r\nDownload failed ! (%s)\r\n\r\nPlease using the newest software !",
    "\r\n下载失败 ! (%s)\r\n\r\n请使用最新版本的软件 !"};
constexpr MessagePair kRepowerBoard{
    "Please re-power-on for B3/B2\r\nand switch S2 to download mode !\r\n",
    "请给脱机下载板重新上电\r\n并将拨动开关切换到下载用户代码模式 !"};
// The warning exists only in Chinese.
constexpr std::string_view kOldChipWarning =
    "此芯片可能是翻新的旧产品, 建议不要使用, 请联系厂家购买新的芯片 !";
constexpr MessagePair kPortLost{"\r\nDownload failed : the serial port was lost !",
                                "\r\n下载失败 : 串口已断开 !"};
constexpr MessagePair kDataBeyondLimit{
    "  The code holds data up to 0x%04X, but this chip takes only 0x%04X bytes here ; nothing "
    "was written .\r\n",
    "  程序代码的数据直到 0x%04X, 但此芯片在此只能接受 0x%04X 字节 ; 没有写入任何内容 .\r\n"};
constexpr uint8_t kSessionEndCommand = 0x82;
constexpr uint32_t kSessionEndDelayMs = 50;

void errorSound(SoundSink& sound, int times) {
  for (int i = 0; i < times; ++i) sound.error();
}

// "VOR-ISP (V6.85)" gives "6.85"; empty when the title has no version.
std::string titleVersion(const std::string& title) {
  static constexpr std::string_view kPrefix = "VOR-ISP (V";
  // rfind with start position 0 can match only at the very beginning, so this is a "starts with"
  // test. For "VOR-ISP (V6.85)" the prefix takes 10 characters, the bracket is found at 14, and
  // the four characters between are returned.
  if (title.rfind(kPrefix, 0) != 0) return {};
  auto close = title.find(')', kPrefix.size());
  if (close == std::string::npos) return {};
  return title.substr(kPrefix.size(), close - kPrefix.size());
}

}  // namespace

// Writes report_ directly, as it gets no SessionContext to leave a cause in. The cause is set here
// because causeOfResult would reduce FailureReported to Other. The text is formatted again for the
// report, so the reason survives there even when debug mode keeps it out of the log.
void DownloadSession::refuseDataBeyond(TraceLog& log, SoundSink& sound, uint32_t end,
                                       uint32_t limit) {
  sound.error();
  log.logf(kDataBeyondLimit, end, limit);
  report_.result = StepResult::FailureReported;
  report_.cause = FailureCause::Refused;
  report_.detail = formatPrintf(kDataBeyondLimit.in(settings_.language), end, limit);
  // The log text is laid out with an indent and a line end; the report needs the bare sentence,
  // because failureText and failureLine build one line around it.
  while (!report_.detail.empty() && (report_.detail.back() == '\n' ||
                                     report_.detail.back() == '\r' || report_.detail.back() == ' '))
    report_.detail.pop_back();
  if (report_.detail.rfind("  ", 0) == 0) report_.detail.erase(0, 2);
}

// A cause noted by the step itself wins over one derived from the result, and then the function
// returns early. Fields without a condition are overwritten, while model and detail keep what they
// held when the context has nothing to offer.
void DownloadSession::fillReport(const SessionContext& ctx, StepResult result) {
  SessionReport& r = report_;
  r.result = result;
  r.stage = ctx.stage;
  // A fastBaud of 0 means no fast rate was set, so the link's own rate is reported.
  r.baud = ctx.fastBaud != 0 ? ctx.fastBaud : ctx.link.baud();
  r.waitedMs = ctx.handshakeWaitedMs;
  // CheckOnlyDone does not count here: the hint is about new code waiting for its clock source.
  r.powerCycleNeeded = clockSourceChange_ && result == StepResult::Success;
  r.blocksSent = ctx.blocksSent;
  if (ctx.target.model) r.detectedModel = ctx.target.modelName;
  if (!ctx.causeDetail.empty()) r.detail = ctx.causeDetail;
  if (ctx.cause != FailureCause::None) {
    r.cause = ctx.cause;
    // The chip's own answer stays in the report beside the cause it stands for.
    const bool password =
        r.cause == FailureCause::WrongPassword || r.cause == FailureCause::ChipLocked;
    if (password && ctx.rx.receivedLength() > 0) r.answerCode = ctx.rx.answerCode();
    return;
  }
  r.cause = causeOfResult(result);
  // The result stays Success while the cause does not, so report_.succeeded(), which looks at the
  // cause, turns false for a trim error beyond the tolerance.
  if (result == StepResult::Success && ctx.target.trimFailed())
    r.cause = FailureCause::TrimOutOfTolerance;
  // The answer that broke the step, unless the step refused a frame it never got.
  if (result == StepResult::WrongAnswer && ctx.rx.receivedLength() > 0)
    r.answerCode = ctx.rx.answerCode();
}

// Only plays sounds, logs and shows a notice; the report is filled separately by fillReport.
// Success is split by the trim error, just as it is there.
void DownloadSession::outcome(SessionContext& ctx, StepResult result) {
  SoundSink& sound = this->sound();
  Language lang = settings_.language;
  switch (result) {
    case StepResult::Success:
      if (!ctx.target.trimFailed()) {
        sound.information();
        ctx.log.log(kComplete);
        if (settings_.operation == Operation::ProgramBoardControlChip)
          sinks_.notice->notice(NoticeSink::Icon::Information, "", kRepowerBoard.in(lang));
      } else {
        errorSound(sound, 3);
        ctx.log.log(kTrimFailed);
      }
      break;
    case StepResult::Terminated:
      sound.simpleBeep();
      ctx.log.log(kTerminated);
      break;
    // No log line is written for this result here, only the three error tones.
    case StepResult::WrongModel:
      errorSound(sound, 3);
      break;
    case StepResult::CheckOnlyDone:
      ctx.log.log(kComplete);
      sound.information();
      break;
    case StepResult::PortLost:
      errorSound(sound, 3);
      ctx.log.log(kPortLost);
      break;
    case StepResult::WrongAnswer:
    case StepResult::Timeout: {
      errorSound(sound, 3);
      std::string version = titleVersion(settings_.windowTitle);
      if (!version.empty())
        ctx.log.logf(kDownloadFailedVersion, version.c_str());
      else
        ctx.log.log(kDownloadFailed);
      break;
    }
    // Reached by FailureReported and BoardReplaced, which get no closing line from here.
    default:
      sound.information();
      break;
  }
}

// Order matters: the end frame and the board's endSession need an open link, so both come before
// close(). The session counter rises for failed sessions too, and the notice comes last, when the
// port is closed and running_ has ended.
void DownloadSession::finish(SessionContext& ctx, StepResult result) {
  // A lost or closed port is skipped, since nothing can be sent on it.
  if (ctx.link.protocolVariant <= 2 && ctx.link.isOpen() && !ctx.link.lost()) {
    sendFrame(ctx.link, {kSessionEndCommand});
    clock_.sleepMs(kSessionEndDelayMs);
  }
  // The board is told of success even when the trim was out of tolerance, because that result is
  // still Success.
  const bool succeeded = result == StepResult::Success || result == StepResult::CheckOnlyDone;
  if (ctx.link.viaBoard && ctx.board && ctx.link.isOpen() && !ctx.link.lost())
    ctx.board->endSession(ctx, succeeded);
  ctx.link.close();
  running_.end();
  ++sessionsRun_;
  if (oldChipWarning_) sinks_.notice->notice(NoticeSink::Icon::Warning, "", kOldChipWarning);
}

}  // namespace vor
