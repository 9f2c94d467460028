/*
 * Fills one table with the instruction rows and, below them, a coloured block of series names. The
 * constructor writes the cells that do not depend on the language; applyTexts writes the headings
 * and series names and can be run again. Both place the timing classes through kColumnOfClass, so
 * the clocks, heading and series of a class share a column.
 */
#include "tools/instructions/ui/InstructionPage.h"

#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

#include "gui/DialogFont.h"
#include "gui/QtText.h"
#include "tools/instructions/InstructionTable.h"

namespace vor {

namespace {
constexpr MessagePair kTitle{"Instruction", "指令表"};
constexpr MessagePair kMnemonic{"Mnemonic", "助记符"};
constexpr MessagePair kBytes{"Byte(s)", "长度"};
// Clock columns run from VOR-QD next to the lengths to VOR-QA at the right.
constexpr int kColumnOfClass[4] = {5, 4, 3, 2};
const QColor kFooterColour(0xC0, 0xC0, 0xFF);
}  // namespace

InstructionPage::InstructionPage(QWidget* parent) : ToolPage(parent) {
  applyDialogFont(this);
  table = new QTableWidget(this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(5, 5, 5, 5);
  layout->addWidget(table);
  table->setColumnCount(6);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->setShowGrid(true);
  table->verticalHeader()->hide();
  const auto rows = instructionRows();
  const auto series = seriesRows();
  // The rows must exist first, since setItem places nothing outside the table.
  table->setRowCount(static_cast<int>(rows.size() + series.size()));
  const auto put = [this](int row, int column, const QString& text, const QColor& colour) {
    auto* item = new QTableWidgetItem(text);
    item->setBackground(colour);
    table->setItem(row, column, item);
  };
  int row = 0;
  for (const InstructionRow& instruction : rows) {
    put(row, 0, qs(instruction.mnemonic), Qt::white);
    put(row, 1, qs(instruction.bytes), Qt::white);
    for (int c = 0; c < 4; ++c) {
      put(row, kColumnOfClass[c], qs(instruction.clocks[static_cast<std::size_t>(c)]), Qt::white);
    }
    ++row;
  }
  // row goes on from the last instruction row. Just the two left cells are made here; columns 2 to
  // 5 get their items in applyTexts.
  for (std::size_t i = 0; i < series.size(); ++i, ++row) {
    for (int column = 0; column < 2; ++column) put(row, column, QString(), kFooterColour);
  }
  const int widths[6] = {118, 39, 87, 87, 87, 87};
  for (int c = 0; c < 6; ++c) table->setColumnWidth(c, widths[c]);
  applyTexts();
}

MessagePair InstructionPage::title() const {
  return kTitle;
}

void InstructionPage::applyTexts() {
  QStringList headings{uiText(kMnemonic), uiText(kBytes), {}, {}, {}, {}};
  const QString period = currentLanguage() == Language::Chinese ? QStringLiteral("时钟(%1)")
                                                                : QStringLiteral("Period(%1)");
  // Class 0 goes to column 5 and class 3 to column 2, which puts "Period(VOR-QD)" next to the
  // lengths. The list needs its six places beforehand for this.
  for (int c = 0; c < 4; ++c) headings[kColumnOfClass[c]] = period.arg(qs(kTimingClassNames[c]));
  table->setHorizontalHeaderLabels(headings);
  // A column is at least as wide as its heading in either language.
  for (int c = 0; c < table->columnCount(); ++c) {
    // The present width counts too, so a switch to a shorter heading does not narrow a column. The
    // labels are set first because the size hint depends on them.
    table->setColumnWidth(
        c, std::max(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c)));
  }
  const int first = static_cast<int>(instructionRows().size());
  const auto series = seriesRows();
  for (std::size_t i = 0; i < series.size(); ++i) {
    for (int c = 0; c < 4; ++c) {
      // setItem deletes the item it replaces, so repeated calls leave one per cell. An empty name
      // still gets an item, which carries the colour.
      auto* item = new QTableWidgetItem(uiText(series[i][static_cast<std::size_t>(c)]));
      item->setBackground(kFooterColour);
      table->setItem(first + static_cast<int>(i), kColumnOfClass[c], item);
    }
  }
}

}  // namespace vor
