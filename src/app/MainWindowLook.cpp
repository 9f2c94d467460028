// What the window shows around the work: the status bar, the result banner, and a place and
// size on the screen that fit its free area.
#include <QAbstractItemModel>
#include <QComboBox>
#include <QGuiApplication>
#include <QScreen>

#include "app/LeftColumn.h"
#include "app/MainWindow.h"
#include "app/ModelCombo.h"
#include "app/PortChoice.h"
#include "app/PortSelector.h"
#include "app/ResultBanner.h"
#include "app/RightPart.h"
#include "app/StatusLine.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"

namespace vor {

namespace s = settings;

namespace {

// Room left for the window manager's frame and title bar, which are not known before the
// window is shown.
constexpr int kFrameAllowanceWidth = 16;
constexpr int kFrameAllowanceHeight = 48;
// The share of the screen's free area that the window takes at its first start.
constexpr int kSharePercentWidth = 85;
constexpr int kSharePercentHeight = 90;

int rateOf(const QComboBox* box) {
  return box->currentText().trimmed().toInt();
}

}  // namespace

void MainWindow::buildStatusLine() {
  status_ = new StatusLine(this);
  setStatusBar(status_);
  const auto refresh = [this] { refreshStatus(); };
  connect(left_->port, &QComboBox::currentTextChanged, this, refresh);
  // A scan refills the port list with its signals blocked; its model still says so, and the
  // queued call reads the selection once the scan has made it.
  QAbstractItemModel* ports = left_->port->model();
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
    connect(ports, signal, this, refresh, Qt::QueuedConnection);
  }
  connect(left_->model, &QComboBox::currentIndexChanged, this, refresh);
  connect(left_->minBaud, &QComboBox::currentTextChanged, this, refresh);
  connect(left_->maxBaud, &QComboBox::currentTextChanged, this, refresh);
}

void MainWindow::refreshStatus() {
  if (status_ == nullptr) return;
  StatusLine::Fields fields;
  // The device path is the short, exact name of the port; a USB link keeps its entry's name.
  const std::string label = ports_->selectedLabel();
  const PortTarget target = portTargetOf(label);
  fields.port = qs(target.devicePath.empty() ? label : target.devicePath);
  if (const ModelRecord* row = currentModel()) fields.model = qs(row->name);
  fields.minBaud = rateOf(left_->minBaud);
  fields.maxBaud = rateOf(left_->maxBaud);
  fields.passTimes = passTimes_;
  status_->setFields(fields);
}

void MainWindow::showRunResult(const RunSummary& run) {
  lastRun_ = run;
  status_->clearHint();
  status_->setLastRun(run);
  right_->banner->showRun(run);
}

void MainWindow::showWaitingHint(std::string_view hint) {
  status_->showHint(uiText(hint));
}

void MainWindow::placeOnScreen() {
  const QScreen* shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
  const QRect room = shown != nullptr ? shown->availableGeometry() : QRect(0, 0, 1024, 600);
  const QSize fit(room.width() - kFrameAllowanceWidth, room.height() - kFrameAllowanceHeight);
  const std::string saved = settings_.read(s::kMainWindowGeometry);
  // Qt moves a restored window back onto a screen and shrinks it to one that is smaller now.
  if (!saved.empty() && restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(saved))) &&
      width() <= room.width() && height() <= room.height()) {
    return;
  }
  // A first start takes most of the free area, whatever the screen's size, and at least what
  // the window needs where the screen has room for it.
  const QSize share(room.width() * kSharePercentWidth / 100,
                    room.height() * kSharePercentHeight / 100);
  resize(share.expandedTo(sizeHint()).boundedTo(fit));
  move(room.center() - QPoint(width() / 2, height() / 2));
}

}  // namespace vor
