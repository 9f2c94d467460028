#include "tools/timer/ui/TimerPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/QtText.h"
#include "tools/timer/TimerCalc.h"

namespace vor {

namespace {
constexpr MessagePair kTitle{"Timer Calculator (Close can return to main window)",
                             "定时器计算器 (直接关闭可以返回主界面)"};
constexpr std::array<MessagePair, 5> kLabels{{{"Interval", "定时长度"},
                                              {"Deviation", "误差"},
                                              {"Timer-Sel", "选择定时器"},
                                              {"Timer-Mode", "定时器模式"},
                                              {"Timer-Clock", "定时器时钟"}}};
}  // namespace

TimerPage::TimerPage(UserPrompts& prompts, QWidget* parent) : CodePage(prompts, parent) {
  for (QLabel*& label : labels_) label = new QLabel(this);
  interval = new QLineEdit(QStringLiteral("100"), this);
  unit = new QComboBox(this);
  deviation = new QLineEdit(this);
  deviation->setReadOnly(true);
  timer = new QComboBox(this);
  mode = new QComboBox(this);
  clock = new QComboBox(this);
  clock->addItems({QStringLiteral("12T"), QStringLiteral("1T")});
  for (QComboBox* box : {unit, timer, mode, clock})
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  deviation->setMinimumWidth(
      deviation->fontMetrics().horizontalAdvance(QStringLiteral("-100.00%_")));
  auto* intervalRow = new QHBoxLayout;
  intervalRow->addWidget(interval);
  intervalRow->addWidget(unit);
  QGridLayout* g = controls_;
  g->addWidget(frequencyLabel_, 0, 0);
  g->addLayout(frequencyRow(), 0, 1, Qt::AlignLeft);
  g->addWidget(labels_[0], 1, 0);
  g->addLayout(intervalRow, 1, 1, Qt::AlignLeft);
  g->addWidget(labels_[1], 2, 0);
  g->addWidget(deviation, 2, 1, Qt::AlignLeft);
  QWidget* lists[] = {timer, mode, clock};
  for (int i = 0; i < 3; ++i) {
    g->addWidget(labels_[static_cast<std::size_t>(2 + i)], i, 2);
    g->addWidget(lists[i], i, 3, Qt::AlignLeft);
  }
  finishControls(4);
  applyTexts();
  connect(timer, &QComboBox::currentIndexChanged, this, [this] { timerChanged(); });
  generate(CodeLang::C51);
}

MessagePair TimerPage::title() const {
  return kTitle;
}

void TimerPage::applyTexts() {
  CodePage::applyTexts();
  for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setText(uiText(kLabels[i]));
  // Refilling empties the lists, so the selections are saved first. On the first call the mode
  // index is -1, and the check at the end then keeps the timer's default mode.
  const int unitIndex = std::max(unit->currentIndex(), 0);
  const int timerIndex = std::max(timer->currentIndex(), 0);
  const int modeIndex = mode->currentIndex();
  {
    const QSignalBlocker blockUnit(unit);
    // Otherwise clear() and the refill would fire timerChanged() while the list is half built.
    const QSignalBlocker blockTimer(timer);
    unit->clear();
    for (const MessagePair& item : kTimerUnits) unit->addItem(uiText(item));
    timer->clear();
    for (const TimerChoice& choice : timerChoices())
      timer->addItem(uiText(choice.text), choice.data);
    unit->setCurrentIndex(unitIndex);
    timer->setCurrentIndex(timerIndex);
  }
  // Called by hand because the timer's signal was blocked. It also resets the mode, so the saved
  // mode can only be restored after it.
  timerChanged();
  if (modeIndex >= 0 && modeIndex < mode->count()) mode->setCurrentIndex(modeIndex);
}

void TimerPage::timerChanged() {
  const TimerModes modes = timerModes(timer->currentData().toInt());
  mode->clear();
  for (const MessagePair& item : modes.modes) mode->addItem(uiText(item));
  mode->setCurrentIndex(modes.selected);
  clock->setCurrentIndex(modes.twelveT ? 0 : 1);
  clock->setEnabled(modes.clockChoice);
}

void TimerPage::generate(CodeLang lang) {
  TimerRequest request;
  request.frequencyText = frequency->currentText().toStdString();
  request.intervalText = interval->text().toStdString();
  request.unit = unit->currentIndex();
  request.timer = timer->currentData().toInt();
  request.mode = mode->currentIndex();
  request.twelveT = clock->currentIndex() == 0;
  const TimerResult result = generateTimer(request, lang, currentLanguage());
  // Set before the check, so a failure empties this field, while showOutput() is not reached with
  // an empty routine.
  deviation->setText(qs(result.deviation));
  if (!result.ok) {
    warn(kTimerToolCaption, result.error);
    return;
  }
  showOutput(result.text);
}

}  // namespace vor
