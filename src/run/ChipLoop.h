#pragma once
// The one loop that runs chips on a port, for every front end (one port, a gang, the release
// program, the window): the session over the port, a USB writer or an offline board relaying
// to its chip; one chip, or in repeat mode chip after chip with the countdown between them; each
// chip's serial numbers reserved before its erase and settled after it; each chip's row in the
// production record; the outcome with its exit status. A front end gives the sinks its user
// sees and hears; the loop never touches a window or a terminal.
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/DownloadSession.h"
#include "engine/RepeatLoop.h"
#include "run/ChipHooks.h"
#include "run/RunStatus.h"

namespace vor {
class BoardLink;
}

namespace vor::run {

// An off-line image takes the series' next numbers as the board's first ones, and the series
// goes on by this many chips (the board numbers its chips itself, unseen by the station).
constexpr uint32_t kDefaultBoardChips = 1000;

// What a front end gives the loop of one port.
struct PortFrontEnd {
  LogSink* log = nullptr;  // required
  ProgressSink* progress = nullptr;
  SoundSink* sound = nullptr;
  NoticeSink* notice = nullptr;
  std::function<void(const MessagePair&)> waitingHint;
  PortOpener openPort;  // unset: SerialPort::open
  UsbOpener openUsb;    // unset: the attached writers through libusb
  // A board that answers relays to its chip and runs the board's own operations; unset: one
  // that never updates the board's firmware. Not owned.
  BoardLink* board = nullptr;
  // What an off-line image carries beyond the settings: the exchange as its page holds it, and
  // how many chips the board may number from the series before the series goes on.
  UserExchange boardExchange;
  uint32_t boardChips = 0;  // 0: kDefaultBoardChips
  // After each countdown of a repeat run, before the next chip (a fresh settings snapshot, the
  // next USB writer); false ends the run as stopped.
  std::function<bool(DownloadSession& session)> beforeNext;
  // After each chip that counts, with the number of chips so far.
  std::function<void(int chips)> chipCounted;
};

// What a line asks of a run around repeat mode.
struct RunRules {
  int count = 0;           // stop after this many good chips (0: no limit)
  bool keepGoing = false;  // a failed chip does not end a repeat run: the next one is awaited
  int retries = 0;         // a chip the line failed is tried again up to this often
  // Shared by the ports of a gang, so that count is the gang's total; null: this port's own.
  std::shared_ptr<std::atomic<int>> goodChips;
};

// How a port's run ended.
struct PortOutcome {
  int status = kExitSuccess;
  StepResult last = StepResult::Success;
  SessionReport report;         // completed: the cause is set for every failure
  int chips = 0;                // chips that count as done
  int failedChips = 0;          // chips that failed and were passed over (keep going)
  std::string chipId, serials;  // of the last chip
  double seconds = 0;
  bool stoppedInCountdown = false;
  LoopOutcome loop;  // the loop's own account (successes, trim)
};

class PortRun {
 public:
  // settings is copied; the table and the clock must outlive the run.
  PortRun(const DownloadSettings& settings, const ModelTable& table, PortFrontEnd frontEnd,
          ChipHooks hooks, Clock& clock = SystemClock::instance());
  ~PortRun();
  PortRun(const PortRun&) = delete;
  PortRun& operator=(const PortRun&) = delete;

  // Runs the port to its end; once.
  PortOutcome run(bool repeat, int delayChoice, const RunRules& rules = {});
  // Safe from any thread and from a signal handler; remembered before run() starts.
  void stop() { session_->stop(); }
  DownloadSession& session() { return *session_; }
  const DownloadSettings& settings() const { return settings_; }

 private:
  void chipEnded(bool succeeded, StepResult result);
  // The line's chip-data program for the chip at hand (a retried chip keeps what it was given).
  bool fetchChipData(const ModelRecord& model, const TargetInfo& target,
                     std::vector<ChipData>& data, OwnedMessage& refusal);
  ChipFacts chipFacts(const std::string& model, const TargetInfo& target);
  // The on-result program, told how the chip ended.
  void reportChipResult(const SessionReport& report, const TargetInfo& target, double seconds);
  // An off-line image: the exchange placed by the on-line rule, the board's block of serial
  // numbers (said in block) and the exchange handed to the board. The refusal, if any.
  std::optional<OwnedMessage> prepareOfflineImage(std::optional<OwnedMessage>& block);

  DownloadSettings settings_;
  const ModelTable& table_;
  PortFrontEnd frontEnd_;
  ChipHooks hooks_;
  Clock& clock_;
  std::unique_ptr<BoardLink> ownBoard_;
  std::unique_ptr<DownloadSession> session_;
  std::chrono::steady_clock::time_point chipStarted_;
  std::optional<std::array<SerialField, 2>> kept_;  // the numbers of the chip being tried
  std::optional<std::vector<ChipData>> keptData_;   // and its data from the line
  std::string dataSha256_;
  int dataExit_ = -1;
  std::string imageSha256_;
  bool retrying_ = false;
  PortOutcome outcome_;
};

}  // namespace vor::run
