#include "run/ChipLoop.h"

#include <optional>

#include "board/BoardLink.h"
#include "platform/SerialPort.h"
#include "support/Format.h"

namespace vor::run {

namespace {

constexpr MessagePair kBoardSerials{
    "  Serial numbers for the board's chips: %s (up to %u chips)\r\n",
    "  下载板芯片的序列号: %s (最多 %u 片)\r\n"};
constexpr MessagePair kBoardSerialsRefused{"  %s\r\n", "  %s\r\n"};

PortOpener serialOpener(Language lang) {
  return [lang](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(lang);
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
}

std::string boardSerialText(const SerialNumberSettings& s) {
  std::string out;
  if (s.code.enabled) out += "code=" + toText(s.code.value, 10);
  if (s.eeprom.enabled)
    out += std::string(out.empty() ? "" : " ") + "eeprom=" + toText(s.eeprom.value, 10);
  return out;
}

}  // namespace

PortRun::PortRun(const DownloadSettings& settings, const ModelTable& table, PortFrontEnd frontEnd,
                 ChipHooks hooks, Clock& clock)
    : settings_(settings), frontEnd_(std::move(frontEnd)), hooks_(std::move(hooks)), clock_(clock) {
  SessionSinks sinks{*frontEnd_.log, frontEnd_.progress, frontEnd_.sound, frontEnd_.notice};
  sinks.waitingHint = frontEnd_.waitingHint;
  sinks.reserveSerials = hooks_.reserveSerials;
  PortOpener open = frontEnd_.openPort ? frontEnd_.openPort : serialOpener(settings_.language);
  session_ = std::make_unique<DownloadSession>(settings_, table, sinks, clock_, std::move(open));
  if (frontEnd_.openUsb) session_->setUsbOpener(frontEnd_.openUsb);
  if (!frontEnd_.board) {
    BoardLinkConfig config;
    config.notice = frontEnd_.notice;
    ownBoard_ = std::make_unique<BoardLink>(config);
    frontEnd_.board = ownBoard_.get();
  }
  session_->setBoardBridge(frontEnd_.board);
}

PortRun::~PortRun() = default;

void PortRun::chipEnded(bool succeeded, StepResult result) {
  DownloadSession& s = *session_;
  outcome_.chipId = chipIdText(s.target());
  const bool blocksSent = succeeded || s.report().blocksSent;
  // The record holds what the chip holds: numbers given back were never written.
  outcome_.serials = hooks_.serialValues && blocksSent ? hooks_.serialValues() : std::string();
  // A port that could not be opened met no chip: one line in the log, no row. Nor did loading
  // or cleaning a board (the board's chips are programmed off line, unseen by the station).
  const bool boardOnly = settings_.operation == Operation::DownloadIntoBoard ||
                         settings_.operation == Operation::CleanBoard;
  if (hooks_.recordChip && !s.portOpenFailed() && !boardOnly) {
    const SessionReport report =
        completedReport(s.report(), result, s.portOpenFailed(), settings_, s.target());
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - chipStarted_).count() -
        report.waitedMs / 1000.0;
    hooks_.recordChip({report, s.target(), settings_, seconds > 0 ? seconds : 0, outcome_.serials});
  }
  if (hooks_.afterChip) hooks_.afterChip(succeeded, blocksSent);
}

PortOutcome PortRun::run(bool repeat, int delayChoice) {
  const auto started = std::chrono::steady_clock::now();
  chipStarted_ = started;
  TraceLog loopLog(*frontEnd_.log, clock_, settings_.language);
  loopLog.setDebugMode(settings_.debugMode);
  loopLog.setKeepLog(settings_.keepLogInDebug);

  // The block an off-line image took, told after the session: the session clears the log
  // when it starts (the window's log pane with it).
  std::optional<std::string> boardBlock;
  uint32_t boardChips = 0;
  if (settings_.operation == Operation::DownloadIntoBoard) {
    SerialNumberSettings serials;
    if (hooks_.reserveBoardSerials) {
      const uint32_t chips = frontEnd_.boardChips ? frontEnd_.boardChips : kDefaultBoardChips;
      OwnedMessage why;
      if (!hooks_.reserveBoardSerials(chips, settings_.options, serials, why)) {
        loopLog.logf(kBoardSerialsRefused, why.in(settings_.language).c_str());
        outcome_.last = StepResult::FailureReported;
        outcome_.report.cause = FailureCause::Refused;
        outcome_.report.detail = why.in(settings_.language);
        outcome_.report.chosenModel = settings_.modelName;
        outcome_.status = kExitBadInput;
        return outcome_;
      }
      boardBlock = boardSerialText(serials);
      boardChips = chips;
    }
    frontEnd_.board->setOfflineExtras(serials, frontEnd_.boardExchange);
  }

  auto counted = [&] {
    ++outcome_.chips;
    chipEnded(true, StepResult::Success);
    if (frontEnd_.chipCounted) frontEnd_.chipCounted(outcome_.chips);
  };
  auto nextChip = [&] {
    chipStarted_ = std::chrono::steady_clock::now();
    return !frontEnd_.beforeNext || frontEnd_.beforeNext(*session_);
  };
  const LoopOutcome loop =
      runDownloadLoop(*session_, loopLog, clock_, repeat, delayChoice, counted, nextChip);
  if (boardBlock) loopLog.logf(kBoardSerials, boardBlock->c_str(), boardChips);
  // The last chip failed (a stop in the countdown comes after a success, already counted).
  if (!loop.stoppedInCountdown && (loop.last != StepResult::Success || loop.trimFailed))
    chipEnded(false, loop.last);
  DownloadSession& s = *session_;
  outcome_.last = loop.last;
  outcome_.stoppedInCountdown = loop.stoppedInCountdown;
  outcome_.loop = loop;
  outcome_.report =
      completedReport(s.report(), loop.last, s.portOpenFailed(), settings_, s.target());
  outcome_.status = exitStatusFor(outcome_.report, loop.last, s.portOpenFailed());
  if (outcome_.status == kExitSuccess && outcome_.report.cause != FailureCause::None)
    outcome_.status = kExitFailed;
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return outcome_;
}

}  // namespace vor::run
