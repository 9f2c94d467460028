#include "app/WindowSession.h"

#include <utility>

#include "engine/Programming.h"
#include "gui/Language.h"
#include "run/SerialSeries.h"
#include "support/Format.h"

namespace vor {

namespace {
constexpr int kProgressMaximum = 100;  // the engine reports programming in percent
}  // namespace

WindowSession::WindowSession(const ModelTable& models, QObject* parent)
    : QObject(parent), models_(models) {}

std::optional<DownloadOrder> WindowSession::order(Operation operation, const WorkerPoster& post) {
  const PortTarget port = portTargetOf(portLabel_);
  std::optional<DownloadSettings> settings = nextSnapshot(operation);
  if (!settings) return std::nullopt;
  DownloadOrder o;
  o.settings = std::move(*settings);
  const bool ready = hooks_ ? hooks_(operation, o.settings, o.hooks, post)
                            : ownHooks(operation, o.settings, o.hooks, post);
  if (!ready) return std::nullopt;
  // A USB-link entry runs the session over the writer of its number.
  const bool usb = port.kind == PortTarget::Kind::UsbLink;
  o.settings.port = sessionPortOf(port);
  o.usbWriter = usb ? port.usbLink : 0;
  o.repeatDelayChoice = repeatDelay_;
  o.boardExchange = exchange_;
  // Another holder of the download port would keep the session from opening it.
  if (!usb) emit portClaimed(port.devicePath);
  progressStep_ = 1;
  emit progressRangeSet(0, kProgressMaximum);
  emit progressSet(0);
  return o;
}

std::optional<DownloadSettings> WindowSession::nextSnapshot(Operation operation) {
  if (!snapshot_) return std::nullopt;
  return snapshot_(operation);
}

bool WindowSession::ownHooks(Operation operation, DownloadSettings& settings, run::ChipHooks& hooks,
                             const WorkerPoster& post) const {
  if (settings.modelIndex < 0 || static_cast<size_t>(settings.modelIndex) >= models_.size())
    return true;
  return prepareChipHooks(operation, models_.at(static_cast<size_t>(settings.modelIndex)), settings,
                          hooks, post);
}

bool WindowSession::prepareChipHooks(Operation operation, const ModelRecord& row,
                                     DownloadSettings& settings, run::ChipHooks& hooks,
                                     const WorkerPoster& post,
                                     std::shared_ptr<run::ProductionLine> record) const {
  const Language lang = currentLanguage();
  if (!record) record = std::make_shared<run::ProductionLine>(series_.record, lang);
  auto logLine = [post](const std::string& text) {
    WorkerEvent e;
    e.text = text + "\r\n";
    post(std::move(e));
  };
  run::ProductionLine::recordInto(
      record, hooks, [logLine](const std::string& warning) { logLine("  " + warning); });
  if (operation == Operation::CheckOnly) return true;
  if (programsCodeImage(operation)) hooks.commands = series_.commands;
  SerialNumberSettings counters = series_.counters;
  if (row.eepromSize == 0) counters.eeprom.enabled = false;
  if (operation == Operation::ProgramBoardControlChip || operation == Operation::CleanBoard)
    counters = {};
  run::SerialArgs serial = run::serialArgsFrom(counters);
  serial.series = series_.series;
  record->keepSeries(serial);
  serial.output = [logLine](bool, const std::string& line) { logLine("  " + line); };
  serial.seriesNext = [post](int channel, const Uint128& next) {
    WorkerEvent e = WorkerEvent::of(WorkerEvent::Kind::SeriesNext, channel);
    e.text = toText(next, 10);
    post(std::move(e));
  };
  run::GlobalOptions global;
  global.lang = lang == Language::Chinese ? "zh" : "en";
  return run::prepareSerialNumbers(serial, row, global, settings, hooks);
}

void WindowSession::report(const WorkerEvent& event) {
  using Kind = WorkerEvent::Kind;
  switch (event.kind) {
    case Kind::Log:
      emit logAppended(event.text);
      break;
    case Kind::ClearLog:
      emit logCleared();
      break;
    case Kind::ProgressRange:
      emit progressRangeSet(event.first, event.second);
      break;
    case Kind::ProgressPosition:
      emit progressSet(event.first);
      break;
    case Kind::ProgressStepSize:
      progressStep_ = event.first;
      break;
    case Kind::ProgressStep:
      emit progressStepped(progressStep_);
      break;
    case Kind::Notice:
      emit noticeRequested(static_cast<NoticeSink::Icon>(event.first), event.caption, event.text);
      break;
    case Kind::Success:
      emit chipPassed();
      break;
    case Kind::WaitingHint:
      emit waitingHintShown(event.text);
      break;
    case Kind::SeriesNext:
      emit seriesMoved(event.first, event.text);
      break;
    case Kind::Sound:
    case Kind::NextSnapshot:
    case Kind::Done:
      break;
  }
}

void WindowSession::endRun(const RunSummary& run, long long detectedModelKey, bool closing) {
  emit runEnded(run, detectedModelKey, closing);
}

}  // namespace vor
