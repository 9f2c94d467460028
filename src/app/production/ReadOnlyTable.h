#pragma once
// The tables of the record's view and of its statistics share one look.
class QTableWidget;
class QWidget;

namespace vor {

// An empty table of columns for reading: no editing, no row numbers, rows a line of text high,
// the last column stretched to the width.
QTableWidget* makeReadOnlyTable(int columns, QWidget* parent);

}  // namespace vor
