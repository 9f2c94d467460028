/*
 * Builds and drives a panel of stored strings that can be sent one at a time or in an endless
 * cycle. Edits go to the settings store as they are made, and the constructor loads them back.
 * Both ways of sending take their bytes from bytesOf() and hand them to the sender callback, so
 * the panel itself opens no port. The cycle runs on a single-shot timer that repeatTick() re-arms,
 * with cycleIndex_ naming the next string. The owner sets sender and repeatChanged after
 * construction; while unset they are skipped.
 */
#include "tools/uart/ui/UartStrings.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "support/HexBytes.h"
#include "tools/uart/ui/UartTexts.h"

namespace vor {

namespace s = settings;
namespace t = uart_text;

namespace {
// Timers never run faster than this, so an all-empty cycle or a 0 ms interval cannot spin.
constexpr int kShortestPeriodMs = 10;
}  // namespace

UartStrings::UartStrings(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), settings_(settings), prompts_(prompts) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  for (QLabel*& label : labels_) label = new QLabel(this);
  outer->addWidget(labels_[0]);
  auto* rowsWidget = new QWidget;
  auto* grid = new QGridLayout(rowsWidget);
  grid->setContentsMargins(2, 2, 2, 2);
  grid->setVerticalSpacing(2);
  grid->addWidget(new QLabel(QStringLiteral("HEX")), 0, 0);
  grid->addWidget(labels_[1], 0, 1);
  grid->addWidget(labels_[2], 0, 2);
  // n counts from 0 and is also the settings index. Grid row 0 holds the headings, so string 0
  // sits in grid row 1 and its button reads "1".
  for (int n = 0; n < kCount; ++n) {
    Row& row = rows[static_cast<size_t>(n)];
    row.hex = new QCheckBox;
    row.text = new QLineEdit;
    row.send = new QPushButton(QString::number(n + 1));
    row.send->setFixedWidth(36);
    grid->addWidget(row.hex, n + 1, 0);
    grid->addWidget(row.text, n + 1, 1);
    grid->addWidget(row.send, n + 1, 2);
    // Stored values go in before the signals are connected, so loading does not write them
    // straight back.
    names_[static_cast<size_t>(n)] = qs(settings_.read(s::kUartHelperButtonTip, n));
    row.text->setText(qs(settings_.read(s::kUartHelperString, n)));
    row.hex->setChecked(settings_.read(s::kUartHelperCheck, n) != 0);
    connect(row.text, &QLineEdit::textChanged, this, [this, n](const QString& text) {
      settings_.write(s::kUartHelperString, n, text.toStdString());
      updateTips(n);
    });
    // clicked comes from the user and not from setChecked(), so code that changes the box must
    // store the value itself, as clearAll() does.
    connect(row.hex, &QCheckBox::clicked, this,
            [this, n](bool on) { settings_.write(s::kUartHelperCheck, n, on ? 1 : 0); });
    connect(row.send, &QPushButton::clicked, this, [this, n] { buttonClicked(n); });
  }
  auto* scroll = new QScrollArea(this);
  scroll->setWidget(rowsWidget);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll, 1);

  auto* bottom = new QGridLayout;
  clearAllButton = new QPushButton(this);
  autoRepeat = new QPushButton(this);
  interval = new QSpinBox(this);
  interval->setRange(0, 3600000);
  interval->setValue(settings_.read(s::kUartHelperInterval));
  bottom->addWidget(clearAllButton, 0, 0);
  bottom->addWidget(autoRepeat, 0, 1, 1, 2);
  bottom->addWidget(labels_[3], 1, 0);
  bottom->addWidget(interval, 1, 1, 1, 2);
  outer->addLayout(bottom);

  repeatTimer_ = new QTimer(this);
  // Single-shot because the delay differs from tick to tick; repeatTick() starts the timer again
  // each time.
  repeatTimer_->setSingleShot(true);
  connect(repeatTimer_, &QTimer::timeout, this, &UartStrings::repeatTick);
  connect(interval, &QSpinBox::valueChanged, this,
          [this](int ms) { settings_.write(s::kUartHelperInterval, ms); });
  connect(clearAllButton, &QPushButton::clicked, this, [this] {
    if (prompts_.ask(this, uiText(t::kSendStrings), uiText(t::kClearAllQuestion))) clearAll();
  });
  connect(autoRepeat, &QPushButton::clicked, this, [this] {
    if (repeating()) {
      stopRepeat();
    } else {
      startRepeat();
    }
  });
  applyTexts();
}

UartStrings::~UartStrings() {
  for (int n = 0; n < kCount; ++n) {
    settings_.write(s::kUartHelperButtonTip, n, names_[static_cast<size_t>(n)].toStdString());
  }
}

void UartStrings::applyTexts() {
  labels_[0]->setText(uiText(t::kSendStrings));
  labels_[1]->setText(uiText(t::kStringHeading));
  labels_[2]->setText(uiText(t::kSendHeading));
  labels_[3]->setText(uiText(t::kInterval) + QStringLiteral(" (") + uiText(t::kMs) +
                      QStringLiteral(")"));
  clearAllButton->setText(uiText(t::kClearAll));
  clearAllButton->setToolTip(uiText(t::kClearAllTip));
  // The caption follows the running state, so renewing the texts during a run keeps the stop
  // caption.
  autoRepeat->setText(uiText(repeating() ? t::kStopSend : t::kAutoRepeat));
  for (int n = 0; n < kCount; ++n) updateTips(n);
}

void UartStrings::updateTips(int n) {
  Row& row = rows[static_cast<size_t>(n)];
  const QString& name = names_[static_cast<size_t>(n)];
  row.hex->setToolTip(uiText(t::kHexTip));
  // The closing quote belongs to the one that kStringTip leaves open at its end.
  row.text->setToolTip(uiText(t::kStringTip) + row.text->text() + QStringLiteral("\""));
  row.send->setToolTip(name.isEmpty() ? uiText(t::kUnnamedTip)
                                      : uiText(t::kNamedTipHead) + name + uiText(t::kNamedTipTail));
}

std::vector<uint8_t> UartStrings::bytesOf(int n) const {
  const Row& row = rows[static_cast<size_t>(n)];
  const QByteArray text = row.text->text().toUtf8();
  // Unchecked, "31 32" goes out as its five characters, 33H 31H 20H 33H 32H; checked, the same
  // text is parsed as hex digits.
  if (row.hex->isChecked())
    return parseHexText({text.constData(), static_cast<size_t>(text.size())});
  return {text.begin(), text.end()};
}

void UartStrings::sendString(int n) {
  std::vector<uint8_t> bytes = bytesOf(n);
  if (!bytes.empty() && sender) sender(bytes);
}

void UartStrings::buttonClicked(int n) {
  // With Ctrl held the click only renames, and cancelling the dialog keeps the old name.
  if ((QApplication::keyboardModifiers() & Qt::ControlModifier) != 0) {
    bool ok = false;
    const QString name =
        QInputDialog::getText(this, uiText(t::kSendStrings), uiText(t::kRenamePrompt),
                              QLineEdit::Normal, names_[static_cast<size_t>(n)], &ok);
    if (ok) rename(n, name);
    return;
  }
  sendString(n);
}

void UartStrings::rename(int n, const QString& name) {
  names_[static_cast<size_t>(n)] = name;
  settings_.write(s::kUartHelperButtonTip, n, name.toStdString());
  updateTips(n);
}

void UartStrings::clearAll() {
  for (int n = 0; n < kCount; ++n) {
    Row& row = rows[static_cast<size_t>(n)];
    // Clearing fires textChanged, which stores the empty string and renews the tips. Names and the
    // interval are kept.
    row.text->clear();
    row.hex->setChecked(false);
    settings_.write(s::kUartHelperCheck, n, 0);
  }
}

void UartStrings::setSendingEnabled(bool on) {
  for (Row& row : rows) row.send->setEnabled(on);
  // A running cycle keeps its button enabled, so it can still be stopped after sending is
  // disabled.
  autoRepeat->setEnabled(on || repeating());
}

// Starts at string 0 after the shortest period, not after the interval. The row buttons are
// disabled here, and stopRepeat() does not enable them again: that takes setSendingEnabled().
void UartStrings::startRepeat() {
  cycleIndex_ = 0;
  repeating_ = true;
  autoRepeat->setText(uiText(t::kStopSend));
  for (Row& row : rows) row.send->setEnabled(false);
  repeatTimer_->start(kShortestPeriodMs);
  if (repeatChanged) repeatChanged(true);
}

void UartStrings::stopRepeat() {
  // A stop without a run returns early, so repeatChanged(false) is reported once per run.
  if (!repeating()) return;
  repeatTimer_->stop();
  repeating_ = false;
  autoRepeat->setText(uiText(t::kAutoCycleSend));
  if (repeatChanged) repeatChanged(false);
}

void UartStrings::repeatTick() {
  const int n = cycleIndex_;
  cycleIndex_ = (cycleIndex_ + 1) % kCount;
  std::vector<uint8_t> bytes = bytesOf(n);
  // An empty string costs only the shortest period. With strings 0 and 2 filled and an interval of
  // 1000 ms, string 2 follows string 0 after 1010 ms, and a full cycle takes 2 * 1000 + 28 * 10 =
  // 2280 ms plus timer delays.
  int next = kShortestPeriodMs;
  if (!bytes.empty()) {
    if (sender) sender(bytes);
    // The box is read at each send, so a new interval counts from the next string sent; 0 gives 10
    // ms.
    next = std::max(interval->value(), kShortestPeriodMs);
  }
  repeatTimer_->start(next);
}

}  // namespace vor
