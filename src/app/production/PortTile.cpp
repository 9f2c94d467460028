#include "app/production/PortTile.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

#include "app/production/ProductionTexts.h"
#include "gui/QtText.h"
#include "support/Format.h"

namespace vor {

namespace t = production_texts;

PortTile::PortTile(const std::string& label, QWidget* parent) : QFrame(parent), label_(label) {
  setFrameShape(QFrame::StyledPanel);
  setObjectName(QStringLiteral("portTile"));
  setFixedSize(kTileWidth, kTileHeight);
  setAutoFillBackground(true);
  name_ = new QLabel(this);
  QFont bold = name_->font();
  bold.setBold(true);
  name_->setFont(bold);
  name_->setToolTip(qs(label));
  showLog = new QToolButton(this);
  remove = new QToolButton(this);
  remove->setText(QStringLiteral("×"));
  stateLabel_ = new QLabel(this);
  bar_ = new QProgressBar(this);
  bar_->setTextVisible(false);
  bar_->setFixedHeight(8);
  bar_->setRange(0, 100);
  lastLabel_ = new QLabel(this);
  counts_ = new QLabel(this);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 4, 6, 4);
  grid->setVerticalSpacing(2);
  grid->addWidget(name_, 0, 0);
  grid->addWidget(showLog, 0, 1);
  grid->addWidget(remove, 0, 2);
  grid->addWidget(stateLabel_, 1, 0, 1, 3);
  grid->addWidget(bar_, 2, 0, 1, 3);
  grid->addWidget(lastLabel_, 3, 0, 1, 3);
  grid->addWidget(counts_, 4, 0, 1, 3);
  grid->setColumnStretch(0, 1);
  connect(remove, &QToolButton::clicked, this, &PortTile::removeRequested);
  connect(showLog, &QToolButton::clicked, this, &PortTile::logRequested);
  applyTexts();
}

void PortTile::started() {
  state_ = State::Waiting;
  chips_ = failed_ = 0;
  percent_ = 0;
  hasLast_ = stopped_ = false;
  log_.clear();
  refresh();
}

void PortTile::appendLog(const std::string& text) {
  log_ += text;
  if (log_.size() > kMaxLogBytes) log_.erase(0, log_.size() - kMaxLogBytes / 2);
}

void PortTile::showProgress(int position, int range) {
  if (state_ == State::Ended) return;
  percent_ = range > 0 ? position * 100 / range : 0;
  state_ = State::Programming;
  refresh();
}

void PortTile::chipEnded(const SessionReport& report) {
  last_ = report;
  hasLast_ = true;
  // A chip stopped by the user did not fail.
  if (!report.succeeded() && report.cause != FailureCause::Stopped) ++failed_;
  // A port that goes on waits for its next chip; the end of its run says otherwise.
  state_ = State::Waiting;
  percent_ = 0;
  refresh();
}

void PortTile::setChips(int chips) {
  chips_ = chips;
  refresh();
}

void PortTile::ended(const SessionReport& report) {
  state_ = State::Ended;
  stopped_ = report.cause == FailureCause::Stopped;
  // A port that met no chip (it could not be opened) shows why.
  if (!hasLast_ && !report.succeeded() && !stopped_) {
    last_ = report;
    hasLast_ = true;
  }
  refresh();
}

void PortTile::setRunning(bool running) {
  remove->setEnabled(!running);
}

QString PortTile::lastText() const {
  return uiText(hasLast_ ? t::causeWord(last_.cause) : t::kNone);
}

QString PortTile::stateText() const {
  switch (state_) {
    case State::Idle:
      return uiText(t::kIdle);
    case State::Waiting:
      return uiText(t::kWaiting);
    case State::Programming:
      return uiText(formatPrintf(t::kProgramming.in(currentLanguage()), percent_));
    case State::Ended:
      return uiText(stopped_ ? t::kStopped : t::kEnded);
  }
  return {};
}

void PortTile::refresh() {
  const Language lang = currentLanguage();
  stateLabel_->setText(stateText());
  bar_->setValue(state_ == State::Programming ? percent_ : 0);
  lastLabel_->setText(uiText(formatPrintf(t::kLast.in(lang), lastText().toStdString().c_str())));
  lastLabel_->setToolTip(hasLast_ ? uiText(failureLine(last_, false).in(lang)) : QString());
  counts_->setText(uiText(formatPrintf(t::kChips.in(lang), chips_) + "    " +
                          formatPrintf(t::kFailedChips.in(lang), failed_)));
  // Green after a good chip, red after a failed one, the window's colour before any.
  QPalette p = palette();
  QColor back = QPalette().color(QPalette::Window);
  if (hasLast_ && last_.cause != FailureCause::Stopped)
    back = last_.succeeded() ? QColor(0xDF, 0xF5, 0xDF) : QColor(0xFA, 0xDC, 0xDC);
  p.setColor(QPalette::Window, back);
  setPalette(p);
}

void PortTile::applyTexts() {
  // A long entry of the port list keeps its start and its device at the end.
  name_->setText(
      name_->fontMetrics().elidedText(qs(label_), Qt::ElideMiddle, kTileWidth - kButtonsWidth));
  showLog->setText(uiText(t::kLog));
  remove->setToolTip(uiText(t::kRemove));
  refresh();
}

}  // namespace vor
