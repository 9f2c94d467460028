/*
 * Makes the table with no rows, for the panels to fill later, and sets the row height to the
 * font's height plus 4 pixels.
 */
#include "app/production/ReadOnlyTable.h"

#include <QHeaderView>
#include <QTableWidget>

namespace vor {

QTableWidget* makeReadOnlyTable(int columns, QWidget* parent) {
  auto* table = new QTableWidget(0, columns, parent);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(table->fontMetrics().height() + 4);
  table->horizontalHeader()->setStretchLastSection(true);
  return table;
}

}  // namespace vor
