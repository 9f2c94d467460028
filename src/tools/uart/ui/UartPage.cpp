/*
 * Runs the serial helper page: builds the widgets, restores their stored values and ties them to
 * one UartPort. Received bytes wait in the port until batchTimer_ calls takeReceived, which turns
 * them into hex or text and hands them to appendReceived, while trimView keeps the view within
 * viewLimit_ bytes. Bytes to send come from the edit field through txBytes or from the strings
 * list and meet in sendBytes; a file goes out on the port's own thread. openPort starts the timer,
 * and closePort stops it after one last take. updateUiState derives the enabled controls from the
 * open port and the running senders, so a change to these is followed by a call to it.
 */
#include "tools/uart/ui/UartPage.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStringEncoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "platform/PortList.h"
#include "platform/UartLists.h"
#include "support/AtomicFile.h"
#include "support/HexBytes.h"
#include "tools/uart/UartPort.h"
#include "tools/uart/ui/UartStrings.h"
#include "tools/uart/ui/UartTexts.h"

namespace vor {

namespace s = settings;
namespace t = uart_text;

namespace {
// The spin box allows a cycle of 0; this floor turns it into 10 ms, so auto send leaves the event
// loop time for other work.
constexpr int kShortestPeriodMs = 10;
constexpr const char* kSaveFilterText =
    "Text file (*.txt)|*.txt|Binary file (*.bin)|*.bin|All (*.*)|*.*||";
// The same choices with Binary first, for a buffer shown as hex.
constexpr const char* kSaveFilterBinary =
    "Binary file (*.bin)|*.bin|Text file (*.txt)|*.txt|All (*.*)|*.*||";

}  // namespace

UartPage::UartPage(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : ToolPage(parent),
      settings_(settings),
      prompts_(prompts),
      port_(std::make_unique<UartPort>()) {
  // The labels must exist before the two build methods, which place them by index; applyTexts uses
  // the same indexes for their texts.
  for (QLabel*& label : labels_) label = new QLabel(this);
  auto* splitter = new QSplitter(Qt::Horizontal, this);
  splitter->addWidget(buildBuffers());
  strings = new UartStrings(settings_, prompts_, splitter);
  splitter->addWidget(strings);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(splitter, 1);
  layout->addWidget(buildControls());

  batchTimer_ = new QTimer(this);
  batchTimer_->setInterval(kBatchMs);
  autoSendTimer_ = new QTimer(this);
  // Single shot: the timeout handler starts it again after each send, so a slow write delays the
  // next round instead of piling rounds up.
  autoSendTimer_->setSingleShot(true);
  strings->sender = [this](const std::vector<uint8_t>& bytes) { sendBytes(bytes); };
  strings->repeatChanged = [this](bool) { updateUiState(); };
  // Connected after the builders have loaded the stored values, so loading them does not write
  // them back to the settings.
  connectControls();
  // Needs textCode, which buildControls creates.
  resetDecoder();
  applyTexts();
  updateUiState();
}

UartPage::~UartPage() {
  // Ends the reader and the file sender while the page's members still exist.
  port_->close();
}

MessagePair UartPage::title() const {
  return t::kTitle;
}

QWidget* UartPage::buildBuffers() {
  auto* box = new QSplitter(Qt::Vertical);
  // Builds one half and hands its widgets back through the reference parameters. The two radio
  // buttons get this half as their parent, which makes them exclude each other without affecting
  // the pair in the other half.
  auto makeHalf = [this](int label, QPlainTextEdit*& edit, QRadioButton*& hex, QRadioButton*& text,
                         QPushButton*& clear, QPushButton*& save) {
    auto* half = new QWidget;
    auto* v = new QVBoxLayout(half);
    v->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    row->addWidget(labels_[static_cast<size_t>(label)]);
    hex = new QRadioButton;
    text = new QRadioButton;
    hex->setChecked(true);
    clear = new QPushButton;
    save = new QPushButton;
    for (QWidget* w : std::initializer_list<QWidget*>{hex, text, clear, save}) row->addWidget(w);
    row->addStretch(1);
    edit = new QPlainTextEdit;
    edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    v->addLayout(row);
    v->addWidget(edit, 1);
    return half;
  };
  box->addWidget(makeHalf(0, rxView, rxHex, rxText, rxClear, saveRx));
  // The undo history would keep every received byte, the ones the view let go included.
  rxView->setUndoRedoEnabled(false);
  box->addWidget(makeHalf(1, txEdit, txHex, txText, txClear, saveTx));
  txEdit->setPlainText(qs(settings_.read(s::kUartHelperInputString)));
  return box;
}

QWidget* UartPage::buildControls() {
  auto* w = new QWidget;
  auto* grid = new QGridLayout(w);
  grid->setContentsMargins(0, 0, 0, 0);
  sendFile = new QPushButton;
  sendData = new QPushButton;
  autoSend = new QPushButton;
  cycleMs = new QSpinBox;
  // The range comes before the value: a spin box starts with 0 to 99 and would cut a stored 1000
  // down to 99.
  cycleMs->setRange(0, 3600000);
  cycleMs->setValue(settings_.read(s::kUartHelperAutoCycle));
  portList = new QComboBox;
  portList->setEditable(true);
  // Typed text must not become an item, because the settings keep the position in the list and
  // openPort looks devices up by item.
  portList->setInsertPolicy(QComboBox::NoInsert);
  portList->setMinimumWidth(160);
  baud = new QComboBox;
  baud->setEditable(true);
  baud->setInsertPolicy(QComboBox::NoInsert);
  for (std::string_view rate : uart::kBaudRates) baud->addItem(qs(rate));
  parity = new QComboBox;
  stopBits = new QComboBox;
  textCode = new QComboBox;
  textCode->addItem(QStringLiteral("UTF-8"), QStringLiteral("UTF-8"));
  // GBK through the GB18030 decoder, which reads every GBK text the same.
  if (QStringDecoder("GB18030").isValid()) {
    textCode->addItem(QStringLiteral("GBK"), QStringLiteral("GB18030"));
  }
  openButton = new QPushButton;
  autoOpen = new QCheckBox;
  bridge = new QCheckBox;
  txCount = new QLineEdit(QStringLiteral("0"));
  rxCount = new QLineEdit(QStringLiteral("0"));
  droppedCount = new QLineEdit(QStringLiteral("0"));
  for (QLineEdit* count : {txCount, rxCount, droppedCount}) {
    count->setReadOnly(true);
    count->setMaximumWidth(90);
  }
  resetCounts = new QPushButton;
  lineEnd = new QComboBox;
  // Empty items hold the places so that the stored index can be selected now; applyTexts fills in
  // their names.
  for (std::size_t i = 0; i < std::size(t::kLineEnds); ++i) lineEnd->addItem(QString());
  lineEnd->setCurrentIndex(settings_.read(s::kUartHelperLineEnd));
  timeStamps = new QCheckBox;
  timeStamps->setChecked(settings_.read(s::kUartHelperTimeStamps) != 0);

  grid->addWidget(sendFile, 0, 0);
  grid->addWidget(sendData, 0, 1);
  grid->addWidget(autoSend, 0, 2);
  grid->addWidget(labels_[2], 0, 3);
  grid->addWidget(cycleMs, 0, 4);
  grid->addWidget(labels_[7], 0, 5);
  grid->addWidget(textCode, 0, 6);
  grid->addWidget(labels_[3], 1, 0);
  grid->addWidget(portList, 1, 1, 1, 2);
  grid->addWidget(labels_[4], 1, 3);
  grid->addWidget(baud, 1, 4);
  grid->addWidget(labels_[5], 1, 5);
  grid->addWidget(parity, 1, 6);
  grid->addWidget(labels_[6], 1, 7);
  grid->addWidget(stopBits, 1, 8);
  grid->addWidget(openButton, 2, 0);
  grid->addWidget(autoOpen, 2, 1, 1, 2);
  grid->addWidget(bridge, 3, 1, 1, 3);
  grid->addWidget(labels_[8], 2, 3);
  grid->addWidget(txCount, 2, 4);
  grid->addWidget(labels_[9], 2, 5);
  grid->addWidget(rxCount, 2, 6);
  grid->addWidget(resetCounts, 2, 7);
  grid->addWidget(labels_[10], 3, 5);
  grid->addWidget(droppedCount, 3, 6);
  grid->addWidget(labels_[11], 0, 7);
  grid->addWidget(lineEnd, 0, 8);
  grid->addWidget(timeStamps, 3, 7, 1, 2);
  grid->setColumnStretch(9, 1);

  refreshPorts();
  const int com = settings_.read(s::kUartHelperComx);
  // Fewer ports may be present than when the index was stored; an index past the end leaves the
  // selection made by refreshPorts.
  if (com < portList->count()) portList->setCurrentIndex(com);
  const int baudIndex = settings_.read(s::kUartHelperBaud);
  baud->setCurrentIndex(baudIndex < baud->count() ? baudIndex : uart::kDefaultBaudIndex);
  return w;
}

void UartPage::connectControls() {
  connect(batchTimer_, &QTimer::timeout, this, &UartPage::takeReceived);
  connect(autoSendTimer_, &QTimer::timeout, this, [this] {
    sendTxBuffer();
    // The cycle is read again for each round, so a new value in the spin box counts from the next
    // start on.
    autoSendTimer_->start(std::max(cycleMs->value(), kShortestPeriodMs));
  });
  connect(openButton, &QPushButton::clicked, this, [this] {
    if (portOpen()) {
      closePort();
    } else {
      openPort();
    }
  });
  connect(sendData, &QPushButton::clicked, this, &UartPage::sendTxBuffer);
  connect(autoSend, &QPushButton::clicked, this, &UartPage::toggleAutoSend);
  connect(sendFile, &QPushButton::clicked, this, &UartPage::startFileSend);
  // activated comes from the user's choice alone, so changes made by code do not reach the
  // settings.
  connect(lineEnd, &QComboBox::activated, this,
          [this](int index) { settings_.write(s::kUartHelperLineEnd, index); });
  connect(timeStamps, &QCheckBox::toggled, this, [this](bool on) {
    settings_.write(s::kUartHelperTimeStamps, on ? 1 : 0);
    // The next character gets a stamp even in the middle of a line: with "ab" in the view, a
    // following "cd" shows as "ab", the stamp, then "cd".
    stamps_.reset();
  });
  connect(rxClear, &QPushButton::clicked, this, [this] {
    rxView->clear();
    stamps_.reset();
    hexColumn_ = 0;
    // The records must go together with the text. If they stayed, trimView would later remove new
    // characters on account of text that is already gone. Cleared bytes are not counted as
    // dropped.
    shown_.clear();
    shownBytes_ = 0;
  });
  connect(txClear, &QPushButton::clicked, this, [this] {
    txEdit->clear();
    settings_.write(s::kUartHelperInputString, "");
  });
  connect(txEdit, &QPlainTextEdit::textChanged, this, [this] {
    settings_.write(s::kUartHelperInputString, txEdit->toPlainText().toStdString());
  });
  connect(saveRx, &QPushButton::clicked, this, [this] { chooseSave(true); });
  connect(saveTx, &QPushButton::clicked, this, [this] { chooseSave(false); });
  connect(resetCounts, &QPushButton::clicked, this, [this] {
    port_->resetCounters();
    // The dropped figure is a sum of the port's count and this one, so both start again together.
    viewDropped_ = 0;
    txCount->setText(QStringLiteral("0"));
    rxCount->setText(QStringLiteral("0"));
    droppedCount->setText(QStringLiteral("0"));
  });
  connect(cycleMs, &QSpinBox::valueChanged, this,
          [this](int ms) { settings_.write(s::kUartHelperAutoCycle, ms); });
  connect(rxHex, &QRadioButton::toggled, this, [this] { resetDecoder(); });
  connect(textCode, &QComboBox::currentIndexChanged, this, [this] { resetDecoder(); });
  for (QComboBox* list : {baud, parity, stopBits}) {
    connect(list, &QComboBox::activated, this, &UartPage::applyLine);
  }
  // A typed rate is applied on Enter or when the field loses the focus, since typing alone does
  // not fire activated.
  connect(baud->lineEdit(), &QLineEdit::editingFinished, this, &UartPage::applyLine);
}

void UartPage::applyTexts() {
  labels_[0]->setText(uiText(t::kRxBuffer));
  labels_[1]->setText(uiText(t::kTxBuffer));
  labels_[2]->setText(uiText(t::kCycle));
  labels_[3]->setText(uiText(t::kPort));
  labels_[4]->setText(uiText(t::kBaudrate));
  labels_[5]->setText(uiText(t::kParity));
  labels_[6]->setText(uiText(t::kStop));
  labels_[7]->setText(uiText(t::kTextCode));
  labels_[8]->setText(uiText(t::kTx));
  labels_[9]->setText(uiText(t::kRx));
  labels_[10]->setText(uiText(t::kDropped));
  labels_[11]->setText(uiText(t::kLineEnd));
  for (int i = 0; i < lineEnd->count(); ++i)
    lineEnd->setItemText(i, uiText(t::kLineEnds[static_cast<std::size_t>(i)]));
  lineEnd->setToolTip(uiText(t::kLineEndTip));
  timeStamps->setText(uiText(t::kTimeStamps));
  timeStamps->setToolTip(uiText(t::kTimeStampsTip));
  const QString droppedTip = uiText(t::kDroppedTip).arg(viewLimit_);
  labels_[10]->setToolTip(droppedTip);
  droppedCount->setToolTip(droppedTip);
  for (QRadioButton* hex : {rxHex, txHex}) hex->setText(uiText(t::kHexMode));
  for (QRadioButton* text : {rxText, txText}) text->setText(uiText(t::kTxtMode));
  rxClear->setText(uiText(t::kClearBuffer));
  txClear->setText(uiText(t::kClearBuffer));
  rxClear->setToolTip(uiText(t::kClearRxTip));
  txClear->setToolTip(uiText(t::kClearTxTip));
  saveRx->setText(uiText(t::kSaveRx));
  saveTx->setText(uiText(t::kSaveTx));
  // The texts of this button, autoSend and openButton depend on the current state, so applyTexts
  // can run again while the port is open or a send is active.
  sendFile->setText(uiText(fileSending_ ? t::kStopSend : t::kSendFile));
  sendData->setText(uiText(t::kSendData));
  autoSend->setText(uiText(autoSendTimer_->isActive() ? t::kStopSend : t::kAutoSend));
  openButton->setText(uiText(portOpen() ? t::kClose : t::kOpen));
  autoOpen->setText(uiText(t::kAutoOpen));
  bridge->setText(uiText(t::kBridge));
  bridge->setToolTip(uiText(t::kBridgeTip));
  resetCounts->setText(uiText(t::kReset));
  baud->setToolTip(uiText(t::kBaudTip));

  // Replaces the names and keeps the selected position. On the first call the list is empty and
  // its index is -1, so the stored fallback is used; on later calls the user's current choice wins
  // over the stored one.
  auto refill = [](QComboBox* list, auto names, int fallback) {
    const int kept = list->currentIndex() >= 0 ? list->currentIndex() : fallback;
    const QSignalBlocker block(list);
    list->clear();
    for (const MessagePair& name : names) list->addItem(uiText(name));
    list->setCurrentIndex(kept);
  };
  refill(parity, uart::kParityNames, settings_.read(s::kUartHelperParity));
  refill(stopBits, uart::kStopBitNames, settings_.read(s::kUartHelperStop));
  strings->applyTexts();
}

// Rebuilds the list from the ports present now and keeps the text that was in the field. A text
// that no longer matches an entry is put back as typed text, so a port that went away stays named
// in the field. With an empty field the list's own first selection stands.
void UartPage::refreshPorts() {
  const QString kept = portList->currentText();
  const QSignalBlocker block(portList);
  portList->clear();
  for (const PortEntry& entry : listSerialPorts()) {
    portList->addItem(qs(entry.label()), qs(entry.devicePath()));
  }
  if (!kept.isEmpty()) {
    const int at = portList->findText(kept);
    if (at >= 0) {
      portList->setCurrentIndex(at);
    } else {
      portList->setEditText(kept);
    }
  }
}

// Turns the field into a device path. A listed label gives the path stored with its item, a text
// starting with "/" is taken as it is, and a bare name gets the prefix: "ttyUSB0" becomes
// "/dev/ttyUSB0". An empty field gives an empty path, which openPort reports as a failure.
QString UartPage::chosenDevice() const {
  const QString text = portList->currentText().trimmed();
  const int at = portList->findText(text);
  if (at >= 0) return portList->itemData(at).toString();
  if (text.isEmpty() || text.startsWith(QLatin1Char('/'))) return text;
  return QStringLiteral("/dev/") + text;
}

// Reads the line settings from the controls. A rate that does not parse gives no value, and tell
// decides whether the user gets a message about it.
std::optional<LineSettings> UartPage::chosenLine(bool tell) {
  const QByteArray text = baud->currentText().toUtf8();
  std::optional<uint32_t> rate =
      uart::parseBaudText({text.constData(), static_cast<size_t>(text.size())});
  if (!rate) {
    if (tell) {
      prompts_.message(this, UserPrompts::Icon::Error, uiText(t::kError),
                       uiText(t::kBadBaud).arg(baud->currentText()));
    }
    return std::nullopt;
  }
  // A list without a selection has index -1; for the stop bits that becomes the first entry.
  return LineSettings{*rate, uart::parityAt(parity->currentIndex()),
                      std::max(stopBits->currentIndex(), 0)};
}

// Compares the files behind the paths, so a symbolic link to a device matches the device itself.
bool UartPage::holdsDevice(const QString& devicePath) const {
  if (!portOpen() || devicePath.isEmpty()) return false;
  const auto canonical = [](const QString& path) {
    const QString real = QFileInfo(path).canonicalFilePath();
    // A path that does not exist has an empty canonical form. Falling back to the path itself
    // keeps two different missing devices from comparing equal.
    return real.isEmpty() ? path : real;
  };
  return canonical(qs(port_->devicePath())) == canonical(devicePath);
}

bool UartPage::portOpen() const {
  return port_->isOpen();
}

// Returns true when the port is open afterwards, also when it was open already. The rate is
// checked before the device is touched, and the settings are stored after a successful open, so a
// failed try leaves them as they were.
bool UartPage::openPort() {
  if (portOpen()) return true;
  std::optional<LineSettings> line = chosenLine(true);
  if (!line) return false;
  const QString device = chosenDevice();
  OwnedMessage why;
  const BridgeSetup setup{line->baud, static_cast<uint8_t>(std::max(parity->currentIndex(), 0)),
                          static_cast<uint8_t>(pinCode_ ? pinCode_() : 0)};
  const BridgeSetup* askBridge = bridge->isChecked() ? &setup : nullptr;
  // An empty device skips the open call, so why stays unfilled and the message has no reason to
  // add.
  if (device.isEmpty() || !port_->open(device.toStdString(), *line, &why, askBridge)) {
    QString text = uiText(t::kOpenFailed);
    const QString reason = uiText(why.in(currentLanguage()));
    if (!reason.isEmpty()) text += QStringLiteral("\n\n") + reason;
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kError), text);
    return false;
  }
  storeLine();
  hexColumn_ = 0;
  // A character left half read by the last session must not join the first bytes of this one.
  resetDecoder();
  batchTimer_->start();
  updateUiState();
  return true;
}

// Stops the senders first, then the port, then collects the rest. takeReceived comes after the
// close because the reader has ended by then and nothing more can arrive behind it. It needs
// lost() to read false on a closed port, since takeReceived calls closePort while it reads true.
void UartPage::closePort() {
  if (autoSendTimer_->isActive()) toggleAutoSend();
  strings->stopRepeat();
  port_->close();
  takeReceived();  // what came before the close still shows
  batchTimer_->stop();
  // Closing the port has stopped its file sender too.
  fileSending_ = false;
  updateUiState();
}

// Passes a changed rate, parity or stop setting to the open port. A rate that does not parse
// leaves the port as it runs, and a line the port refuses is not stored.
void UartPage::applyLine() {
  if (!portOpen()) return;  // stored at the next open
  std::optional<LineSettings> line = chosenLine(true);
  if (!line) return;
  if (!port_->configure(*line)) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kError), uiText(t::kOpenFailed));
    return;
  }
  storeLine();
}

void UartPage::storeLine() {
  settings_.write(s::kUartHelperComx, std::max(portList->currentIndex(), 0));
  const int baudAt = baud->findText(baud->currentText());
  // The setting is a position in the list, so a typed rate that is not an entry leaves the stored
  // one unchanged.
  if (baudAt >= 0) settings_.write(s::kUartHelperBaud, baudAt);
  settings_.write(s::kUartHelperParity, std::max(parity->currentIndex(), 0));
  settings_.write(s::kUartHelperStop, std::max(stopBits->currentIndex(), 0));
}

// At most one sender may be started from the page at a time. While one runs the others are
// disabled, but its own control stays enabled because it is also the way to stop it: during auto
// send, busy is true, sendData and sendFile are off, and autoSend stays on.
void UartPage::updateUiState() {
  const bool open = portOpen();
  const bool busy = autoSendTimer_->isActive() || strings->repeating() || fileSending_;
  portList->setEnabled(!open);
  // The check box is disabled while the port is open, so it still shows what was asked for at the
  // open.
  bridge->setEnabled(!open);
  // The board was set up with the line at the open: it stays as it is while bridged.
  const bool lineFixed = open && bridge->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(baud), static_cast<QWidget*>(parity),
                     static_cast<QWidget*>(stopBits)})
    w->setEnabled(!lineFixed);
  openButton->setText(uiText(open ? t::kClose : t::kOpen));
  sendData->setEnabled(open && !busy);
  sendFile->setEnabled(open && (!busy || fileSending_));
  autoSend->setEnabled(open && (!busy || autoSendTimer_->isActive()));
  strings->setSendingEnabled(open && !busy);
  strings->autoRepeat->setEnabled(strings->repeating() || (open && !busy));
  sendFile->setText(uiText(fileSending_ ? t::kStopSend : t::kSendFile));
}

// Used for sending and for saving, so a saved text file has the same encoding as the bytes sent.
// The encoder is new for each call and carries nothing over.
QByteArray UartPage::encodeText(const QString& text) const {
  const QString code = textCode->currentData().toString();
  if (code == QStringLiteral("UTF-8")) return text.toUtf8();
  QStringEncoder encoder(code.toLatin1().constData());
  return encoder.encode(text);
}

// Gives the bytes the edit field stands for. In hex mode they are the parsed digits, with no line
// end added. In text mode line breaks inside the text go out as LF, whatever line end is chosen.
std::vector<uint8_t> UartPage::txBytes() const {
  const QString text = txEdit->toPlainText();
  if (txHex->isChecked()) {
    const QByteArray latin = text.toUtf8();
    return parseHexText({latin.constData(), static_cast<size_t>(latin.size())});
  }
  // Indexed by the lineEnd list, so the order must match t::kLineEnds. "AT" with index 3 gives 41
  // 54 0D 0A.
  static constexpr const char* kEnds[] = {"", "\r", "\n", "\r\n"};
  QByteArray bytes = encodeText(text);
  // The chosen line end follows a text that is sent; nothing is sent for no text.
  if (!bytes.isEmpty() && lineEnd->currentIndex() > 0 &&
      lineEnd->currentIndex() < static_cast<int>(std::size(kEnds)))
    bytes += kEnds[lineEnd->currentIndex()];
  return {bytes.begin(), bytes.end()};
}

void UartPage::sendBytes(const std::vector<uint8_t>& bytes) {
  if (bytes.empty() || !portOpen()) return;
  port_->send(bytes);
  // Shown at once instead of waiting for the next batch tick.
  txCount->setText(QString::number(port_->txCount()));
}

void UartPage::sendTxBuffer() {
  sendBytes(txBytes());
}

// Starting only arms the timer, so the first send comes after one full period.
void UartPage::toggleAutoSend() {
  if (autoSendTimer_->isActive()) {
    autoSendTimer_->stop();
  } else {
    autoSendTimer_->start(std::max(cycleMs->value(), kShortestPeriodMs));
  }
  // updateUiState does not set this text, so it is changed here.
  autoSend->setText(uiText(autoSendTimer_->isActive() ? t::kStopSend : t::kAutoSend));
  updateUiState();
}

// The same button starts and stops. fileSending_ is the page's own view of the send; when the file
// ends by itself, takeReceived notices that the port's flag has dropped and clears it.
void UartPage::startFileSend() {
  if (fileSending_) {
    port_->stopFileSend();
    fileSending_ = false;
    updateUiState();
    return;
  }
  const QString path =
      prompts_.openFile(this, uiText(t::kSendFileTitle), "All files(*.*)|*.*||", lastSendFile_);
  if (path.isEmpty()) return;
  if (!port_->startFileSend(path.toStdString())) {
    // Forgotten so that the next prompt is not given the path that just failed.
    lastSendFile_.clear();
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kError),
                     uiText(t::kFileOpenFailed));
    return;
  }
  lastSendFile_ = path;
  // A short file may have ended already; the next batch tick then sets this back.
  fileSending_ = true;
  updateUiState();
}

// A new decoder also drops the bytes of an unfinished character. That is why a change of mode or
// encoding, a new session and a gap in the data all come here.
void UartPage::resetDecoder() {
  decoder_ = QStringDecoder(textCode->currentData().toString().toLatin1().constData());
}

// Runs on each tick of batchTimer_ and once from closePort. Data is shown before lost() is
// checked, so bytes that arrived ahead of the loss still reach the view.
void UartPage::takeReceived() {
  port_->takeReceived(batch_);
  if (!batch_.empty()) {
    // Only the newest bytes of a batch larger than the view fit in it.
    if (batch_.size() > viewLimit_) {
      const size_t over = batch_.size() - viewLimit_;
      batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(over));
      viewDropped_ += over;
      resetDecoder();  // a character cut in two must not join the next one
    }
    // Counted before the zero bytes are removed, because the view limit and the dropped count are
    // in received bytes: 00 41 00 shows one character and counts as 3.
    const size_t bytes = batch_.size();
    if (rxHex->isChecked()) {
      appendReceived(QString::fromLatin1(formatHexBytes(batch_, hexColumn_)), bytes);
    } else {
      // A zero byte shows as nothing; what follows it in the block still shows.
      std::erase(batch_, uint8_t{0});
      QString text =
          decoder_.decode(QByteArrayView(batch_.data(), static_cast<qsizetype>(batch_.size())));
      if (timeStamps->isChecked()) {
        text =
            stamps_.apply(text, QTime::currentTime().toString(QStringLiteral("[hh:mm:ss.zzz] ")));
      }
      appendReceived(text, bytes);
    }
    rxCount->setText(QString::number(port_->rxCount()));
  }
  showDropped();
  txCount->setText(QString::number(port_->txCount()));
  if (fileSending_ && !port_->fileSending()) {
    fileSending_ = false;
    updateUiState();
  }
  if (port_->lost()) {
    const QString device = qs(port_->devicePath());
    // Closed before the message, so batchTimer_ is stopped when the prompt opens and cannot report
    // the same loss again.
    closePort();
    refreshPorts();
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kError),
                     uiText(t::kPortLost).arg(device));
  }
}

void UartPage::showDropped() {
  // Two separate losses: bytes the port did not keep for takeReceived, and bytes the view had no
  // room for or let go later.
  droppedCount->setText(QString::number(port_->droppedCount() + viewDropped_));
}

// Adds one batch at the end without disturbing the user. Scroll position and selection are noted
// first, since both the insertion and the trimming can move them. A view that was at the bottom
// follows the new text; otherwise it goes back to its old scroll value.
void UartPage::appendReceived(const QString& text, size_t bytes) {
  if (bytes == 0) return;
  QScrollBar* bar = rxView->verticalScrollBar();
  const bool atBottom = bar->value() >= bar->maximum();
  const int value = bar->value();
  const QTextCursor user = rxView->textCursor();
  const int anchor = user.anchor();
  const int position = user.position();
  // A cursor of its own, so the insertion does not replace what the user has selected.
  QTextCursor end(rxView->document());
  end.movePosition(QTextCursor::End);
  end.insertText(text);
  // One entry for each batch, with its text length and byte count; trimView works from these.
  shown_.emplace_back(text.size(), bytes);
  shownBytes_ += bytes;
  const qsizetype removed = trimView();
  // The user's selection stays on the same text, wherever the removal moved it.
  const auto moved = [removed](int at) {
    return static_cast<int>(std::max<qsizetype>(at - removed, 0));
  };
  QTextCursor now = rxView->textCursor();
  // A user cursor at the very end is carried along by the insertion, so it is compared with its
  // old place. With 15 characters removed, a selection from 10 to 25 becomes 0 to 10.
  if (now.anchor() != moved(anchor) || now.position() != moved(position)) {
    QTextCursor kept(rxView->document());
    kept.setPosition(moved(anchor));
    kept.setPosition(moved(position), QTextCursor::KeepAnchor);
    rxView->setTextCursor(kept);
  }
  // Set last, because setTextCursor may scroll to make the cursor visible.
  bar->setValue(atBottom ? bar->maximum() : std::min(value, bar->maximum()));
}

// Drops whole batches from the front until the rest fits, and returns the number of characters
// removed so that the caller can shift the selection. With a limit of 100 and batches of 60, 30
// and 40 bytes, the 130 lose the first 60 and 70 stay. The newest batch survives, as takeReceived
// has already cut it to the limit.
qsizetype UartPage::trimView() {
  qsizetype chars = 0;
  while (shownBytes_ > viewLimit_ && !shown_.empty()) {
    chars += shown_.front().first;
    shownBytes_ -= shown_.front().second;
    viewDropped_ += shown_.front().second;
    shown_.pop_front();
  }
  if (chars == 0) return 0;
  // Typed text in the view may have shortened it; never reach past its end.
  QTextDocument* document = rxView->document();
  // characterCount includes the final paragraph mark, so an empty document counts 1 and leaves 0
  // to remove.
  chars = std::min<qsizetype>(chars, document->characterCount() - 1);
  QTextCursor front(document);
  front.setPosition(static_cast<int>(chars), QTextCursor::KeepAnchor);
  front.removeSelectedText();
  return chars;
}

// Saves what the field shows now, so time stamps are included and trimmed bytes are not. The
// suffix decides the form, not the hex or text mode: ".bin" in any case parses the text as hex
// digits, and other names get the encoded text.
bool UartPage::saveBuffer(bool rx, const QString& path) {
  const QString text = (rx ? rxView : txEdit)->toPlainText();
  AtomicWriteError error;
  bool ok = false;
  if (path.endsWith(QStringLiteral(".bin"), Qt::CaseInsensitive)) {
    const QByteArray utf8 = text.toUtf8();
    // The span points into a temporary vector that lives until this call returns; it must not be
    // kept in a variable of its own.
    ok = atomicWriteFile(path.toStdString(),
                         std::span<const uint8_t>(
                             parseHexText({utf8.constData(), static_cast<size_t>(utf8.size())})),
                         &error);
  } else {
    const QByteArray bytes = encodeText(text);
    ok = atomicWriteFile(path.toStdString(),
                         std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                         &error);
  }
  if (!ok) {
    prompts_.message(this, UserPrompts::Icon::Warning, uiText(t::kError),
                     uiText(t::kSaveFailed).arg(qs(error.message)));
  }
  return ok;
}

// The current mode picks the suggested file type, but the path that comes back decides what
// saveBuffer writes.
void UartPage::chooseSave(bool rx) {
  const bool hex = (rx ? rxHex : txHex)->isChecked();
  const QString path =
      prompts_.saveFile(this, uiText(rx ? t::kSaveRxTitle : t::kSaveTxTitle),
                        hex ? kSaveFilterBinary : kSaveFilterText,
                        hex ? QStringLiteral("bin") : QStringLiteral("txt"), lastSave_[rx ? 0 : 1]);
  if (path.isEmpty()) return;
  // Only the name is kept, separately for each buffer: 0 for received, 1 for sent. It is
  // remembered even when the write fails.
  lastSave_[rx ? 0 : 1] = QFileInfo(path).fileName();
  saveBuffer(rx, path);
}

}  // namespace vor
