/*
 * Shows the production record as a table and writes it to CSV, both through the same filter row.
 * Each call opens the store afresh from the current settings, so a changed store takes effect at
 * the next refresh or export. The table holds its rows in memory up to a limit, while the export
 * passes them straight to the file without one. A record that does not exist yet is no failure in
 * either path, unlike a store that cannot be opened or read.
 */
#include "app/production/RecordPanel.h"

#include <fstream>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/MainTexts.h"
#include "app/production/FilterRow.h"
#include "app/production/ProductionSettings.h"
#include "app/production/ProductionTexts.h"
#include "app/production/ReadOnlyTable.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "production/ProductionStore.h"
#include "production/RecordExport.h"
#include "support/Format.h"

namespace vor {

namespace t = production_texts;

namespace {

constexpr int kColumns = 10;

// The case order is the column order: it has to agree with the headings in t::kColumns and with
// the result column that refresh() colours. Column 9, the last of the ten, is the duration and
// falls to the default.
std::string fieldOf(const ProductionRow& r, int column) {
  switch (column) {
    case 0:
      return r.time;
    case 1:
      return r.station;
    case 2:
      return r.port;
    case 3:
      return r.model;
    case 4:
      return r.chipId;
    case 5:
      return r.serials;
    case 6:
      return r.result;
    case 7:
      return r.stage;
    case 8:
      return r.cause;
    default:
      return std::to_string(r.durationMs);
  }
}

}  // namespace

RecordPanel::RecordPanel(SettingsStore& settings, UserPrompts& prompts, QWidget* parent)
    : QWidget(parent), settings_(settings), prompts_(prompts) {
  filter = new FilterRow(this);
  showButton = new QPushButton(this);
  exportButton = new QPushButton(this);
  table = makeReadOnlyTable(kColumns, this);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  status = new QLabel(this);
  auto* top = new QHBoxLayout;
  top->addWidget(filter, 1);
  top->addWidget(showButton);
  top->addWidget(exportButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(table, 1);
  layout->addWidget(status);
  connect(showButton, &QPushButton::clicked, this, &RecordPanel::refresh);
  connect(filter, &FilterRow::changed, this, &RecordPanel::refresh);
  connect(exportButton, &QPushButton::clicked, this, [this] {
    const QString path = prompts_.saveFile(this, uiText(t::kExport), "CSV (*.csv)|*.csv||",
                                           QStringLiteral("csv"), QString());
    // An empty path means that the dialog gave no file, so nothing is written and no message
    // appears.
    if (!path.isEmpty()) exportCsv(path);
  });
  applyTexts();
}

bool RecordPanel::refresh() {
  const Language lang = currentLanguage();
  QString bad;
  const std::optional<RecordFilter> f = filter->filter(&bad);
  // Emptied before the filter is judged, so that a bad time or a failed store never leaves older
  // rows standing beside its message.
  table->setRowCount(0);
  if (!f) {
    status->setText(uiText(formatPrintf(t::kBadTime.in(lang), bad.toStdString().c_str())));
    return false;
  }
  bool missing = false;
  std::string error;
  auto store = openRecordToRead(ProductionSettings(settings_).args(), missing, error);
  // Tested ahead of the null store: a missing record also gives no store, but it counts as a good
  // refresh with nothing to show.
  if (missing) {
    status->setText(uiText(t::kNoRecord));
    return true;
  }
  std::vector<ProductionRow> rows;
  if (!store || !visitRecord(
                    *store, *f, kShownRows,
                    [&](const ProductionRow& r) {
                      // Rows are collected first and put into the table only after the visit has
                      // succeeded, so a read that breaks off halfway shows none of them.
                      rows.push_back(r);
                      return true;
                    },
                    error)) {
    status->setText(uiText(formatPrintf(t::kStoreFailed.in(lang), error.c_str())));
    return false;
  }
  table->setRowCount(static_cast<int>(rows.size()));
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    for (int c = 0; c < kColumns; ++c) {
      auto* item = new QTableWidgetItem(qs(fieldOf(rows[static_cast<size_t>(r)], c)));
      // Column 6 is the result in fieldOf(); any text other than exactly "ok" turns red.
      if (c == 6 && rows[static_cast<size_t>(r)].result != "ok") item->setForeground(Qt::red);
      table->setItem(r, c, item);
    }
  }
  table->resizeColumnsToContents();
  status->setText(
      uiText(formatPrintf(t::kShownRows.in(lang), static_cast<int>(rows.size()), kShownRows)));
  return true;
}

bool RecordPanel::exportCsv(const QString& path) {
  const Language lang = currentLanguage();
  auto fail = [&](const std::string& why) {
    prompts_.message(this, UserPrompts::Icon::Error, uiText(main_texts::kErrorCaption),
                     uiText(formatPrintf(t::kStoreFailed.in(lang), why.c_str())));
    return false;
  };
  QString bad;
  // The filter is checked before the file is opened, because opening truncates: a mistyped time
  // must not empty an existing export.
  const std::optional<RecordFilter> f = filter->filter(&bad);
  if (!f) return fail(formatPrintf(t::kBadTime.in(lang), bad.toStdString().c_str()));
  bool missing = false;
  std::string error;
  auto store = openRecordToRead(ProductionSettings(settings_).args(), missing, error);
  // A missing record passes this test, and the file then gets what recordAsCsv() gives for no
  // rows, with a count of 0.
  if (!store && !missing) return fail(error);
  std::ofstream out(path.toStdString(), std::ios::binary | std::ios::trunc);
  if (!out) return fail("\"" + path.toStdString() + "\"");
  // The rows go out as they come: a record of a million rows is never held at once.
  out << recordAsCsv({});
  int count = 0;
  if (store && !visitRecord(
                   *store, *f, 0,
                   [&](const ProductionRow& r) {
                     out << recordCsvLine(r);
                     ++count;
                     // The stream's state is the visitor's answer, so a failed write, for instance
                     // on a full disk, turns it false.
                     return bool(out);
                   },
                   error))
    return fail(error);
  // Closing flushes what is still buffered. The test after it catches a write that fails only now,
  // and also an earlier one, since close() does not clear the error state.
  out.close();
  if (!out) return fail("\"" + path.toStdString() + "\"");
  status->setText(uiText(formatPrintf(t::kExported.in(lang), count, path.toStdString().c_str())));
  return true;
}

void RecordPanel::applyTexts() {
  filter->applyTexts();
  showButton->setText(uiText(t::kApply));
  exportButton->setText(uiText(t::kExport));
  QStringList headers;
  for (const MessagePair& c : t::kColumns) headers << uiText(c);
  table->setHorizontalHeaderLabels(headers);
}

}  // namespace vor
