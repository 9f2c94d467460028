#pragma once
// The window's download state, apart from its widgets: where the settings of each download (and
// of each next chip of a repeat run) come from, the chosen port, the repeat delay, the exchange
// an off-line image carries, and the serial series, store and record each chip is numbered and
// noted in. The window feeds it on its thread (explicitly, at the moments it used to read its
// controls); the download worker reads it there too and never sees a widget. What the worker
// has to report comes back through the session's signals, which the window turns into widget
// changes, so the same worker runs headless against a session of its own.
//
// Everything here lives on the window's thread; what the download thread needs is handed over
// by value in a DownloadOrder.
#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QObject>

#include "app/PortChoice.h"
#include "app/RunSummary.h"
#include "app/WorkerMailbox.h"
#include "engine/DownloadSettings.h"
#include "engine/UserExchange.h"
#include "extensions/SerialNumbers.h"
#include "model/ModelTable.h"
#include "project/LineCommands.h"
#include "run/ChipHooks.h"
#include "run/ProductionLine.h"

namespace vor {

// What the serial numbers and the record of a download come from, and the line's programs
// around each chip it programs.
struct SeriesInputs {
  SerialNumberSettings counters;  // the "Auto Increment" page's counters
  std::string series;             // the series numbered from; empty: the station's default one
  run::ProductionArgs record;     // the store and the station the chips' rows go to
  LineCommands commands;          // the production settings' programs
};

// One download as the worker takes it: everything the download thread reads, by value.
struct DownloadOrder {
  DownloadSettings settings;  // the port set: a device path, or "USBn" for a USB-link writer
  run::ChipHooks hooks;
  int usbWriter = 0;  // the USB-link writer's number; 0 over a serial port
  int repeatDelayChoice = 0;
  UserExchange boardExchange;
};

class WindowSession final : public QObject {
  Q_OBJECT

 public:
  // The settings of a download (or of a repeat run's next chip) as the controls hold them now;
  // none when the user refused them (a damaged image), after telling why.
  using SnapshotSource = std::function<std::optional<DownloadSettings>(Operation)>;
  // Before the first chip: the checks of the serial numbers and the hooks around each chip
  // (series, record); false after the user was told why nothing runs.
  using HooksSource =
      std::function<bool(Operation, DownloadSettings&, run::ChipHooks&, const WorkerPoster&)>;

  explicit WindowSession(const ModelTable& models, QObject* parent = nullptr);

  // --- fed by the window, on its thread ---
  void setSnapshotSource(SnapshotSource source) { snapshot_ = std::move(source); }
  // Without one, the hooks come from the series inputs (prepareChipHooks).
  void setHooksSource(HooksSource source) { hooks_ = std::move(source); }
  // The port list's entry ("name (device)", "VOR USB Writer (USBn)") or a typed device path.
  void setPortLabel(std::string label) { portLabel_ = std::move(label); }
  // The position in the repeat-delay list: the countdown lasts one second more.
  void setRepeatDelayChoice(int choice) { repeatDelay_ = std::max(0, choice); }
  void setBoardExchange(UserExchange exchange) { exchange_ = std::move(exchange); }
  void setSeriesInputs(SeriesInputs inputs) { series_ = std::move(inputs); }

  const ModelTable& models() const { return models_; }

  // --- what the worker asks, on the window's thread ---
  // The first chip's order: the snapshot, the hooks, the port. The window lets go of the port
  // (portClaimed) and the progress starts at 0 of 100. None when a source refused.
  std::optional<DownloadOrder> order(Operation operation, const WorkerPoster& post);
  // The next chip's settings of a repeat run; none when refused.
  std::optional<DownloadSettings> nextSnapshot(Operation operation);
  // The hooks from the series inputs: each chip's record row in a store opened from the inputs
  // (or in the record given: the ports of a gang share one), and for a download that writes,
  // the counters numbered from the series. Lines for the log and the series' moves go through
  // post, from the download thread. False when the counters cannot be used (said on stderr).
  bool prepareChipHooks(Operation operation, const ModelRecord& row, DownloadSettings& settings,
                        run::ChipHooks& hooks, const WorkerPoster& post,
                        std::shared_ptr<run::ProductionLine> record = nullptr) const;

  // --- what the worker reports, on the window's thread ---
  // Log, progress, notices, successes, waiting hints and series moves become signals; the rest
  // is the worker's own business and is ignored here.
  void report(const WorkerEvent& event);
  // The run is over (the download thread has ended). Closing: the window is going away.
  void endRun(const RunSummary& run, long long detectedModelKey, bool closing);

 signals:
  // A download is about to open this serial device: whoever holds it lets it go.
  void portClaimed(const std::string& devicePath);
  void logAppended(const std::string& text);
  void logCleared();
  void progressRangeSet(int low, int high);
  void progressSet(int value);
  // The bar moves on by step, no further than its end.
  void progressStepped(int step);
  void noticeRequested(vor::NoticeSink::Icon icon, const std::string& caption,
                       const std::string& text);
  void chipPassed();
  void waitingHintShown(const std::string& hint);
  void seriesMoved(int channel, const std::string& next);
  // A model found by Check MCU other than the chosen one comes as its key (else -1).
  void runEnded(const vor::RunSummary& run, long long detectedModelKey, bool closing);

 private:
  bool ownHooks(Operation operation, DownloadSettings& settings, run::ChipHooks& hooks,
                const WorkerPoster& post) const;

  const ModelTable& models_;
  SnapshotSource snapshot_;
  HooksSource hooks_;
  std::string portLabel_;
  int repeatDelay_ = 0;
  UserExchange exchange_;
  SeriesInputs series_;
  int progressStep_ = 1;
};

}  // namespace vor
