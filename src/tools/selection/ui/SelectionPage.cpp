#include "tools/selection/ui/SelectionPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

#include "gui/QtText.h"
#include "model/ModelTable.h"

namespace vor {

using namespace selection;

namespace {

constexpr MessagePair kTitle{"MCU Selection (Close can return to main window)",
                             "芯片选型工具 (直接关闭可以返回主界面)"};
constexpr MessagePair kVoltage{"Voltage", "工作电压"};
constexpr MessagePair kFind{"Find", "查找"};
constexpr MessagePair kRom{"ROM Size", "程序空间"};
constexpr MessagePair kFilter{"Filter", "筛选"};
constexpr MessagePair kAny{"Any", "不限"};
constexpr MessagePair kVoltageItems[] = {
    {"Any", "不限"}, {"5V parts", "5V芯片"}, {"3V parts", "3V芯片"}};
constexpr MessagePair kVoltageTip{"Select voltage", "选择工作电压"};
constexpr MessagePair kFindTip{"Custom Filter(Input  *  to show all)",
                               "手动筛选(输入 * 可以显示全部型号)"};
constexpr MessagePair kTableTip{"Double click to open the model in the model tree",
                                "双击型号可以在型号树中打开它"};
constexpr MessagePair kRomTip{"%1 KB or more than it", "大于等于 %1 KB"};
constexpr MessagePair kNoData{"Not known to this program for any model",
                              "本程序没有任何型号的此项资料"};
constexpr int kRomKb[] = {1, 2, 4, 8, 12, 16, 20, 24, 28, 32, 40, 48, 56, 60};
constexpr unsigned kTint = 0xC0C0FF;  // light blue (RGB)

// One check box: its caption, the filter flag it sets and whether it can be used. The member
// pointer lets filter() copy the boxes in one loop without naming a flag.
struct Requirement {
  MessagePair caption;
  bool SelectionFilter::*flag;
  bool known;  // false: no model has this data, so the box is off
};
// Box i in requirements belongs to entry i here; the constructor, filter() and applyTexts() rely
// on this shared index.
const Requirement kRequirements[] = {
    {{"ADC", "ADC"}, &SelectionFilter::adc, false},
    {{"PCA/PWM/CCP/DAC", "PCA/PWM/CCP/DAC"}, &SelectionFilter::pwm, false},
    {{"SPI", "SPI"}, &SelectionFilter::spi, false},
    {{"EEPROM", "EEPROM"}, &SelectionFilter::eeprom, true},
    {{"Comparator", "比较器"}, &SelectionFilter::comparator, false},
    {{"Internal\r\n  IRC", "内部\r\n  IRC"}, &SelectionFilter::internalRc, true},
    {{"  ICE\r\nsupport", "  支持\r\n仿真"}, &SelectionFilter::ice, true},
    {{" Encode\r\nDownload", " 加密\r\n下载"}, &SelectionFilter::encryptedDownload, true},
    {{"Support upgrade\r\nuser password", "支持更新\r\n用户口令"},
     &SelectionFilter::userPassword,
     true},
    {{"USB download", "USB下载"}, &SelectionFilter::usbDownload, true},
};

}  // namespace

SelectionPage::SelectionPage(const ModelTable& models, QWidget* parent)
    : ToolPage(parent), records_(selectionRecords(models)) {
  table = new QTableWidget(this);
  table->setColumnCount(kColumnCount);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setShowGrid(true);
  table->verticalHeader()->hide();
  for (int c = 0; c < kColumnCount; ++c) {
    table->setColumnWidth(c, columnHeadings()[static_cast<size_t>(c)].width);
  }
  voltage = new QComboBox(this);
  for (size_t i = 0; i < std::size(kVoltageItems); ++i) voltage->addItem(QString());
  find = new QLineEdit(QStringLiteral("*"), this);
  romMin = new QComboBox(this);
  romMin->addItem(QString(), 0);
  for (int kb : kRomKb) romMin->addItem(QStringLiteral("%1K").arg(kb), kb);
  voltageLabel = new QLabel(this);
  findLabel = new QLabel(this);
  romLabel = new QLabel(this);
  filterGroup = new QGroupBox(this);
  auto* boxes = new QGridLayout(filterGroup);
  for (size_t i = 0; i < std::size(kRequirements); ++i) {
    auto* box = new QCheckBox(filterGroup);
    box->setEnabled(kRequirements[i].known);
    boxes->addWidget(box, 0, static_cast<int>(i));
    requirements.push_back(box);
    connect(box, &QCheckBox::toggled, this, &SelectionPage::requirementChanged);
  }
  auto* grid = new QGridLayout(this);
  grid->addWidget(voltageLabel, 0, 0);
  grid->addWidget(voltage, 0, 1);
  grid->addWidget(findLabel, 0, 2);
  grid->addWidget(find, 0, 3);
  grid->addWidget(romLabel, 0, 4);
  grid->addWidget(romMin, 0, 5);
  grid->addWidget(filterGroup, 1, 0, 1, 6);
  grid->addWidget(table, 2, 0, 1, 6);
  grid->setColumnStretch(3, 1);
  grid->setRowStretch(2, 1);

  connect(voltage, &QComboBox::currentIndexChanged, this, &SelectionPage::rebuild);
  connect(romMin, &QComboBox::currentIndexChanged, this, &SelectionPage::requirementChanged);
  connect(find, &QLineEdit::textChanged, this, &SelectionPage::findChanged);
  connect(table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
    if (row >= 0 && row < static_cast<int>(shown_.size())) {
      emit modelRequested(shown_[static_cast<size_t>(row)].record->key);
    }
  });
  applyTexts();
}

MessagePair SelectionPage::title() const {
  return kTitle;
}

SelectionFilter SelectionPage::filter() const {
  SelectionFilter f;
  // The list position is the voltage class itself: 0 any, 1 for 5 V, 2 for 3 V. With no current
  // item the index is -1, which counts as any.
  f.voltageClass = std::max(0, voltage->currentIndex());
  f.find = find->text().toStdString();
  f.romMinKb = romMin->currentData().toDouble();
  for (size_t i = 0; i < requirements.size(); ++i) {
    f.*(kRequirements[i].flag) = requirements[i]->isChecked();
  }
  return f;
}

void SelectionPage::requirementChanged() {
  {
    // A requirement empties the search so that it takes effect; none left shows all again.
    const QSignalBlocker block(find);
    // The text is set with signals blocked, so findChanged() does not run and the table is rebuilt
    // once, by applyTexts() below.
    find->setText(filter().anyRequirement() ? QString() : QStringLiteral("*"));
  }
  applyTexts();
}

void SelectionPage::findChanged() {
  // With "*" only the voltage class applies, so the requirements are reset to match; other text
  // leaves them set, and both then narrow the table.
  if (find->text().trimmed() == QStringLiteral("*")) {
    for (QCheckBox* box : requirements) {
      // Without the blocker, unticking the first of two ticked boxes would run
      // requirementChanged(), which still sees the second and would erase the "*" just typed.
      const QSignalBlocker block(box);
      box->setChecked(false);
    }
    const QSignalBlocker block(romMin);
    romMin->setCurrentIndex(0);
  }
  applyTexts();
}

void SelectionPage::applyTexts() {
  voltageLabel->setText(uiText(kVoltage));
  findLabel->setText(uiText(kFind));
  romLabel->setText(uiText(kRom));
  filterGroup->setTitle(uiText(kFilter));
  for (size_t i = 0; i < std::size(kVoltageItems); ++i) {
    voltage->setItemText(static_cast<int>(i), uiText(kVoltageItems[i]));
  }
  romMin->setItemText(0, uiText(kAny));
  voltage->setToolTip(uiText(kVoltageTip));
  find->setToolTip(uiText(kFindTip));
  table->setToolTip(uiText(kTableTip));
  const int kb = romMin->currentData().toInt();
  romMin->setToolTip(kb == 0 ? uiText(kAny) : uiText(kRomTip).arg(kb));
  for (size_t i = 0; i < requirements.size(); ++i) {
    requirements[i]->setText(uiText(kRequirements[i].caption));
    requirements[i]->setToolTip(kRequirements[i].known ? QString() : uiText(kNoData));
  }
  QStringList headings;
  for (const ColumnHeading& h : columnHeadings()) headings << uiText(h.title);
  table->setHorizontalHeaderLabels(headings);
  // A column is at least as wide as its heading in either language.
  for (int c = 0; c < kColumnCount; ++c) {
    table->setColumnWidth(
        c, std::max(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)));
  }
  rebuild();
}

void SelectionPage::rebuild() {
  table->setUpdatesEnabled(false);
  // The rows point into records_, which must therefore not be changed or reallocated while shown_
  // is in use.
  shown_ = filterRecords(records_, filter());
  table->setRowCount(static_cast<int>(shown_.size()));
  for (size_t r = 0; r < shown_.size(); ++r) {
    const auto cells = cellTexts(*shown_[r].record, currentLanguage());
    const QColor background = shown_[r].tinted ? QColor(QRgb(kTint)) : QColor(Qt::white);
    for (int c = 0; c < kColumnCount; ++c) {
      auto* item = new QTableWidgetItem(qs(cells[static_cast<size_t>(c)]));
      item->setBackground(background);
      table->setItem(static_cast<int>(r), c, item);
    }
  }
  table->setUpdatesEnabled(true);
}

}  // namespace vor
