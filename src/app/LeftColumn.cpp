#include "app/LeftColumn.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/FillDialog.h"
#include "app/MainTexts.h"
#include "app/ModelCombo.h"
#include "gui/QtText.h"
#include "support/Format.h"

namespace vor {

namespace t = main_texts;

namespace {

// A list that is as wide as its longest entry: the size hint of an editable combo box counts
// the entries' text but not the margins its edit line keeps around it.
class WholeEntryCombo final : public QComboBox {
 public:
  using QComboBox::QComboBox;
  QSize sizeHint() const override { return withEditMargins(QComboBox::sizeHint()); }
  QSize minimumSizeHint() const override { return withEditMargins(QComboBox::minimumSizeHint()); }

 private:
  QSize withEditMargins(QSize size) const {
    if (lineEdit() == nullptr) return size;
    const QMargins m = lineEdit()->textMargins();
    return size + QSize(m.left() + m.right() + 4 * fontMetrics().averageCharWidth(), 0);
  }
};

}  // namespace

LeftColumn::LeftColumn(const ModelTable& models, QWidget* parent) : QWidget(parent) {
  model = new ModelCombo(models, this);
  pins = new QComboBox(this);
  port = new WholeEntryCombo(this);
  scan = new QPushButton(this);
  minBaud = new QComboBox(this);
  maxBaud = new QComboBox(this);
  codeStart = makeHexField(4, this);
  clearCode = new QCheckBox(this);
  openCode = new QPushButton(this);
  eepromStart = makeHexField(4, this);
  clearEeprom = new QCheckBox(this);
  openEeprom = new QPushButton(this);
  optionTabs = new QTabWidget(this);
  download = new QPushButton(this);
  stop = new QPushButton(this);
  reProgram = new QPushButton(this);
  checkMcu = new QPushButton(this);
  notice = new QPushButton(this);
  repeatDelay = new QComboBox(this);
  autoReload = new QCheckBox(this);
  listenModify = new QCheckBox(this);
  modelLabel_ = new QLabel(this);
  pinsLabel_ = new QLabel(this);
  portLabel_ = new QLabel(this);
  minBaudLabel_ = new QLabel(this);
  maxBaudLabel_ = new QLabel(this);
  addressLabel_ = new QLabel(this);
  delayLabel_ = new QLabel(this);

  for (int rate : kBaudRates) {
    minBaud->addItem(QString::number(rate));
    maxBaud->addItem(QString::number(rate));
  }
  minBaud->setCurrentIndex(kMinBaudStartEntry);
  maxBaud->setCurrentIndex(kMaxBaudStartEntry);
  for (int i = 0; i < 9; ++i) repeatDelay->addItem(QString());
  model->setMinimumContentsLength(16);
  model->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  port->setMinimumContentsLength(22);
  // Wide enough for the longest port entry, so that the whole name shows.
  port->setSizeAdjustPolicy(QComboBox::AdjustToContents);
  optionTabs->setUsesScrollButtons(true);
  optionTabs->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
  stop->setEnabled(false);

  auto* grid = new QGridLayout;
  grid->setContentsMargins(0, 0, 0, 0);
  grid->addWidget(modelLabel_, 0, 0);
  grid->addWidget(model, 0, 1, 1, 2);
  auto* pinsRow = new QHBoxLayout;
  pinsRow->addWidget(pinsLabel_);
  pinsRow->addWidget(pins);
  grid->addLayout(pinsRow, 0, 3);
  grid->addWidget(portLabel_, 1, 0);
  grid->addWidget(port, 1, 1, 1, 2);
  grid->addWidget(scan, 1, 3);
  grid->addWidget(minBaudLabel_, 2, 0);
  grid->addWidget(minBaud, 2, 1);
  grid->addWidget(maxBaudLabel_, 2, 2, Qt::AlignRight);
  grid->addWidget(maxBaud, 2, 3);
  grid->addWidget(addressLabel_, 3, 0, 1, 2);
  grid->addWidget(codeStart, 4, 0);
  grid->addWidget(clearCode, 4, 1, 1, 2);
  grid->addWidget(openCode, 4, 3);
  grid->addWidget(eepromStart, 5, 0);
  grid->addWidget(clearEeprom, 5, 1, 1, 2);
  grid->addWidget(openEeprom, 5, 3);
  grid->setColumnStretch(1, 1);

  auto* downloadRow = new QHBoxLayout;
  downloadRow->addWidget(download);
  downloadRow->addWidget(stop);
  downloadRow->addWidget(reProgram);
  auto* secondRow = new QHBoxLayout;
  secondRow->addWidget(checkMcu);
  secondRow->addWidget(notice);
  secondRow->addWidget(delayLabel_);
  secondRow->addWidget(repeatDelay);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addLayout(grid);
  layout->addWidget(optionTabs, 1);
  layout->addLayout(downloadRow);
  layout->addLayout(secondRow);
  layout->addWidget(autoReload);
  layout->addWidget(listenModify);
  applyTexts();
}

// Changes only labels, entry texts and tips. Selections, check marks and enabled states stay as
// they are, so a language change does not disturb the user's settings.
void LeftColumn::applyTexts() {
  modelLabel_->setText(uiText(t::kMcuType));
  pinsLabel_->setText(uiText(t::kPins));
  portLabel_->setText(uiText(t::kComPort));
  scan->setText(uiText(t::kScan));
  minBaudLabel_->setText(uiText(t::kMinBaud));
  maxBaudLabel_->setText(uiText(t::kMaxBaud));
  addressLabel_->setText(uiText(t::kAddress));
  clearCode->setText(uiText(t::kClearCode));
  openCode->setText(uiText(t::kOpenCode));
  clearEeprom->setText(uiText(t::kClearEeprom));
  openEeprom->setText(uiText(t::kOpenEeprom));
  download->setText(uiText(t::kDownload));
  stop->setText(uiText(t::kStop));
  reProgram->setText(uiText(t::kReProgram));
  checkMcu->setText(uiText(t::kCheckMcu));
  notice->setText(uiText(t::kNotice));
  delayLabel_->setText(uiText(t::kDelay));
  autoReload->setText(uiText(t::kAutoReload));
  listenModify->setText(uiText(t::kListenModify));
  repeatDelay->setItemText(0, uiText(t::kOneSecond));
  // Entry 0 has its own text for the singular. The others format i + 1: entry 1 shows 2 and entry
  // 8 shows 9. setItemText() keeps the chosen delay, which clearing and refilling the box would
  // lose.
  for (int i = 1; i < repeatDelay->count(); ++i) {
    repeatDelay->setItemText(i, uiText(formatPrintf(t::kSeconds.in(currentLanguage()), i + 1)));
  }

  scan->setToolTip(uiText(t::kScanTip));
  openCode->setToolTip(uiText(t::kOpenCodeTip));
  openEeprom->setToolTip(uiText(t::kOpenEepromTip));
  download->setToolTip(uiText(t::kDownloadTip));
  reProgram->setToolTip(uiText(t::kReProgramTip));
  notice->setToolTip(uiText(t::kNoticeTip));
  checkMcu->setToolTip(uiText(t::kCheckMcuTip));
  // These two boxes repeat their label as the tip.
  autoReload->setToolTip(uiText(t::kAutoReload));
  listenModify->setToolTip(uiText(t::kListenModify));
}

}  // namespace vor
