#include "app/production/PortsPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/DownloadWorker.h"
#include "app/LeftColumn.h"
#include "app/MainTexts.h"
#include "app/MainWindow.h"
#include "app/PortChoice.h"
#include "app/WindowSession.h"
#include "app/production/PortTile.h"
#include "app/production/ProductionSettings.h"
#include "app/production/ProductionTexts.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "platform/UsbDevice.h"
#include "run/PortsRun.h"
#include "support/Format.h"

namespace vor {

namespace t = production_texts;

namespace {

constexpr int kTileGap = 6;

// How many tiles fit side by side in the width.
int columnsFor(int width) {
  return std::max(1, (width + kTileGap) / (PortTile::kTileWidth + kTileGap));
}

// One port's sinks on its thread: the mailbox under the port's number, and the port's end.
// Over a USB writer (usbOrdinal > 0) the next chip's writer must be attached between two chips;
// Stop ends the wait.
class TileSinks final : public run::PortSinks {
 public:
  TileSinks(GangMailbox& box, size_t index, std::function<void()> wake, run::PortFrontEnd base,
            Language lang, int usbOrdinal, const std::function<int()>& countUsb, Clock& clock)
      : sinks_(box, index, std::move(wake)), base_(std::move(base)), lang_(lang) {
    if (usbOrdinal > 0)
      base_.beforeNext = [this, usbOrdinal, &countUsb, &clock](DownloadSession& session) {
        return awaitUsbWriter(session, usbOrdinal, countUsb, clock, sinks_, lang_);
      };
  }
  run::PortFrontEnd frontEnd() override {
    run::PortFrontEnd f = base_;
    f.log = &sinks_;
    f.progress = &sinks_;
    f.sound = &sinks_;
    f.notice = &sinks_;
    f.waitingHint = [this](const MessagePair& hint) {
      GangEvent e;
      e.kind = GangEvent::Kind::Hint;
      e.text = std::string(hint.in(lang_));
      sinks_.post(std::move(e));
    };
    f.chipCounted = [this](int chips) {
      GangEvent e;
      e.kind = GangEvent::Kind::ChipsDone;
      e.first = chips;
      sinks_.post(std::move(e));
    };
    return f;
  }
  void ended(const run::PortOutcome& outcome) override {
    GangEvent e;
    e.kind = GangEvent::Kind::PortEnded;
    e.report = outcome.report;
    e.first = outcome.status;
    sinks_.post(std::move(e));
  }

 private:
  GangPortSinks sinks_;
  run::PortFrontEnd base_;
  Language lang_;
};

}  // namespace

PortsPanel::PortsPanel(MainWindow& window, SettingsStore& settings, UserPrompts& prompts,
                       QWidget* parent)
    : QWidget(parent),
      window_(window),
      settings_(settings),
      prompts_(prompts),
      countUsb_([] { return countUsbWriters(); }),
      clock_(&SystemClock::instance()),
      play_([](WorkerEvent::Sound) { QApplication::beep(); }) {
  portLabel_ = new QLabel(this);
  portBox = new QComboBox(this);
  portBox->setEditable(true);
  portBox->setInsertPolicy(QComboBox::NoInsert);
  portBox->setMinimumContentsLength(24);
  add = new QPushButton(this);
  addAll = new QPushButton(this);
  summary = new QLabel(this);
  repeat = new QCheckBox(this);
  keepGoing = new QCheckBox(this);
  retriesLabel_ = new QLabel(this);
  retries = new QSpinBox(this);
  retries->setRange(0, 10);
  countLabel_ = new QLabel(this);
  count = new QSpinBox(this);
  count->setRange(0, 1000000);
  start = new QPushButton(this);
  stop = new QPushButton(this);
  stop->setEnabled(false);

  auto* first = new QHBoxLayout;
  first->addWidget(portLabel_);
  first->addWidget(portBox, 1);
  first->addWidget(add);
  first->addWidget(addAll);
  first->addWidget(summary, 1);
  auto* second = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{repeat, keepGoing, retriesLabel_, retries,
                                                    countLabel_, count})
    second->addWidget(w);
  second->addStretch(1);
  second->addWidget(start);
  second->addWidget(stop);

  tileArea_ = new QWidget;
  grid_ = new QGridLayout(tileArea_);
  grid_->setContentsMargins(0, 0, 0, 0);
  grid_->setSpacing(kTileGap);
  grid_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  scroll_ = new QScrollArea(this);
  scroll_->setWidget(tileArea_);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->setSpacing(4);
  layout->addLayout(first);
  layout->addLayout(second);
  layout->addWidget(scroll_, 1);

  connect(add, &QPushButton::clicked, this, [this] { addPort(portBox->currentText()); });
  connect(addAll, &QPushButton::clicked, this, [this] {
    refreshChoices();
    for (int i = 0; i < portBox->count(); ++i) {
      const QString text = portBox->itemText(i);
      if (!tileFor(portTargetOf(text.toStdString())) && !addPort(text)) break;
    }
  });
  connect(start, &QPushButton::clicked, this, [this] { startAll(); });
  connect(stop, &QPushButton::clicked, this, &PortsPanel::stopAll);
  // The window's own Stop, the one button a user reaches for, stops the gang as well.
  connect(window_.left()->stop, &QPushButton::clicked, this, &PortsPanel::stopAll);
  if (QAbstractItemModel* ports = window_.left()->port->model()) {
    connect(ports, &QAbstractItemModel::modelReset, this, &PortsPanel::refreshChoices);
    connect(ports, &QAbstractItemModel::rowsInserted, this, &PortsPanel::refreshChoices);
    connect(ports, &QAbstractItemModel::rowsRemoved, this, &PortsPanel::refreshChoices);
  }
  refreshChoices();
  // The ports of the last session come back; a port that is gone still gets its tile.
  const QString saved = qs(settings_.read(production_keys::kPorts));
  for (const QString& line : saved.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
    if (tiles_.size() < run::kMaxPorts) makeTile(line.toStdString());
  }
  applyTexts();
  relayout();
}

PortsPanel::~PortsPanel() {
  if (gang_) gang_->stopAll();
  if (thread_.joinable()) thread_.join();
}

void PortsPanel::setUsbOpener(UsbOpener opener, std::function<int()> countWriters) {
  openUsb_ = std::move(opener);
  countUsb_ = countWriters ? std::move(countWriters) : [] { return countUsbWriters(); };
}

void PortsPanel::refreshChoices() {
  const QString typed = portBox->currentText();
  portBox->clear();
  const QComboBox* ports = window_.left()->port;
  for (int i = 0; i < ports->count(); ++i) portBox->addItem(ports->itemText(i));
  portBox->setEditText(typed);
}

void PortsPanel::say(const QString& text) {
  prompts_.message(this, UserPrompts::Icon::Error, uiText(main_texts::kErrorCaption), text);
}

PortTile* PortsPanel::makeTile(const std::string& label) {
  auto* tile = new PortTile(label, tileArea_);
  connect(tile, &PortTile::removeRequested, this, [this, tile] { removePort(tile); });
  connect(tile, &PortTile::logRequested, this, [this, tile] { showLog(tile); });
  tiles_.push_back(tile);
  return tile;
}

PortTile* PortsPanel::tileFor(const PortTarget& target) const {
  const std::string port = sessionPortOf(target);
  for (PortTile* tile : tiles_)
    if (sessionPortOf(portTargetOf(tile->label())) == port) return tile;
  return nullptr;
}

bool PortsPanel::addPort(const QString& text) {
  const std::string label = text.trimmed().toStdString();
  const Language lang = currentLanguage();
  const PortTarget target = portTargetOf(label);
  if (label.empty() || target.kind == PortTarget::Kind::None) {
    say(uiText(formatPrintf(t::kBadPort.in(lang), label.c_str())));
    return false;
  }
  if (const PortTile* there = tileFor(target)) {
    say(uiText(formatPrintf(t::kTwice.in(lang), there->label().c_str())));
    return false;
  }
  if (tiles_.size() >= run::kMaxPorts) {
    say(uiText(formatPrintf(t::kTooMany.in(lang), static_cast<int>(run::kMaxPorts))));
    return false;
  }
  makeTile(label)->setRunning(running());
  savePorts();
  relayout();
  refreshSummary();
  return true;
}

void PortsPanel::removePort(PortTile* tile) {
  if (running()) return;
  std::erase(tiles_, tile);
  tile->deleteLater();
  savePorts();
  relayout();
  refreshSummary();
}

void PortsPanel::savePorts() {
  std::string lines;
  for (PortTile* tile : tiles_) lines += tile->label() + "\n";
  settings_.write(production_keys::kPorts, lines);
}

void PortsPanel::relayout() {
  const int columns = columnsFor(scroll_->viewport()->width());
  columns_ = columns;
  while (grid_->count() > 0) delete grid_->takeAt(0);
  for (size_t i = 0; i < tiles_.size(); ++i) {
    grid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    tiles_[i]->show();
  }
}

void PortsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (columnsFor(scroll_->viewport()->width()) != columns_) relayout();
}

void PortsPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refreshChoices();
  relayout();
}

bool PortsPanel::startAll() {
  const Language lang = currentLanguage();
  if (running()) return false;
  if (tiles_.empty()) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(main_texts::kNoDataCaption),
                     uiText(t::kNoPorts));
    return false;
  }
  if (window_.busy()) {
    say(uiText(t::kWindowBusy));
    return false;
  }
  // As the Download button: nothing to program, nothing starts.
  if (window_.buffers().code.bytes.empty() && window_.buffers().eeprom.bytes.empty()) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(main_texts::kNoDataCaption),
                     uiText(main_texts::kNoDataText));
    return false;
  }
  const bool repeated = repeat->isChecked() || count->value() > 0;
  const Operation operation = repeated ? Operation::RepeatedDownload : Operation::Download;
  // As the window's own download: its snapshot, none when the user refuses a damaged image.
  const std::optional<DownloadSettings> base = window_.session().nextSnapshot(operation);
  if (!base || !window_.acceptSerialNumbers(operation, *base)) return false;
  // One record and one series for every port, as the command line's gang.
  auto record = std::make_shared<run::ProductionLine>(ProductionSettings(settings_).args(), lang);
  std::vector<run::PortJob> jobs;
  std::vector<int> usbOrdinals;  // a USB port's writer number, else 0
  for (size_t i = 0; i < tiles_.size(); ++i) {
    run::PortJob job{tiles_[i]->label(), *base, {}};
    const PortTarget target = portTargetOf(job.port);
    job.settings.port = sessionPortOf(target);
    usbOrdinals.push_back(target.kind == PortTarget::Kind::UsbLink ? target.usbLink : 0);
    auto toTile = [this, i](WorkerEvent event) {
      GangEvent e;
      e.port = i;
      e.text = std::move(event.text);
      e.first = event.first;
      if (event.kind == WorkerEvent::Kind::SeriesNext) {
        e.kind = GangEvent::Kind::SeriesNext;
      } else if (event.kind != WorkerEvent::Kind::Log) {
        return;
      }
      post(std::move(e));
    };
    if (!window_.prepareChipHooks(operation, job.settings, job.hooks, toTile, record)) return false;
    job.hooks.recordChip = [this, i, inner = job.hooks.recordChip](const run::ChipRecord& chip) {
      if (inner) inner(chip);
      GangEvent e;
      e.port = i;
      e.kind = GangEvent::Kind::ChipEnded;
      e.report = chip.report;
      post(std::move(e));
    };
    jobs.push_back(std::move(job));
  }
  run::RunRules rules;
  rules.count = count->value();
  rules.keepGoing = keepGoing->isChecked();
  rules.retries = retries->value();
  for (PortTile* tile : tiles_) {
    tile->started();
    tile->setRunning(true);
  }
  window_.setBusy(true);
  setControlsIdle(false);
  refreshSummary();
  gang_ = std::make_unique<run::PortsRun>();
  const int delay = window_.repeatDelayChoice();
  const ModelTable& table = window_.models();
  run::PortFrontEnd base_front;
  base_front.openPort = openPort_;
  base_front.openUsb = openUsb_;
  base_front.boardExchange = window_.userExchangeSettings();
  thread_ = std::thread([this, jobs = std::move(jobs), repeated, delay, rules, &table, base_front,
                         usbOrdinals = std::move(usbOrdinals), lang] {
    gang_->run(
        jobs, table, repeated, delay,
        [&](size_t index) {
          return std::make_unique<TileSinks>(
              mailbox_, index, [this] { wake(); }, base_front, lang, usbOrdinals[index], countUsb_,
              *clock_);
        },
        rules, *clock_);
    GangEvent done;
    done.kind = GangEvent::Kind::Finished;
    post(std::move(done));
  });
  return true;
}

void PortsPanel::stopAll() {
  if (gang_) gang_->stopAll();
}

void PortsPanel::deliver() {
  if (delivering_) return;
  delivering_ = true;
  // One batch per call: what the ports post meanwhile wakes another call, which the window's
  // own events get their turn before, however fast the ports go.
  const std::vector<GangEvent> batch = mailbox_.takeAll();
  // A tile shows only the last progress of a batch.
  std::vector<size_t> lastProgress(tiles_.size(), SIZE_MAX);
  for (size_t i = 0; i < batch.size(); ++i)
    if (batch[i].kind == GangEvent::Kind::Progress && batch[i].port < tiles_.size())
      lastProgress[batch[i].port] = i;
  for (size_t i = 0; i < batch.size(); ++i) {
    const GangEvent& e = batch[i];
    if (e.kind == GangEvent::Kind::Progress && e.port < tiles_.size() && lastProgress[e.port] != i)
      continue;
    apply(e);
  }
  refreshSummary();
  delivering_ = false;
  // Events that came while a call was already delivering have no wake-up of their own.
  if (!mailbox_.empty()) wake();
}

void PortsPanel::post(GangEvent event) {
  if (mailbox_.post(std::move(event))) wake();
}

void PortsPanel::wake() {
  QMetaObject::invokeMethod(
      this, [this] { deliver(); }, Qt::QueuedConnection);
}

void PortsPanel::apply(const GangEvent& e) {
  using Kind = GangEvent::Kind;
  if (e.kind == Kind::Finished) return finish();
  if (e.port >= tiles_.size()) return;
  PortTile* tile = tiles_[e.port];
  switch (e.kind) {
    case Kind::Log:
      tile->appendLog(e.text);
      break;
    case Kind::Progress:
      tile->showProgress(e.first, e.second);
      break;
    case Kind::Hint:
      tile->setToolTip(uiText(e.text));
      break;
    case Kind::Sound:
      play_(static_cast<WorkerEvent::Sound>(e.first));
      break;
    case Kind::ChipEnded:
      tile->chipEnded(e.report);
      emit chipRecorded();
      break;
    case Kind::ChipsDone:
      tile->setChips(e.first);
      window_.setPassTimes(window_.passTimes() + 1);
      break;
    case Kind::SeriesNext:
      window_.showSeriesNext(e.first, e.text);
      break;
    case Kind::PortEnded:
      tile->ended(e.report);
      tile->setToolTip({});
      break;
    case Kind::Finished:
      break;
  }
}

void PortsPanel::finish() {
  if (thread_.joinable()) thread_.join();
  gang_.reset();
  for (PortTile* tile : tiles_) tile->setRunning(false);
  setControlsIdle(true);
  window_.setBusy(false);
  refreshSummary();
  emit finished();
}

void PortsPanel::setControlsIdle(bool idle) {
  for (QWidget* w : std::initializer_list<QWidget*>{start, add, addAll, portBox, repeat, keepGoing,
                                                    retries, count})
    w->setEnabled(idle);
  stop->setEnabled(!idle);
}

void PortsPanel::refreshSummary() {
  int chips = 0, failed = 0;
  for (const PortTile* tile : tiles_) {
    chips += tile->chips();
    failed += tile->failedChips();
  }
  summary->setText(tiles_.empty()
                       ? uiText(t::kNoPorts)
                       : uiText(formatPrintf(t::kSummary.in(currentLanguage()),
                                             static_cast<int>(tiles_.size()), chips, failed)));
}

void PortsPanel::showLog(PortTile* tile) {
  QDialog dialog(this);
  dialog.setWindowTitle(
      uiText(formatPrintf(t::kLogTitle.in(currentLanguage()), tile->label().c_str())));
  auto* text = new QPlainTextEdit(&dialog);
  text->setReadOnly(true);
  text->setPlainText(uiText(tile->log()));
  text->verticalScrollBar()->setValue(text->verticalScrollBar()->maximum());
  auto* layout = new QVBoxLayout(&dialog);
  layout->addWidget(text);
  dialog.resize(640, 420);
  dialog.exec();
}

void PortsPanel::applyTexts() {
  portLabel_->setText(uiText(t::kPort));
  portBox->setToolTip(uiText(t::kPortTip));
  add->setText(uiText(t::kAdd));
  addAll->setText(uiText(t::kAddAll));
  repeat->setText(uiText(t::kRepeat));
  repeat->setToolTip(uiText(t::kRepeatTip));
  keepGoing->setText(uiText(t::kKeepGoing));
  keepGoing->setToolTip(uiText(t::kKeepGoingTip));
  retriesLabel_->setText(uiText(t::kRetries));
  retries->setToolTip(uiText(t::kRetriesTip));
  countLabel_->setText(uiText(t::kCount));
  count->setToolTip(uiText(t::kCountTip));
  start->setText(uiText(t::kStartAll));
  stop->setText(uiText(t::kStopAll));
  for (PortTile* tile : tiles_) tile->applyTexts();
  refreshSummary();
}

}  // namespace vor
