/*
 * Keeps the controls of the off-line board page and one BoardSettings value in step. User edits
 * reach settings_ through take(), except the time-out, which its own handler stores; values from
 * outside come in by setSettings() or modelChanged() and reach the controls through show(), which
 * blocks their signals so that filling them does not count as an edit. The board operations are
 * passed on as signals, and a control chip first clears the keep-power settings. Texts are set by
 * retranslate(), which can be called again after a language change.
 */
#include "board/ui/OfflineBoardPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "board/BoardLists.h"
#include "board/ControlChip.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/UserPrompts.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kBaud{"Set the highest offline baudrate", "设置B3/B2脱机下载时的最高波特率"};
constexpr MessagePair kTimeout{"SH Timeout", "握手超时时间"};
constexpr MessagePair kTimeoutTip{"Set shakehands timeout (0s-16s)\r\nNever timeout if set as 0",
                                  "设置握手超时时间 (0s-16s)\r\n设置为0时永不超时"};
constexpr MessagePair kSvcc{"S-VCC vol.", "S-VCC输出电压"};
constexpr MessagePair kSvccTip{"Set S-VCC output voltage\r\n(matters only for wide-voltage chips)",
                               "设置S-VCC输出电压\r\n(只对宽电压芯片有意义)"};
constexpr MessagePair kDelay{"PowerOn delay", "上电延时时间"};
constexpr MessagePair kDelayTip{
    "Set power-on delay time\r\nWhen the board powers a user board with a large "
    "capacitor, a longer wait before the handshake avoids failed "
    "downloads;\r\nput a resistor between S-VCC and GND so that "
    "R x C is below 0.2 s\r\n(for example 100 ohm or less with "
    "2200uF, 50 ohm or less with 4700uF)",
    "设置上电延时时间\r\n当下载板给带有大电容的用户板供电时, "
    "延长握手前的等待时间可避免下载失败;\r\n"
    "建议在S-VCC和GND之间并联电阻, 使 R x C 小于 0.2 秒\r\n"
    "(例如 2200uF 配 100 欧或更小, 4700uF 配 50 欧或更小)"};
constexpr MessagePair kKeepOnline{
    "Keep the target MCU powered after an on-line program using B3/B2",
    "使用B3/B2在线下载完成后持续给目标芯片供电"};
constexpr MessagePair kKeepOffline{"Keep the target MCU powered after an off-line program using B3",
                                   "使用B3脱机下载完成后持续给目标芯片供电"};
// Asked when the user ticks the on-line box; the off-line box is stored without a question.
constexpr MessagePair kKeepQuestion{
    "With this option the chip may be plugged in or out while powered, which can damage "
    "it\r\nAre you sure to select this option ?",
    "此选项可能对芯片进行带电插拔而造成芯片损坏\r\n确定要选择此选项吗 ?"};
constexpr MessagePair kDownload{"Download code to B3/B2 programmer",
                                "将用户程序下载到B3/B2编程器以供脱机下载"};
constexpr MessagePair kDownloadTip{
    "Download user code and option to B3/B2 programmer or user off-line board\r\nNOTICE: You must "
    "select correct pin number of target MCU before download, otherwise program will fail .",
    "将用户代码和选项下载到B3/B2编程器或用户脱机下载板\r\n注意: "
    "下载前必须选择正确的目标芯片管脚数, "
    "否则烧录会失败 ."};
constexpr MessagePair kClean{"Clean all user data in B3/B2 programmer",
                             "清除B3/B2编程器中的用户脱机代码及数据"};
constexpr MessagePair kChip3V{"B3X/B3-3V/B2-3V: make M8-60K-E2K-L as control MCU",
                              "将 M8-60K-E2K-L 制作为 B3X/B3-3V/B2-3V 的控制芯片"};
constexpr MessagePair kChip5V{"B3X/B3-5V/B2-5V: make M8-60K-E2K as control MCU",
                              "将 M8-60K-E2K 制作为 B3X/B3-5V/B2-5V 的控制芯片"};
// The two %s are the board voltage and then the chip model, so both languages must keep them in
// that order.
constexpr MessagePair kChipTip{
    "Make %s Off-Line control MCU : %s\r\nHardware option fixed as :\r\n  Using external "
    "22.1184MHz crystal\r\n  Can update only when P3.2/P3.3 connect to GND\r\n  Disable extera "
    "power-on delay\r\nThe board must be empty: no chip in its socket, no connection to an "
    "external system",
    "制作%s脱机下载控制芯片 : %s\r\n硬件选项固定为 :\r\n  使用外部 22.1184MHz 晶振\r\n"
    "  只有 P3.2/P3.3 接地时才可更新\r\n  不使用额外的上电延时\r\n"
    "下载板必须为空: 插座中不放芯片, 不连接外部系统"};
constexpr MessagePair kHelp{"B3/B2 Help", "B3/B2脱机下载帮助"};
constexpr MessagePair kHelpText{
    "1. Connect the board to the PC; its USB-serial port appears in the port list.\r\n"
    "2. Choose the model and the pin count, load the code, set the options and the pages.\r\n"
    "3. \"Download code to B3/B2 programmer\" stores the code and all settings in the board; "
    "the board maker's family driver must be in the maker folder "
    "(~/.local/share/vorisp/maker).\r\n"
    "4. Switch the board to off-line mode: it programs each chip put in its socket by itself.\r\n"
    "On-line, the board relays every download of this program to the chip in its socket.",
    "1. 将下载板连接到电脑, 其USB转串口出现在端口列表中.\r\n"
    "2. 选择型号和管脚数, 打开程序文件, 设置选项和各页面.\r\n"
    "3. \"将用户程序下载到B3/B2编程器以供脱机下载\" 将程序和全部设置保存到下载板; "
    "下载板厂家的系列驱动须放在厂家文件夹 (~/.local/share/vorisp/maker) 中.\r\n"
    "4. 将下载板切换到脱机模式: 放入插座的每片芯片都由下载板自行烧录.\r\n"
    "在线时, 下载板将本程序的每次下载转发给插座中的芯片."};

// Fills both languages and picks the current one at the time of the call, so a language change
// needs a new call, which retranslate() makes.
QString chipTip(const char* boards, const char* model) {
  return uiText(formatPair(kChipTip, boards, model).in(currentLanguage()));
}

}  // namespace

OfflineBoardPage::OfflineBoardPage(UserPrompts& prompts, QWidget* parent)
    : QWidget(parent),
      prompts_(prompts),
      baudLabel_(new QLabel),
      baud_(new QComboBox),
      timeoutLabel_(new QLabel),
      timeout_(new QLineEdit),
      svccLabel_(new QLabel),
      svcc_(new QComboBox),
      delayLabel_(new QLabel),
      delay_(new QComboBox),
      keepOnline_(new QCheckBox),
      keepOffline_(new QCheckBox),
      download_(new QPushButton),
      clean_(new QPushButton),
      chip3V_(new QPushButton),
      chip5V_(new QPushButton),
      help_(new QPushButton) {
  // The position in the list is the stored value, so the entries must stay in this order. The
  // lists are filled before any signal is connected; otherwise the first item becoming current
  // would already run take().
  for (int i = 0; i < kHighestBaudEntries; ++i) baud_->addItem(QString::number(i));
  // The text is five times the stored index: the entry showing 15 is index 3, and 3 is what goes
  // into powerOnDelay.
  for (int i = 0; i < kPowerOnDelayEntries; ++i) delay_->addItem(QString::number(i * 5));
  // Two empty entries hold the places whose texts retranslate() sets, since setItemText() does
  // nothing for an index that does not exist.
  svcc_->addItems({QString(), QString()});
  timeout_->setMaxLength(3);
  auto* grid = new QGridLayout;
  grid->addWidget(baudLabel_, 0, 0);
  grid->addWidget(baud_, 0, 1);
  grid->addWidget(timeoutLabel_, 0, 2);
  grid->addWidget(timeout_, 0, 3);
  grid->addWidget(svccLabel_, 1, 0);
  grid->addWidget(svcc_, 1, 1);
  grid->addWidget(delayLabel_, 1, 2);
  grid->addWidget(delay_, 1, 3);
  auto* column = new QVBoxLayout(scrollBody(this));
  column->addLayout(grid);
  for (QWidget* w : std::initializer_list<QWidget*>{keepOnline_, keepOffline_, download_, clean_,
                                                    chip3V_, chip5V_, help_})
    column->addWidget(w);
  // The stretch takes the spare height, so the controls stay together at the top.
  column->addStretch(1);

  // currentIndexChanged also fires for changes made by code, which is why show() has to block
  // these boxes.
  for (QComboBox* box : {baud_, svcc_, delay_})
    connect(box, &QComboBox::currentIndexChanged, this, [this] { take(); });
  // The text is taken when editing ends, by Enter or loss of focus, so a half-typed number does
  // not reach the settings. The stored value is written back to show what the text was taken as;
  // setText() does not emit editingFinished, so this does not repeat.
  connect(timeout_, &QLineEdit::editingFinished, this, [this] {
    settings_.handshakeTimeout = handshakeTimeoutFromText(timeout_->text().toStdString());
    timeout_->setText(QString::number(settings_.handshakeTimeout));
  });
  // This box goes through a method of its own because ticking it needs the user's consent before
  // it is stored.
  connect(keepOnline_, &QCheckBox::toggled, this, &OfflineBoardPage::keepPowerOnlineToggled);
  connect(keepOffline_, &QCheckBox::toggled, this, [this] { take(); });
  connect(download_, &QPushButton::clicked, this, &OfflineBoardPage::downloadIntoBoardRequested);
  connect(clean_, &QPushButton::clicked, this, &OfflineBoardPage::cleanBoardRequested);
  connect(chip3V_, &QPushButton::clicked, this, [this] { startControlChip(kControlChip3V); });
  connect(chip5V_, &QPushButton::clicked, this, [this] { startControlChip(kControlChip5V); });
  connect(help_, &QPushButton::clicked, this, [this] {
    prompts_.message(this, UserPrompts::Icon::Information, uiText(kHelp), uiText(kHelpText));
  });
  // The default settings_ are shown here, so the controls and settings() agree before the window
  // sets anything.
  retranslate();
  show();
}

// Reads all boxes at once, whichever one changed. currentIndex() is -1 when nothing is selected,
// and a plain cast would store that as 255, hence the lower bound of 0. The handshake time-out is
// left alone, as its text may still be in the middle of an edit.
void OfflineBoardPage::take() {
  settings_.highestBaud = static_cast<uint8_t>(std::max(0, baud_->currentIndex()));
  settings_.svccVoltage = static_cast<uint8_t>(std::max(0, svcc_->currentIndex()));
  settings_.powerOnDelay = static_cast<uint8_t>(std::max(0, delay_->currentIndex()));
  settings_.keepPowerOnline = keepOnline_->isChecked();
  settings_.keepPowerOffline = keepOffline_->isChecked();
}

// Hides QWidget::show() inside this class: it fills the controls and does not make the page
// visible. Without the blockers the first setCurrentIndex() would run take(), which would read the
// boxes not yet filled and overwrite settings_ with their old values; ticking the on-line box
// would also bring up the question.
void OfflineBoardPage::show() {
  const BoardSettings s = settings_;
  const QSignalBlocker b1(baud_), b2(svcc_), b3(delay_), b4(keepOnline_), b5(keepOffline_);
  // An index past the end of the list shows the last entry. This limits the display, while
  // settings_ keeps its value until the next take() reads the box.
  baud_->setCurrentIndex(std::min<int>(s.highestBaud, kHighestBaudEntries - 1));
  // A value other than kSvcc5V selects the first entry.
  svcc_->setCurrentIndex(s.svccVoltage == kSvcc5V ? 1 : 0);
  delay_->setCurrentIndex(std::min<int>(s.powerOnDelay, kPowerOnDelayEntries - 1));
  keepOnline_->setChecked(s.keepPowerOnline);
  keepOffline_->setChecked(s.keepPowerOffline);
  timeout_->setText(QString::number(s.handshakeTimeout));
  settings_ = s;
}

// The time-out is capped here because these values do not pass through the text field's handler.
// Keep-power flags are accepted as given, without the question a click would raise.
void OfflineBoardPage::setSettings(const BoardSettings& settings) {
  settings_ = settings;
  settings_.handshakeTimeout = std::min(settings_.handshakeTimeout, kMaxBoardHandshakeTimeout);
  show();
}

void OfflineBoardPage::modelChanged(const ModelRecord& model) {
  // The keep-power boxes start cleared for every model (and come back after a control chip).
  for (QCheckBox* box : {keepOnline_, keepOffline_}) box->setEnabled(true);
  // The present settings go in as the starting point. Both keep-power flags are cleared after the
  // call, so they end up false whatever it returns.
  settings_ = boardSettingsForModel(model, settings_);
  settings_.keepPowerOnline = settings_.keepPowerOffline = false;
  show();
}

// The box is already ticked when this runs, so a refusal has to untick it. The blocker stops that
// change from calling this method again; take() then stores the final state on either path.
// Unticking asks nothing.
void OfflineBoardPage::keepPowerOnlineToggled(bool checked) {
  if (checked && !prompts_.askDefaultNo(this, windowTitle(), uiText(kKeepQuestion))) {
    const QSignalBlocker block(keepOnline_);
    keepOnline_->setChecked(false);
  }
  take();
}

// Clears and locks both keep-power boxes, blocked so that take() runs once, after both have
// changed. It must run before the signal, so that a receiver reading settings() finds both flags
// false. The boxes stay locked until modelChanged() enables them.
void OfflineBoardPage::startControlChip(unsigned magic) {
  for (QCheckBox* box : {keepOnline_, keepOffline_}) {
    const QSignalBlocker block(box);
    box->setChecked(false);
    box->setEnabled(false);
  }
  take();
  emit controlChipRequested(magic);
}

void OfflineBoardPage::retranslate() {
  baudLabel_->setText(uiText(kBaud));
  timeoutLabel_->setText(uiText(kTimeout));
  timeout_->setToolTip(uiText(kTimeoutTip));
  svccLabel_->setText(uiText(kSvcc));
  svcc_->setToolTip(uiText(kSvccTip));
  // Changing the text in place keeps the selected index, which clearing and refilling the list
  // would lose.
  for (int i = 0; i < 2; ++i) svcc_->setItemText(i, uiText(kSvccEntries[static_cast<size_t>(i)]));
  delayLabel_->setText(uiText(kDelay));
  delay_->setToolTip(uiText(kDelayTip));
  keepOnline_->setText(uiText(kKeepOnline));
  keepOffline_->setText(uiText(kKeepOffline));
  download_->setText(uiText(kDownload));
  download_->setToolTip(uiText(kDownloadTip));
  clean_->setText(uiText(kClean));
  clean_->setToolTip(uiText(kClean));
  chip3V_->setText(uiText(kChip3V));
  chip3V_->setToolTip(chipTip("3V", "M8-60K-E2K-L"));
  chip5V_->setText(uiText(kChip5V));
  chip5V_->setToolTip(chipTip("5V", "M8-60K-E2K"));
  help_->setText(uiText(kHelp));
}

}  // namespace vor
