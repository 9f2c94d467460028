/*
 * Lets the user pick a UART, a rate and a clock source, and shows the code and rate error that
 * generateBaud works out for them. The choices depend on each other in one direction: the UART
 * decides the list of generators, and the generator may decide whether the double-rate box can be
 * used. uartChanged and generatorChanged pass a change down that chain, and generate reads the
 * controls as they then stand.
 */
#include "tools/baud/ui/BaudPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include "gui/QtText.h"
#include "tools/baud/BaudCalc.h"

namespace vor {

namespace {
constexpr MessagePair kTitle{"UART Baudrate Calculator (Close can return to main window)",
                             "串口波特率计算器 (直接关闭可以返回主界面)"};
// The order is fixed by the layout: 0 and 1 label the rate and the deviation on the left, 2 to 5
// the four lists on the right.
constexpr std::array<MessagePair, 6> kLabels{{{"Baudrate", "波特率"},
                                              {"Deviation", "误差"},
                                              {"UART-Sel", "UART选择"},
                                              {"UART-Bit", "UART数据位"},
                                              {"Baud Generator", "波特率发生器"},
                                              {"Timer-Clock", "定时器时钟"}}};
constexpr const char* kBaudPresets[] = {"1200",  "2400",  "4800",  "9600",  "14400",
                                        "19200", "38400", "57600", "115200"};
}  // namespace

BaudPage::BaudPage(UserPrompts& prompts, QWidget* parent) : CodePage(prompts, parent) {
  for (QLabel*& label : labels_) label = new QLabel(this);
  baud = new QComboBox(this);
  baud->setEditable(true);
  // A rate typed by hand is used as text by generate but does not join the presets.
  baud->setInsertPolicy(QComboBox::NoInsert);
  for (const char* preset : kBaudPresets) baud->addItem(QString::fromLatin1(preset));
  // Position 3 is "9600".
  baud->setCurrentIndex(3);
  doubled = new QCheckBox(this);
  deviation = new QLineEdit(this);
  deviation->setReadOnly(true);
  uart = new QComboBox(this);
  bits = new QComboBox(this);
  generator = new QComboBox(this);
  clock = new QComboBox(this);
  clock->addItems({QStringLiteral("12T"), QStringLiteral("1T")});
  // Position 1 is "1T"; generate takes position 0 as 12T, so the two entries must keep their
  // order.
  clock->setCurrentIndex(1);
  for (QComboBox* box : {uart, bits, generator, clock})
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  baud->setMinimumContentsLength(8);
  baud->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  // Wide enough for a long negative deviation, with one character to spare.
  deviation->setMinimumWidth(
      deviation->fontMetrics().horizontalAdvance(QStringLiteral("-100.00%_")));
  QGridLayout* g = controls_;
  g->addWidget(frequencyLabel_, 0, 0);
  g->addLayout(frequencyRow(), 0, 1, Qt::AlignLeft);
  g->addWidget(labels_[0], 1, 0);
  g->addWidget(baud, 1, 1, Qt::AlignLeft);
  g->addWidget(doubled, 2, 0, 1, 2);
  g->addWidget(labels_[1], 3, 0);
  g->addWidget(deviation, 3, 1, Qt::AlignLeft);
  QWidget* lists[] = {uart, bits, generator, clock};
  for (int i = 0; i < 4; ++i) {
    // The lists' labels start at 2: uart in row 0 gets labels_[2], clock in row 3 gets labels_[5].
    g->addWidget(labels_[static_cast<std::size_t>(2 + i)], i, 2);
    g->addWidget(lists[i], i, 3, Qt::AlignLeft);
  }
  finishControls(4);
  // Fills the UART, bit and generator lists, so it must run before generate reads them. The
  // signals are connected only afterwards, so no handler runs on a half-built page.
  applyTexts();
  connect(uart, &QComboBox::currentIndexChanged, this, [this] { uartChanged(); });
  connect(generator, &QComboBox::currentIndexChanged, this, [this] { generatorChanged(); });
  generate(CodeLang::C51);
}

MessagePair BaudPage::title() const {
  return kTitle;
}

void BaudPage::applyTexts() {
  CodePage::applyTexts();
  for (std::size_t i = 0; i < labels_.size(); ++i) labels_[i]->setText(uiText(kLabels[i]));
  // On the first call the lists are empty and currentIndex() is -1; the first entry is chosen
  // then. Later calls keep the user's choice across the refill.
  const int uartIndex = std::max(uart->currentIndex(), 0);
  const int bitsIndex = std::max(bits->currentIndex(), 0);
  {
    // clear() and addItem() change the current index. Unblocked, they would run uartChanged on a
    // list that is empty or half filled.
    const QSignalBlocker blockUart(uart);
    const QSignalBlocker blockBits(bits);
    uart->clear();
    for (const UartChoice& choice : uartChoices()) uart->addItem(uiText(choice.text), choice.data);
    bits->clear();
    for (int i = 0; i < 2; ++i) bits->addItem(uiText(kUartBits[static_cast<std::size_t>(i)]), i);
    uart->setCurrentIndex(uartIndex);
    bits->setCurrentIndex(bitsIndex);
  }
  // The blocked signals started nothing, so the generators and the double-rate caption are brought
  // up to date by hand.
  uartChanged();
}

void BaudPage::uartChanged() {
  const UartSetup setup = uartSetup(uart->currentData().toInt());
  {
    const QSignalBlocker block(generator);
    generator->clear();
    for (int g : setup.generators) generator->addItem(uiText(baudGenerator(g).text), g);
    generator->setCurrentIndex(setup.selected);
  }
  doubled->setText(uiText(setup.doublingCaption));
  doubled->setEnabled(setup.doublingEnabled);
  // A box that cannot be used must not stay checked, since generate reads its state even when it
  // is disabled.
  if (!setup.doublingEnabled) doubled->setChecked(false);
  // The generator's signal was blocked during the refill, so its effect on the box is applied
  // here.
  generatorChanged();
}

void BaudPage::generatorChanged() {
  // Only for the UART with data 0 does the generator decide about the box; for the others the
  // state set by uartChanged stands.
  if (uart->currentData().toInt() != 0) return;
  const bool allowed = doublingAllowed(0, generator->currentData().toInt());
  doubled->setEnabled(allowed);
  if (!allowed) doubled->setChecked(false);
}

void BaudPage::generate(CodeLang lang) {
  BaudRequest request;
  request.frequencyText = frequency->currentText().toStdString();
  request.baudText = baud->currentText().toStdString();
  request.doubled = doubled->isChecked();
  request.uart = uart->currentData().toInt();
  request.nineBits = bits->currentData().toInt() == 1;
  // The entry's data, not its position: the list changes with the UART, so one position can mean
  // different generators.
  request.generator = generator->currentData().toInt();
  request.twelveT = clock->currentIndex() == 0;
  const BaudResult result = generateBaud(request, lang, currentLanguage());
  // Set before the test for failure: a failed result has an empty deviation, which clears the
  // value of the previous run. The output text is not touched in that case.
  deviation->setText(qs(result.deviation));
  if (!result.ok) {
    warn(kBaudToolCaption, result.error);
    return;
  }
  showOutput(result.text);
}

}  // namespace vor
