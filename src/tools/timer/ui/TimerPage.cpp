/*
 * Lets the user pick a timer, mode, clock and interval and shows the generated routine with its
 * deviation. Choosing a timer runs timerChanged(), which refills the mode list and presets the
 * clock; generate() gathers the controls into a TimerRequest for generateTimer(). applyTexts()
 * fills the translated lists, so it must run before the first generate() can read a selection.
 */
#include "tools/timer/ui/TimerPage.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "app/QtText.h"
#include "tools/timer/TimerCalc.h"

namespace vor {

namespace {
constexpr MessagePair kTitle{
    "Timer Calculator (Close can return to main window) -- VOR: The most powerful 8051 designer "
    "--",
    "定时器计算器 (直接关闭可以返回主界面) -- VOR: 全球最大的8051单片机设计公司 --"};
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
  // The order matters: timerChanged() and generate() both take index 0 as 12T.
  clock->addItems({QStringLiteral("12T"), QStringLiteral("1T")});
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

void TimerPage::resizeEvent(QResizeEvent* event) {
  frequencyLabel_->setGeometry(5, 5, 65, 20);
  labels_[0]->setGeometry(5, 30, 65, 20);
  labels_[1]->setGeometry(5, 55, 65, 20);
  frequency->setGeometry(72, 5, 70, 20);
  mhz_->setGeometry(144, 5, 20, 20);
  interval->setGeometry(72, 30, 70, 20);
  unit->setGeometry(144, 30, 55, 20);
  deviation->setGeometry(72, 55, 70, 20);
  // Labels 2 to 4 head the right-hand column at y 5, 30 and 55, level with the three lists.
  for (int i = 0; i < 3; ++i)
    labels_[static_cast<std::size_t>(2 + i)]->setGeometry(200, 5 + 25 * i, 83, 20);
  timer->setGeometry(287, 5, 150, 20);
  mode->setGeometry(287, 30, 150, 20);
  clock->setGeometry(287, 55, 150, 20);
  placeCommon(80, 35);
  CodePage::resizeEvent(event);
}

}  // namespace vor
