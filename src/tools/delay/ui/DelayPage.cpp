#include "tools/delay/ui/DelayPage.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/QtText.h"
#include "tools/delay/DelayCalc.h"

namespace vor {

namespace {
constexpr MessagePair kTitle{"Software Delay Calculator (Close can return to main window)",
                             "软件延时计算器 (直接关闭可以返回主界面)"};
constexpr MessagePair kCaption{"Delay Tool", "软件延时计算器"};
constexpr MessagePair kInterval{"Interval", "定时长度"};
constexpr MessagePair kInsSet{"Ins. Set", "8051指令集"};
constexpr MessagePair kUnits[] = {{"us", "微秒"}, {"ms", "毫秒"}};
}  // namespace

DelayPage::DelayPage(UserPrompts& prompts, QWidget* parent) : CodePage(prompts, parent) {
  intervalLabel_ = new QLabel(this);
  interval = new QLineEdit(QStringLiteral("100"), this);
  unit = new QComboBox(this);
  classLabel_ = new QLabel(this);
  timingClass = new QComboBox(this);
  series = new QLabel(this);
  series->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  series->setWordWrap(true);
  for (QComboBox* box : {unit, timingClass}) box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  auto* intervalRow = new QHBoxLayout;
  intervalRow->addWidget(interval);
  intervalRow->addWidget(unit);
  QGridLayout* g = controls_;
  g->addWidget(frequencyLabel_, 0, 0);
  g->addLayout(frequencyRow(), 0, 1, Qt::AlignLeft);
  g->addWidget(intervalLabel_, 1, 0);
  g->addLayout(intervalRow, 1, 1, Qt::AlignLeft);
  g->addWidget(classLabel_, 2, 0);
  g->addWidget(timingClass, 2, 1, Qt::AlignLeft);
  g->addWidget(series, 0, 2, 3, 1);
  g->setColumnStretch(2, 1);
  applyTexts();
  unit->setCurrentIndex(0);
  timingClass->setCurrentIndex(2);
  connect(timingClass, &QComboBox::currentIndexChanged, this, [this] { showSeries(); });
  generate(CodeLang::C51);
  showSeries();
}

MessagePair DelayPage::title() const {
  return kTitle;
}

void DelayPage::applyTexts() {
  CodePage::applyTexts();
  intervalLabel_->setText(uiText(kInterval));
  classLabel_->setText(uiText(kInsSet));
  // clear() loses the selection, so both indices are saved first. On the first call the lists are
  // empty and the index is -1, which becomes 0 below.
  const int unitIndex = unit->currentIndex();
  const int classIndex = timingClass->currentIndex();
  const QSignalBlocker blockUnit(unit);
  // Without the blocker, clearing and refilling would call showSeries on a half-built list; it is
  // called once at the end instead.
  const QSignalBlocker blockClass(timingClass);
  unit->clear();
  for (const MessagePair& item : kUnits) unit->addItem(uiText(item));
  timingClass->clear();
  for (int i = 0; i < 3; ++i) timingClass->addItem(qs(kTimingClassNames[i]), i);
  unit->setCurrentIndex(std::max(unitIndex, 0));
  timingClass->setCurrentIndex(std::max(classIndex, 0));
  showSeries();
}

void DelayPage::showSeries() {
  const int cls = timingClass->currentData().toInt();
  series->setText(uiText(seriesText(static_cast<TimingClass>(cls))));
}

void DelayPage::generate(CodeLang lang) {
  DelayRequest request;
  request.frequencyText = frequency->currentText().toStdString();
  request.intervalText = interval->text().toStdString();
  // Index 1 is "ms" in kUnits; the two orders must stay in step.
  request.milliseconds = unit->currentIndex() == 1;
  request.cls = static_cast<TimingClass>(timingClass->currentData().toInt());
  const DelayResult result = generateDelay(request, lang);
  // generateDelay replaces a frequency below 1 kHz by "1". The field is corrected before the error
  // check, so it shows the value used even when a warning follows.
  if (result.frequencyText != request.frequencyText) {
    frequency->setEditText(qs(result.frequencyText));
  }
  if (!result.ok) {
    warn(kCaption, result.error);
    return;
  }
  showOutput(result.text);
}

}  // namespace vor
