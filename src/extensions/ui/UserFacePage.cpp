/*
 * Edits the exchange with the running firmware that precedes a download: line setting, read
 * command, byte count, target area and address, and reset command. Changes to the commands, the
 * line or the enable box go straight to take(), which copies the page into settings_ and the
 * store. Size, area and address go through validate() first, which corrects the boxes and then
 * calls take(). The corrections depend on limits_, which modelChanged() sets, so the model has to
 * be announced before setSettings() loads a project; announced afterwards, it would reset the
 * size, area, address and enable box just loaded.
 */
#include "extensions/ui/UserFacePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "extensions/ui/ExchangeLineBoxes.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/SettingsKeys.h"
#include "gui/SettingsStore.h"

namespace vor {

namespace {

namespace s = settings;

// Titles of the group boxes, matched by index with steps_ in retranslate(). The constructor fills
// the boxes in the same order, so moving an entry means moving its controls.
constexpr MessagePair kSteps[4] = {
    {"1. Send the read command to the user program", "①.发送读数据命令到用户程序"},
    {"2. Read the user data (1-8 bytes)", "②.读取用户自定义数据(1-8字节)"},
    {"3. Process the user data", "③.用户数据处理"},
    {"4. Tell the user program to reset into the ISP loader",
     "④.发送数据通知用户程序软复位到ISP监控程序区"},
};
constexpr MessagePair kReadCmd{"Read Cmd", "读取命令"};
constexpr MessagePair kSize{"Size", "读取长度"};
constexpr MessagePair kBytes{"Bytes", "字节"};
constexpr MessagePair kArea{"Area", "写入区域"};
constexpr MessagePair kCodeArea{"Code area", "代码区域"};
constexpr MessagePair kEepromArea{"EEPROM area", "EEPROM区域"};
constexpr MessagePair kAddress{"Address", "写入地址"};
constexpr MessagePair kResetCmd{"Reset Cmd", "复位命令"};
constexpr MessagePair kEnabled{"Communicate with user before download",
                               "每次下载前都先与用户接口通讯"};
constexpr MessagePair kEnabledTip{
    "This function is used for save user important information\r\n"
    "(such as: serial number) mainly.\r\n"
    "Before each download the tool sends the read command to the user's running firmware,\r\n"
    "reads the chosen number of bytes, sends the reset command that makes the firmware\r\n"
    "jump into the ISP boot loader, and writes the bytes it read into the new code at\r\n"
    "the chosen address, so that they survive the update.\r\n"
    "It works for on-line downloads through a serial or USB-serial port and for offline\r\n"
    "downloads with the B3/B2 boards, but not for on-line downloads through those boards.",
    "此功能主要用于保存用户的重要信息\r\n(如: 序列号).\r\n"
    "每次下载前, 先向正在运行的用户程序发送读取命令, 读取指定长度的数据,\r\n"
    "再发送复位命令, 使用户程序软复位到ISP监控程序区, 然后把读到的数据写入\r\n"
    "新代码的指定地址, 使这些信息在升级后得以保留.\r\n"
    "此功能适用于通过串口或USB转串口的在线下载, 以及使用B3/B2脱机下载板的脱机下载,\r\n"
    "但不适用于通过这些下载板进行的在线下载."};

// Only the digits are upper-cased, so the prefix keeps its small x. Four digits are a minimum, not
// a limit: 0x2A gives "0x002A" and 0x12345 gives "0x12345".
QString addressText(uint32_t a) {
  return QStringLiteral("0x") + QStringLiteral("%1").arg(a, 4, 16, QLatin1Char('0')).toUpper();
}

// Built from the parsed bytes, the same conversion take() uses, so the tooltip follows what is
// kept in the settings and not the raw text.
QString tooltipOf(const QLineEdit* box) {
  return uiText(commandTooltip(commandBytes(box->text().toStdString()), true, currentLanguage()));
}

}  // namespace

UserFacePage::UserFacePage(SettingsStore* store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      line_(new ExchangeLineBoxes(this)),
      enabled_(new QCheckBox(this)),
      readLabel_(new QLabel(this)),
      readCommand_(new QLineEdit(this)),
      sizeLabel_(new QLabel(this)),
      size_(new QLineEdit(this)),
      bytesLabel_(new QLabel(this)),
      areaLabel_(new QLabel(this)),
      codeArea_(new QRadioButton(this)),
      eepromArea_(new QRadioButton(this)),
      addressLabel_(new QLabel(this)),
      address_(new QLineEdit(this)),
      resetLabel_(new QLabel(this)),
      resetCommand_(new QLineEdit(this)) {
  // The loop variable is a reference to the pointer, so the new boxes land in steps_ itself. They
  // must exist before the layouts below are installed on them.
  for (QGroupBox*& g : steps_) g = new QGroupBox(this);
  auto* lineGrid = new QGridLayout;
  line_->addTo(lineGrid, 0);
  // Installs a row layout on a step's box; adding a control also makes it a child of that box. The
  // stretch at the end keeps the controls to the left.
  auto row = [](QGroupBox* g, std::initializer_list<QWidget*> widgets) {
    auto* h = new QHBoxLayout(g);
    for (QWidget* w : widgets) h->addWidget(w);
    h->addStretch(1);
  };
  row(steps_[0], {readLabel_, readCommand_});
  row(steps_[1], {sizeLabel_, size_, bytesLabel_});
  auto* process = new QGridLayout(steps_[2]);
  process->addWidget(areaLabel_, 0, 0);
  // Both radio buttons end up children of the same group box. Qt makes radio buttons exclusive
  // among siblings, so putting them under different parents would let both be checked.
  process->addWidget(codeArea_, 0, 1);
  process->addWidget(eepromArea_, 0, 2);
  process->addWidget(addressLabel_, 1, 0);
  process->addWidget(address_, 1, 1);
  row(steps_[3], {resetLabel_, resetCommand_});
  auto* column = new QVBoxLayout(scrollBody(this));
  column->addWidget(enabled_);
  column->addLayout(lineGrid);
  for (QGroupBox* g : steps_) column->addWidget(g);
  column->addStretch(1);

  // Filled before the signals are connected: otherwise setting the read command would run take()
  // with the reset box still empty and overwrite the stored reset command before it is read.
  if (store_) {
    line_->showIndices(store_->read(s::kUserFaceBaudrate), store_->read(s::kUserFaceParityBit),
                       store_->read(s::kUserFaceStopBit));
    readCommand_->setText(qs(store_->read(s::kUserFaceTxString)));
    resetCommand_->setText(qs(store_->read(s::kUserFaceTxString2)));
  } else {
    line_->showIndices(kDefaultExchangeBaudIndex, 0, 0);
  }
  codeArea_->setChecked(true);
  size_->setText(QStringLiteral("4"));
  connect(line_, &ExchangeLineBoxes::changed, this, &UserFacePage::take);
  connect(enabled_, &QCheckBox::toggled, this, &UserFacePage::take);
  // A command has no wrong intermediate form to correct, so it is taken on each change of its
  // text.
  for (QLineEdit* box : {readCommand_, resetCommand_}) {
    connect(box, &QLineEdit::textChanged, this, [this] {
      showTooltips();
      take();
    });
  }
  // Waits for the end of editing, so a half-typed address such as "0x1" on the way to "0x1F00" is
  // not rewritten under the user's hands. Setting the text from code does not raise this signal.
  for (QLineEdit* box : {size_, address_})
    connect(box, &QLineEdit::editingFinished, this, &UserFacePage::validate);
  // clicked comes from the user and not from setChecked(), so modelChanged() and showSettings()
  // can switch the area without validate() running on half-filled boxes. They have it run once at
  // the end.
  for (QRadioButton* b : {codeArea_, eepromArea_})
    connect(b, &QRadioButton::clicked, this, &UserFacePage::validate);
  retranslate();
  take();
}

// Can run while the size or address is still being typed, for instance when the other command
// changes. The size is therefore corrected here too, while the address is taken as it stands until
// validate() has seen it.
void UserFacePage::take() {
  settings_.enabled = enabled_->isChecked();
  settings_.line = line_->line();
  settings_.readCommand = commandBytes(readCommand_->text().toStdString());
  settings_.resetCommand = commandBytes(resetCommand_->text().toStdString());
  settings_.size = correctExchangeSize(boxNumber(size_->text().toStdString()));
  settings_.area = eepromArea_->isChecked() ? ExchangeArea::Eeprom : ExchangeArea::Code;
  settings_.address = boxNumber(address_->text().toStdString());
  if (!store_) return;
  store_->write(s::kUserFaceBaudrate, line_->baudIndex());
  store_->write(s::kUserFaceParityBit, line_->parityIndex());
  store_->write(s::kUserFaceStopBit, line_->stopIndex());
  // Commands are stored as typed, not as bytes, so the boxes can show the same text again.
  store_->write(s::kUserFaceTxString, readCommand_->text().toStdString());
  store_->write(s::kUserFaceTxString2, resetCommand_->text().toStdString());
  store_->write(s::kUserFaceRxSize, size_->text().toStdString());
  store_->write(s::kUserFaceRxAddr, address_->text().toStdString());
}

// The size is settled first because the correction of the address depends on it and on the area.
// take() comes last, so settings_ and the store receive the corrected values.
void UserFacePage::validate() {
  const uint8_t size = correctExchangeSize(boxNumber(size_->text().toStdString()));
  size_->setText(QString::number(size));
  const ExchangeArea area = eepromArea_->isChecked() ? ExchangeArea::Eeprom : ExchangeArea::Code;
  const uint32_t shown =
      correctExchangeAddress(boxNumber(address_->text().toStdString()), size, area, limits_);
  address_->setText(addressText(shown));
  take();
}

// The limits are stored first, since validate() at the end uses them. Choosing the code area also
// makes sure that a disabled EEPROM button is not left checked.
void UserFacePage::modelChanged(const ExchangeAreaLimits& limits) {
  limits_ = limits;
  eepromArea_->setEnabled(limits.hasEeprom);
  enabled_->setChecked(false);
  codeArea_->setChecked(true);
  size_->setText(QStringLiteral("4"));
  // Starts at the last usable byte, 0x1FFF for a size of 0x2000, and leaves it to validate() to
  // fit the 4 bytes. A size of 0 is handled apart because 0 - 1 would show as 0xFFFFFFFF.
  address_->setText(addressText(limits.usableCodeSize == 0 ? 0 : limits.usableCodeSize - 1));
  validate();
}

// validate() follows because a project may hold a size or address that does not suit the current
// model; the corrected values then replace the loaded ones in settings_.
void UserFacePage::setSettings(const UserExchange& settings) {
  settings_ = settings;
  showSettings();
  validate();
}

void UserFacePage::showSettings() {
  const UserExchange u = settings_;  // showing one control takes them all
  const QSignalBlocker block(enabled_);
  enabled_->setChecked(u.enabled);
  line_->showLine(u.line);
  auto hex = [](const std::vector<uint8_t>& bytes) {
    QString text;
    // Two digits and a space per byte, so 0x05, 0xA0 ends up as "05 A0".
    for (uint8_t b : bytes) text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
    return text.trimmed().toUpper();
  };
  // Changing this text runs take() while the reset box still shows its old command, which puts
  // that old command into settings_. The next line is right only because it reads from the copy.
  readCommand_->setText(hex(u.readCommand));
  resetCommand_->setText(hex(u.resetCommand));
  size_->setText(QString::number(u.size));
  // A project made for a model with EEPROM falls back to the code area on one without, instead of
  // selecting a disabled button.
  const bool eeprom = u.area == ExchangeArea::Eeprom && limits_.hasEeprom;
  (eeprom ? eepromArea_ : codeArea_)->setChecked(true);
  address_->setText(addressText(u.address));
}

void UserFacePage::showTooltips() {
  readCommand_->setToolTip(tooltipOf(readCommand_));
  resetCommand_->setToolTip(tooltipOf(resetCommand_));
}

void UserFacePage::retranslate() {
  line_->retranslate();
  for (size_t i = 0; i < 4; ++i) steps_[i]->setTitle(uiText(kSteps[i]));
  readLabel_->setText(uiText(kReadCmd));
  sizeLabel_->setText(uiText(kSize));
  bytesLabel_->setText(uiText(kBytes));
  areaLabel_->setText(uiText(kArea));
  codeArea_->setText(uiText(kCodeArea));
  eepromArea_->setText(uiText(kEepromArea));
  addressLabel_->setText(uiText(kAddress));
  resetLabel_->setText(uiText(kResetCmd));
  enabled_->setText(uiText(kEnabled));
  enabled_->setToolTip(uiText(kEnabledTip));
  showTooltips();
}

}  // namespace vor
