#include "extensions/ui/Rs485Page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include "extensions/Rs485Pins.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"

namespace vor {

namespace {

constexpr MessagePair kRxGroup{"RX Control Setting", "接收控制设置"};
constexpr MessagePair kTxGroup{"TX Control Setting", "发送控制设置"};
constexpr MessagePair kRxPin{"RX Control PIN", "接收控制引脚"};
constexpr MessagePair kRxLevel{"RX Control Level", "接收控制电平"};
constexpr MessagePair kTxPin{"TX Control PIN", "发送控制引脚"};
constexpr MessagePair kTxLevel{"TX Control Level", "发送控制电平"};
constexpr MessagePair kEnableNext{"Enable RS485 control at next program",
                                  "下次下载时使能目标芯片的RS485控制功能"};
constexpr MessagePair kProgramNow{"Program with RS485 at this time", "本次使用RS485进行控制下载"};
constexpr MessagePair kHelp{
    "RS485 function only for the following series:\r\n  M8 series (option layouts F, G, H)\r\n\r\n"
    "1. Set the control pins and levels, and check \"Enable RS485 control at next program\"\r\n"
    "2. Download once as usual, which writes the RS485 options into the chip\r\n"
    "3. Keep these settings and check \"Program with RS485 at this time\"\r\n"
    "4. Power the target chip on and download again\r\n"
    "These settings are needed for every download",
    "RS485控制功能仅适用于以下系列:\r\n  M8 系列 (选项布局 F, G, H)\r\n\r\n"
    "1. 设置控制引脚和电平, 并选中\"下次下载时使能目标芯片的RS485控制功能\"\r\n"
    "2. 正常下载一次, 将RS485选项写入芯片\r\n"
    "3. 保持这些设置, 并选中\"本次使用RS485进行控制下载\"\r\n"
    "4. 给目标芯片上电后再次下载\r\n"
    "每次下载都必须进行这些设置"};

// Each row carries the pin code as item data, which take() reads back. showSettings() selects by
// row number, so the rows must stay in the order that rs485PinIndex() counts in.
QComboBox* pinList() {
  auto* box = new QComboBox;
  for (const Rs485Pin& p : rs485Pins()) box->addItem(qs(p.name), p.code);
  return box;
}

}  // namespace

Rs485Page::Rs485Page(QWidget* parent)
    : QWidget(parent),
      rxGroup_(new QGroupBox),
      txGroup_(new QGroupBox),
      rxPinLabel_(new QLabel),
      rxLevelLabel_(new QLabel),
      txPinLabel_(new QLabel),
      txLevelLabel_(new QLabel),
      rxPin_(pinList()),
      rxLevel_(new QComboBox),
      txPin_(pinList()),
      txLevel_(new QComboBox),
      enableNext_(new QCheckBox),
      programNow_(new QCheckBox),
      help_(new QLabel) {
  auto group = [](QGroupBox* g, QLabel* pinLabel, QComboBox* pin, QLabel* levelLabel,
                  QComboBox* level) {
    auto* grid = new QGridLayout(g);
    grid->addWidget(pinLabel, 0, 0);
    grid->addWidget(pin, 0, 1);
    grid->addWidget(levelLabel, 1, 0);
    grid->addWidget(level, 1, 1);
  };
  group(rxGroup_, rxPinLabel_, rxPin_, rxLevelLabel_, rxLevel_);
  group(txGroup_, txPinLabel_, txPin_, txLevelLabel_, txLevel_);
  auto* column = new QVBoxLayout(scrollBody(this));
  help_->setWordWrap(true);  // the help follows the page's width instead of widening it
  for (QWidget* w :
       std::initializer_list<QWidget*>{rxGroup_, txGroup_, enableNext_, programNow_, help_})
    column->addWidget(w);
  column->addStretch(1);
  for (QComboBox* level : {rxLevel_, txLevel_}) level->addItems({QString(), QString()});
  for (QComboBox* box : {rxPin_, rxLevel_, txPin_, txLevel_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { take(); });
  for (QCheckBox* box : {enableNext_, programNow_})
    connect(box, &QCheckBox::toggled, this, [this] { take(); });
  retranslate();
  showSettings();
}

// The level is the row number itself, 0 or 1, while the pin is the code stored with the row. With
// no row selected, currentData() is invalid and converts to 0.
void Rs485Page::take() {
  settings_.receivePin = static_cast<uint8_t>(rxPin_->currentData().toUInt());
  settings_.transmitPin = static_cast<uint8_t>(txPin_->currentData().toUInt());
  // currentIndex() is -1 when nothing is selected; without the lower bound the cast would store
  // 255.
  settings_.receiveLevel = static_cast<uint8_t>(std::max(0, rxLevel_->currentIndex()));
  settings_.transmitLevel = static_cast<uint8_t>(std::max(0, txLevel_->currentIndex()));
  settings_.enableAtNextProgram = enableNext_->isChecked();
  settings_.programWithRs485 = programNow_->isChecked();
}

void Rs485Page::setSettings(const Rs485Control& settings) {
  settings_ = settings;
  showSettings();
}

// Unchecking a checked box fires toggled, and take() updates settings_. A box that is already off
// fires nothing, and its setting is already false.
void Rs485Page::modelChanged() {
  enableNext_->setChecked(false);
  programNow_->setChecked(false);
}

void Rs485Page::showSettings() {
  // Without the copy, selecting a new receive pin would run take() and replace transmitPin with
  // the code still selected in the old transmit box, before that pin was shown.
  const Rs485Control s = settings_;  // setting one control takes them all
  // A pin code that rs485PinIndex() doesn't find selects index 24, counted from 0.
  rxPin_->setCurrentIndex(static_cast<int>(rs485PinIndex(s.receivePin).value_or(24)));
  txPin_->setCurrentIndex(static_cast<int>(rs485PinIndex(s.transmitPin).value_or(24)));
  // Any nonzero level selects row 1, so a level of 5 is shown as row 1 and stored back as 1.
  rxLevel_->setCurrentIndex(s.receiveLevel != 0 ? 1 : 0);
  txLevel_->setCurrentIndex(s.transmitLevel != 0 ? 1 : 0);
  enableNext_->setChecked(s.enableAtNextProgram);
  programNow_->setChecked(s.programWithRs485);
  // Needed because a control that already shows the right row fires no signal. If an unknown pin
  // code leads to the row already selected, only this call replaces that code in settings_.
  take();
}

void Rs485Page::retranslate() {
  rxGroup_->setTitle(uiText(kRxGroup));
  txGroup_->setTitle(uiText(kTxGroup));
  rxPinLabel_->setText(uiText(kRxPin));
  rxLevelLabel_->setText(uiText(kRxLevel));
  txPinLabel_->setText(uiText(kTxPin));
  txLevelLabel_->setText(uiText(kTxLevel));
  // Rows are relabelled in place, which keeps the selected index. Clearing and refilling the lists
  // would move it and run take().
  for (QComboBox* level : {rxLevel_, txLevel_}) {
    for (int i = 0; i < 2; ++i) level->setItemText(i, uiText(kRs485Levels[static_cast<size_t>(i)]));
  }
  enableNext_->setText(uiText(kEnableNext));
  programNow_->setText(uiText(kProgramNow));
  help_->setText(uiText(kHelp));
}

}  // namespace vor
