/*
 * Lets the user edit the command, line setting and reset sequence that precede a download, and
 * keeps a copy of them in settings_. Signals from the controls lead to take(), which reads the
 * controls back into settings_ and writes the line, command and sequence to the store when there
 * is one. setSettings() goes the other way, from a struct into the controls, and ends in take() as
 * well, so settings_ reflects what the page shows. The two check boxes are tied together: reload
 * implies enabled. They are not written to the store.
 */
#include "extensions/ui/SelfDefinePage.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "extensions/ExchangeRules.h"
#include "extensions/ui/ExchangeLineBoxes.h"
#include "gui/QtText.h"
#include "gui/ScrollBody.h"
#include "gui/SettingsKeys.h"
#include "gui/SettingsStore.h"

namespace vor {

namespace {

namespace s = settings;

constexpr MessagePair kCommand{"Command\r\n(HEX Mode)", "自定义命令\r\n(HEX模式)"};
constexpr MessagePair kEnabled{"Send self-define commands before download",
                               "每次下载前都先发送自定义命令"};
constexpr MessagePair kReload{"Reload and download when target file is modified",
                              "当目标文件变化时自动装载并发送自定义下载命令"};
constexpr MessagePair kSend{"Send self-define command", "发送用户自定义命令并开始下载"};
constexpr MessagePair kResetLabel{"Reset lines", "复位控制线"};
// Shown while the box parses; otherwise showTooltips() puts the parser's reason in its place. The
// step and preset names are what the user types for parseResetSequence(), so a change there has to
// be repeated here in both languages.
constexpr MessagePair kResetTip{
    "Before the handshake, drive the port's modem lines where the board wires them to the "
    "target:\r\nsteps dtr:0|1, rts:0|1, wait:MS, e.g. dtr:0,rts:1,wait:100,rts:0, or a preset:\r\n"
    "  rts-power            RTS switches the power on while asserted\r\n"
    "  rts-power-inverted   RTS cuts the power while asserted\r\n"
    "  dtr-reset            DTR holds reset while asserted\r\n"
    "  dtr-reset-inverted   DTR holds reset while clear\r\n"
    "Empty: none. A pseudo-terminal has no modem lines.",
    "握手前驱动串口控制线 (需电路板将其接到目标板):\r\n步骤 dtr:0|1, rts:0|1, wait:毫秒, "
    "例如 dtr:0,rts:1,wait:100,rts:0, 或预设:\r\n"
    "  rts-power            RTS 有效时接通电源\r\n"
    "  rts-power-inverted   RTS 有效时切断电源\r\n"
    "  dtr-reset            DTR 有效时保持复位\r\n"
    "  dtr-reset-inverted   DTR 无效时保持复位\r\n"
    "留空: 不使用. 虚拟终端没有控制线."};
constexpr MessagePair kHelp{
    "This function is mainly realized upgrade\r\ntarget chip while does not need power on,\r\n"
    "the user's firmware must recognise the command above at the line setting above\r\n"
    "and then jump into the ISP boot loader by a soft reset.\r\n"
    "NOTICE: Do not use this function when using the B2",
    "此功能主要用于在不需要重新上电的情况下升级目标芯片,\r\n"
    "用户程序须在上面的线路设置下识别上面的命令, 然后软复位到ISP监控程序区.\r\n"
    "参考代码 (收到命令后):\r\n"
    "    if (command_received()) soft_reset_to_isp();  // 按芯片手册写软复位寄存器\r\n"
    "注意: 使用 B2 时请勿使用此功能"};

// take(), resetSequence() and showTooltips() read the box through this, so the text that is
// stored, run and checked is trimmed the same way.
std::string sequenceText(const QLineEdit* box) {
  return box->text().trimmed().toStdString();
}

}  // namespace

SelfDefinePage::SelfDefinePage(SettingsStore* store, QWidget* parent)
    : QWidget(parent),
      store_(store),
      line_(new ExchangeLineBoxes(this)),
      enabled_(new QCheckBox(this)),
      reload_(new QCheckBox(this)),
      commandLabel_(new QLabel(this)),
      command_(new QPlainTextEdit(this)),
      resetLabel_(new QLabel(this)),
      reset_(new QLineEdit(this)),
      send_(new QPushButton(this)),
      help_(new QLabel(this)) {
  auto* grid = new QGridLayout;
  line_->addTo(grid, 0);
  grid->addWidget(commandLabel_, 3, 0);
  grid->addWidget(command_, 3, 1);
  grid->addWidget(resetLabel_, 4, 0);
  grid->addWidget(reset_, 4, 1);
  auto* column = new QVBoxLayout(scrollBody(this));
  help_->setWordWrap(true);  // the help follows the page's width instead of widening it
  column->addLayout(grid);
  // The list type is spelled out because the pointers have different classes and a plain braced
  // list would not deduce a common one.
  for (QWidget* w : std::initializer_list<QWidget*>{enabled_, reload_, send_, help_})
    column->addWidget(w);
  column->addStretch(1);
  // Room for about four lines: with a line spacing of 15 pixels the cap is 15 * 4 + 12 = 72. It is
  // worked out once, from the font the box has during construction.
  command_->setMaximumHeight(command_->fontMetrics().lineSpacing() * 4 + 12);

  // The boxes are filled before the signals are connected. Were they connected already, setting
  // the command text would run take() while the reset box is still empty, and the stored sequence
  // would be overwritten before it is read.
  if (store_) {
    line_->showIndices(store_->read(s::kSelfDefineBaudrate), store_->read(s::kSelfDefineParityBit),
                       store_->read(s::kSelfDefineStopBit));
    command_->setPlainText(qs(store_->read(s::kSelfDefineTxString)));
    reset_->setText(qs(store_->read(s::kSelfDefineResetSequence)));
  } else {
    line_->showIndices(kDefaultExchangeBaudIndex, 0, 0);
    command_->setPlainText(qs(kDefaultSelfDefineText));
  }
  connect(line_, &ExchangeLineBoxes::changed, this, &SelfDefinePage::take);
  connect(command_, &QPlainTextEdit::textChanged, this, [this] {
    showTooltips();
    take();
  });
  connect(reset_, &QLineEdit::textChanged, this, [this] {
    showTooltips();
    take();
  });
  // Together with the next handler this keeps the rule that reload is never on while enabled is
  // off: clearing this box clears the other, and checking the other checks this one.
  connect(enabled_, &QCheckBox::toggled, this, [this](bool on) {
    if (!on) reload_->setChecked(false);
    take();
  });
  connect(reload_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) enabled_->setChecked(true);
    // Taken before the signal goes out, so a slot that reads settings() already sees both flags
    // set.
    take();
    if (on) emit reloadRequested();
  });
  connect(send_, &QPushButton::clicked, this, [this] {
    // If the box was clear, its toggled handler runs take() inside this call, so settings_.enabled
    // is true before the download is requested. If it was checked, nothing needs taking.
    enabled_->setChecked(true);
    emit downloadRequested();
  });
  // The fill above ran without handlers, so the tooltips and settings_ get their first values from
  // these two calls.
  retranslate();
  take();
}

// Reads the whole page, whichever control changed. The sequence is kept as typed even when it does
// not parse; resetSequence() is where a download learns that.
void SelfDefinePage::take() {
  settings_.enabled = enabled_->isChecked();
  settings_.reload = reload_->isChecked();
  settings_.line = line_->line();
  settings_.command = commandBytes(command_->toPlainText().toStdString());
  settings_.resetSequence = sequenceText(reset_);
  if (!store_) return;
  store_->write(s::kSelfDefineBaudrate, line_->baudIndex());
  store_->write(s::kSelfDefineParityBit, line_->parityIndex());
  store_->write(s::kSelfDefineStopBit, line_->stopIndex());
  // The store gets the text as typed, not the bytes parsed from it, so the user's own notation
  // comes back when the page is next built.
  store_->write(s::kSelfDefineTxString, command_->toPlainText().toStdString());
  store_->write(s::kSelfDefineResetSequence, settings_.resetSequence);
}

// The result can differ from the argument, because showSettings() ends by reading the controls
// back: reload without enabled, for example, comes out with both off.
void SelfDefinePage::setSettings(const SelfDefineCommand& settings) {
  settings_ = settings;
  showSettings();
}

void SelfDefinePage::showSettings() {
  const SelfDefineCommand c = settings_;  // showing one control takes them all
  {
    // With signals on, checking the reload box would emit reloadRequested() merely because
    // settings were loaded. Since the handlers are silent here, the rule that reload needs enabled
    // is applied by hand.
    const QSignalBlocker a(enabled_), b(reload_);
    enabled_->setChecked(c.enabled);
    reload_->setChecked(c.reload && c.enabled);
  }
  line_->showLine(c.line);
  QString text;
  // Two hex digits and a space per byte: the bytes 0x0A, 0xFF become "0a ff " and, after trimming
  // and upper-casing, "0A FF".
  for (uint8_t b : c.command) text += QStringLiteral("%1 ").arg(b, 2, 16, QLatin1Char('0'));
  command_->setPlainText(text.trimmed().toUpper());
  reset_->setText(qs(c.resetSequence));
  take();
}

// The work is done by the toggled handler, which also takes the page. If the box is already clear
// no signal comes, and none is needed, since reload is then clear too.
void SelfDefinePage::modelChanged() {
  enabled_->setChecked(false);  // clears the reload box too
}

// Parses the box afresh on each call instead of keeping a parsed copy, so the answer matches the
// text now shown.
std::optional<ResetSequence> SelfDefinePage::resetSequence(OwnedMessage* why) const {
  return parseResetSequence(sequenceText(reset_), why);
}

void SelfDefinePage::showTooltips() {
  command_->setToolTip(uiText(commandTooltip(commandBytes(command_->toPlainText().toStdString()),
                                             false, currentLanguage())));
  OwnedMessage why;
  // One parse decides both tooltip and colour. Text that fails turns red and explains itself on
  // hover; the empty style sheet removes the red again once it parses.
  const bool ok = parseResetSequence(sequenceText(reset_), &why).has_value();
  reset_->setToolTip(ok ? uiText(kResetTip) : uiText(why.in(currentLanguage())));
  reset_->setStyleSheet(ok ? QString() : QStringLiteral("color: #c00000"));
}

void SelfDefinePage::retranslate() {
  line_->retranslate();
  commandLabel_->setText(uiText(kCommand));
  enabled_->setText(uiText(kEnabled));
  reload_->setText(uiText(kReload));
  send_->setText(uiText(kSend));
  resetLabel_->setText(uiText(kResetLabel));
  help_->setText(uiText(kHelp));
  showTooltips();
}

}  // namespace vor
