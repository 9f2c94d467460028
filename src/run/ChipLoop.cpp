#include "run/ChipLoop.h"

#include <optional>

#include "board/BoardLink.h"
#include "extensions/ExchangeRules.h"
#include "extensions/ExchangeSteps.h"
#include "platform/SerialPort.h"
#include "run/SerialSeries.h"
#include "support/Format.h"
#include "support/Sha256.h"

namespace vor::run {

namespace {

constexpr MessagePair kBoardSerials{
    "  Serial numbers for the board's chips: %s (up to %u chips)\r\n",
    "  下载板芯片的序列号: %s (最多 %u 片)\r\n"};
constexpr MessagePair kBoardSerialsRefused{"  %s\r\n", "  %s\r\n"};
constexpr MessagePair kRetry{"\r\nThe line failed: trying the chip again (%d of %d) ...\r\n",
                             "\r\n线路故障: 再次尝试此芯片 (第 %d 次, 共 %d 次) ...\r\n"};

// A failure of the line (no answer in time, a lost or damaged answer, the port gone for a
// moment) that another try of the same chip may well not meet.
bool lineFault(const SessionReport& r, StepResult result) {
  switch (r.cause) {
    case FailureCause::StatusFrameDamaged:
      return true;
    case FailureCause::Timeout:
    case FailureCause::WrongAnswer:
    case FailureCause::PortLost:
      return r.stage != SessionStage::Handshake || result != StepResult::Timeout;
    default:
      return false;
  }
}

// Whether a port that keeps going should wait for the next chip after this failure: not after a
// refusal (every chip would meet it), nor after a wrong password, which would spend the next
// chip's few tries as well.
bool worthNextChip(const SessionReport& r) {
  return r.cause != FailureCause::Refused && r.cause != FailureCause::WrongPassword &&
         r.cause != FailureCause::ChipLocked;
}

PortOpener serialOpener(Language lang) {
  return [lang](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(lang);
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
}

std::string boardSerialText(const SerialNumberSettings& s) {
  std::optional<Uint128> first[2];
  if (s.code.enabled) first[0] = s.code.value;
  if (s.eeprom.enabled) first[1] = s.eeprom.value;
  return serialValuesText(first);
}

}  // namespace

PortRun::PortRun(const DownloadSettings& settings, const ModelTable& table, PortFrontEnd frontEnd,
                 ChipHooks hooks, Clock& clock)
    : settings_(settings),
      table_(table),
      frontEnd_(std::move(frontEnd)),
      hooks_(std::move(hooks)),
      clock_(clock) {
  SessionSinks sinks{*frontEnd_.log, frontEnd_.progress, frontEnd_.sound, frontEnd_.notice};
  sinks.waitingHint = frontEnd_.waitingHint;
  if (hooks_.reserveSerials) {
    // A retried chip keeps the numbers it was given: they are handed out again.
    sinks.reserveSerials = [this](const ModelRecord& m, const HardwareOptions& o,
                                  std::array<SerialField, 2>& fields, OwnedMessage& why) {
      if (retrying_ && kept_) {
        fields = *kept_;
        return true;
      }
      const bool ok = hooks_.reserveSerials(m, o, fields, why);
      if (ok) kept_ = fields;
      return ok;
    };
  }
  if (!hooks_.commands.chipData.empty())
    sinks.chipData = [this](const ModelRecord& m, const TargetInfo& t, std::vector<ChipData>& data,
                            OwnedMessage& why) { return fetchChipData(m, t, data, why); };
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
  session_->setBeforeHandshake(&userFirmwareSteps());
}

PortRun::~PortRun() = default;

void PortRun::chipEnded(bool succeeded, StepResult result) {
  DownloadSession& s = *session_;
  outcome_.chipId = chipIdText(s.target());
  const bool blocksSent = succeeded || s.report().blocksSent;
  // Settled before the row is written: the row names every number the chip used up, those it
  // holds and those that could not go back (another port had taken a later one), so the record
  // explains every gap in a series. Numbers given back were never written and are not named.
  outcome_.serials = hooks_.afterChip ? hooks_.afterChip(succeeded, blocksSent) : std::string();
  // The chip is settled: a next try is a next chip, with numbers of its own.
  kept_.reset();
  retrying_ = false;
  // A port that could not be opened met no chip: one line in the log, no row. Nor did loading
  // or cleaning a board (the board's chips are programmed off line, unseen by the station).
  const bool boardOnly = settings_.operation == Operation::DownloadIntoBoard ||
                         settings_.operation == Operation::CleanBoard;
  if (!s.portOpenFailed() && !boardOnly &&
      (hooks_.recordChip || !hooks_.commands.onResult.empty())) {
    const SessionReport report =
        completedReport(s.report(), result, s.portOpenFailed(), settings_, s.target());
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - chipStarted_).count() -
        report.waitedMs / 1000.0;
    if (seconds < 0) seconds = 0;
    if (hooks_.recordChip)
      hooks_.recordChip(
          {report, s.target(), settings_, seconds, outcome_.serials, dataSha256_, dataExit_});
    if (!hooks_.commands.onResult.empty()) reportChipResult(report, s.target(), seconds);
  }
  keptData_.reset();
  dataSha256_.clear();
  dataExit_ = -1;
}

ChipFacts PortRun::chipFacts(const std::string& model, const TargetInfo& target) {
  if (imageSha256_.empty()) imageSha256_ = sha256Hex(settings_.codeImage);
  ChipFacts f;
  f.port = settings_.port;
  f.model = model;
  f.chipId = chipIdText(target);
  if (target.model) f.firmware = firmwareText(target);
  f.station = hooks_.station;
  f.serials = hooks_.serialValues ? hooks_.serialValues() : std::string();
  f.imageSha256 = imageSha256_;
  return f;
}

bool PortRun::fetchChipData(const ModelRecord& model, const TargetInfo& target,
                            std::vector<ChipData>& data, OwnedMessage& refusal) {
  if (retrying_ && keptData_) {
    data = *keptData_;
    return true;
  }
  const ChipDataOutcome got =
      run::fetchChipData(hooks_.commands, chipFacts(model.name, target),
                         [this] { return session_->runFlag().stopRequested(); });
  dataExit_ = got.exitStatus;
  if (!got.ok) {
    refusal = got.refusal;
    return false;
  }
  dataSha256_ = got.sha256;
  keptData_ = got.data;
  data = got.data;
  return true;
}

void PortRun::reportChipResult(const SessionReport& report, const TargetInfo& target,
                               double seconds) {
  ChipResultFacts facts;
  facts.chip =
      chipFacts(!report.detectedModel.empty() ? report.detectedModel : report.chosenModel, target);
  facts.chip.serials = outcome_.serials;
  facts.succeeded = report.succeeded();
  facts.stage = stageKey(report.stage);
  facts.cause = causeKey(report.cause);
  facts.seconds = seconds;
  facts.dataSha256 = dataSha256_;
  // The outcome is told whatever ended the chip, a stop included: only its time limit bounds it.
  if (auto warning = run::reportChipResult(hooks_.commands, facts, {}))
    frontEnd_.log->append(warning->in(settings_.language) + "\r\n");
}

std::optional<OwnedMessage> PortRun::prepareOfflineImage(std::optional<OwnedMessage>& block) {
  // The board places the exchange reply as an on-line download would: the same rule.
  const ModelRecord* model =
      settings_.modelIndex >= 0 && static_cast<size_t>(settings_.modelIndex) < table_.size()
          ? &table_.at(static_cast<size_t>(settings_.modelIndex))
          : nullptr;
  if (model) {
    if (auto why = exchangePlacementRefusal(settings_.userExchange, settings_.serials,
                                            model->codeSize, settings_.options))
      return why;
  }
  SerialNumberSettings serials;
  if (hooks_.reserveBoardSerials) {
    const uint32_t chips = frontEnd_.boardChips ? frontEnd_.boardChips : kDefaultBoardChips;
    OwnedMessage why;
    if (!hooks_.reserveBoardSerials(chips, settings_.options, serials, why)) return why;
    block = formatPair(kBoardSerials, boardSerialText(serials).c_str(), chips);
  }
  frontEnd_.board->setOfflineExtras(serials, frontEnd_.boardExchange);
  return std::nullopt;
}

PortOutcome PortRun::run(bool repeat, int delayChoice, const RunRules& rules) {
  const auto started = std::chrono::steady_clock::now();
  chipStarted_ = started;
  TraceLog loopLog(*frontEnd_.log, clock_, settings_.language);
  loopLog.setDebugMode(settings_.debugMode);
  loopLog.setKeepLog(settings_.keepLogInDebug);

  // The block an off-line image took, told after the session: the session clears the log
  // when it starts (the window's log pane with it).
  std::optional<OwnedMessage> boardBlock;
  if (settings_.operation == Operation::DownloadIntoBoard) {
    if (auto why = prepareOfflineImage(boardBlock)) {
      loopLog.logf(kBoardSerialsRefused, why->in(settings_.language).c_str());
      outcome_.last = StepResult::FailureReported;
      outcome_.report.cause = FailureCause::Refused;
      outcome_.report.detail = why->in(settings_.language);
      outcome_.report.chosenModel = settings_.modelName;
      outcome_.status = kExitBadInput;
      return outcome_;
    }
  }

  auto enough = [&] {
    return rules.count > 0 &&
           (rules.goodChips ? rules.goodChips->load() : outcome_.chips) >= rules.count;
  };
  auto counted = [&] {
    ++outcome_.chips;
    if (rules.goodChips) ++*rules.goodChips;
    chipEnded(true, StepResult::Success);
    if (frontEnd_.chipCounted) frontEnd_.chipCounted(outcome_.chips);
  };
  bool countReached = false;
  auto nextChip = [&] {
    chipStarted_ = std::chrono::steady_clock::now();
    if (enough()) {
      countReached = true;
      return false;
    }
    return !frontEnd_.beforeNext || frontEnd_.beforeNext(*session_);
  };
  int retriesLeft = rules.retries;
  LoopOutcome loop;
  for (;;) {
    loop = runDownloadLoop(*session_, loopLog, clock_, repeat && !enough(), delayChoice, counted,
                           nextChip);
    const bool failed =
        !loop.stoppedInCountdown && (loop.last != StepResult::Success || loop.trimFailed);
    if (!failed) break;
    const SessionReport& r = session_->report();
    const bool stopped = session_->runFlag().stopRequested() || r.cause == FailureCause::Stopped ||
                         loop.last == StepResult::Terminated;
    if (!stopped && retriesLeft > 0 && lineFault(r, loop.last)) {
      --retriesLeft;
      retrying_ = true;
      loopLog.logf(kRetry, rules.retries - retriesLeft, rules.retries);
      session_->runFlag().start();
      continue;
    }
    chipEnded(false, loop.last);
    retriesLeft = rules.retries;
    // A port that goes on after a failure: the next chip after the countdown, unless the user
    // stopped or the chip must not be tried again (its password tries would be spent).
    if (stopped || !rules.keepGoing || !repeat || !worthNextChip(r)) break;
    ++outcome_.failedChips;
    if (!repeatCountdown(*session_, loopLog, clock_, delayChoice) || !nextChip()) {
      loop.stoppedInCountdown = true;
      loop.last = countReached ? StepResult::Success : StepResult::Terminated;
      break;
    }
  }
  if (countReached) {
    loop.last = StepResult::Success;
    loop.stoppedInCountdown = false;
  }
  if (boardBlock) loopLog.log(*boardBlock);
  DownloadSession& s = *session_;
  outcome_.last = loop.last;
  outcome_.stoppedInCountdown = loop.stoppedInCountdown;
  outcome_.loop = loop;
  // A run that reached its count ended as it should, whatever ended the last wait.
  outcome_.report =
      countReached
          ? completedReport({}, StepResult::Success, false, settings_, s.target())
          : completedReport(s.report(), loop.last, s.portOpenFailed(), settings_, s.target());
  outcome_.status = exitStatusFor(outcome_.report, loop.last, s.portOpenFailed());
  if (outcome_.status == kExitSuccess && outcome_.report.cause != FailureCause::None)
    outcome_.status = kExitFailed;
  // A store that could not give a number is an outage of the line, not bad input.
  if (outcome_.report.cause == FailureCause::Refused && hooks_.storeFailed && hooks_.storeFailed())
    outcome_.status = kExitFailed;
  outcome_.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  return outcome_;
}

}  // namespace vor::run
