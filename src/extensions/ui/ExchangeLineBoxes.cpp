#include "extensions/ui/ExchangeLineBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/QtText.h"
#include "platform/UartLists.h"

namespace vor {

namespace {
constexpr MessagePair kBaud{"Baud", "波特率"};
constexpr MessagePair kParity{"Parity", "校验位"};
constexpr MessagePair kStop{"Stop", "停止位"};
constexpr uint32_t kFallbackBaud = 9600;
}  // namespace

ExchangeLineBoxes::ExchangeLineBoxes(QWidget* parent)
    : QObject(parent),
      baudLabel_(new QLabel(parent)),
      parityLabel_(new QLabel(parent)),
      stopLabel_(new QLabel(parent)),
      baud_(new QComboBox(parent)),
      parity_(new QComboBox(parent)),
      stop_(new QComboBox(parent)) {
  baud_->setEditable(true);
  for (std::string_view rate : uart::kBaudRates) baud_->addItem(qs(rate));
  // Empty items fix the number and order of the positions; retranslate() fills in the texts later
  // and so keeps the selection when the language changes.
  for (size_t i = 0; i < uart::kParityNames.size(); ++i) parity_->addItem(QString());
  for (size_t i = 0; i < uart::kStopBitNames.size(); ++i) stop_->addItem(QString());
  for (QComboBox* box : {baud_, parity_, stop_})
    connect(box, &QComboBox::currentIndexChanged, this, &ExchangeLineBoxes::changed);
  // A typed rate need not change the list position, so the end of editing is reported too.
  // changed() may therefore come twice for one choice, or with nothing altered.
  connect(baud_->lineEdit(), &QLineEdit::editingFinished, this, &ExchangeLineBoxes::changed);
  retranslate();
}

void ExchangeLineBoxes::addTo(QGridLayout* grid, int row) {
  grid->addWidget(baudLabel_, row, 0);
  grid->addWidget(baud_, row, 1);
  grid->addWidget(parityLabel_, row + 1, 0);
  grid->addWidget(parity_, row + 1, 1);
  grid->addWidget(stopLabel_, row + 2, 0);
  grid->addWidget(stop_, row + 2, 1);
}

void ExchangeLineBoxes::retranslate() {
  baudLabel_->setText(uiText(kBaud));
  parityLabel_->setText(uiText(kParity));
  stopLabel_->setText(uiText(kStop));
  for (int i = 0; i < parity_->count(); ++i)
    parity_->setItemText(i, uiText(uart::kParityNames[static_cast<size_t>(i)]));
  for (int i = 0; i < stop_->count(); ++i)
    stop_->setItemText(i, uiText(uart::kStopBitNames[static_cast<size_t>(i)]));
}

int ExchangeLineBoxes::baudIndex() const {
  // Looks up the text because currentIndex() can stay on the last chosen entry while another rate
  // is typed over it.
  return baud_->findText(baud_->currentText());
}
int ExchangeLineBoxes::parityIndex() const {
  // An empty selection is -1; raising it to 0 keeps the cast in line() from turning it into 255.
  return std::max(0, parity_->currentIndex());
}
int ExchangeLineBoxes::stopIndex() const {
  return std::max(0, stop_->currentIndex());
}

void ExchangeLineBoxes::showIndices(int baud, int parity, int stop) {
  // The blockers last until the method returns, so values set by the program do not come back as
  // changed().
  const QSignalBlocker a(baud_), b(parity_), c(stop_);
  // Out-of-range positions, including the -1 of a typed rate, fall back to position 3; reordering
  // the rate list would change that default.
  baud_->setCurrentIndex(baud >= 0 && baud < baud_->count() ? baud : 3);
  parity_->setCurrentIndex(parity >= 0 && parity < parity_->count() ? parity : 0);
  stop_->setCurrentIndex(stop >= 0 && stop < stop_->count() ? stop : 0);
}

ExchangeLine ExchangeLineBoxes::line() const {
  ExchangeLine l;
  l.baud = uart::parseBaudText(baud_->currentText().toStdString()).value_or(kFallbackBaud);
  l.parity = static_cast<uint8_t>(parityIndex());
  l.stopBits = static_cast<uint8_t>(stopIndex());
  return l;
}

void ExchangeLineBoxes::showLine(const ExchangeLine& line) {
  const QSignalBlocker a(baud_), b(parity_), c(stop_);
  const QString rate = QString::number(line.baud);
  const int at = baud_->findText(rate);
  // A rate outside the list is put in as text, so line() reads the same number back: 12345 is
  // shown and returned as 12345.
  if (at >= 0)
    baud_->setCurrentIndex(at);
  else
    baud_->setEditText(rate);
  // A code beyond the list selects the first entry instead of clearing the selection.
  parity_->setCurrentIndex(line.parity < parity_->count() ? line.parity : 0);
  stop_->setCurrentIndex(line.stopBits < stop_->count() ? line.stopBits : 0);
}

}  // namespace vor
