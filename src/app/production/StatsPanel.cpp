/*
 * Counts the record on a worker thread and shows the totals, two tables and a chart. refresh()
 * reads the filter, breakdown and settings on the window's thread and gives the worker copies; the
 * worker posts its result back, and showCounts() joins it and fills the widgets. worker_ doubles
 * as the busy flag: it stays joinable from the start of a count until showCounts() has joined it.
 * Requests arriving in between are folded into one further count through again_.
 */
#include "app/production/StatsPanel.h"

#include <algorithm>

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/production/BarChart.h"
#include "app/production/FilterRow.h"
#include "app/production/ProductionSettings.h"
#include "app/production/ProductionTexts.h"
#include "app/production/ReadOnlyTable.h"
#include "gui/QtText.h"
#include "production/ProductionStore.h"
#include "support/Format.h"

namespace vor {

namespace t = production_texts;

namespace {

// The index in the box picks the entry here, and the same index picks the texts in t::kByChoices
// and t::kKeyColumns, so the three must keep one order.
constexpr StatsBy kByChoices[] = {StatsBy::Hour, StatsBy::Port, StatsBy::Station, StatsBy::Cause};

void setRow(QTableWidget* table, int row, const std::vector<QString>& cells) {
  for (int c = 0; c < static_cast<int>(cells.size()); ++c)
    table->setItem(row, c, new QTableWidgetItem(cells[static_cast<size_t>(c)]));
}

}  // namespace

StatsPanel::StatsPanel(SettingsStore& settings, QWidget* parent)
    : QWidget(parent), settings_(settings) {
  filter = new FilterRow(this);
  by = new QComboBox(this);
  // The items are added blank to fix their number; applyTexts() names them, now and after a change
  // of language.
  for (size_t i = 0; i < std::size(kByChoices); ++i) by->addItem({});
  refreshButton = new QPushButton(this);
  live = new QCheckBox(this);
  live->setChecked(true);
  totals = new QLabel(this);
  totals->setTextInteractionFlags(Qt::TextSelectableByMouse);
  failures = makeReadOnlyTable(3, this);
  lines = makeReadOnlyTable(6, this);
  chart = new BarChart(this);
  auto* top = new QHBoxLayout;
  top->addWidget(filter, 1);
  top->addWidget(by);
  top->addWidget(refreshButton);
  top->addWidget(live);
  auto* tables = new QSplitter(Qt::Horizontal);
  tables->addWidget(failures);
  tables->addWidget(lines);
  tables->setStretchFactor(1, 2);
  auto* split = new QSplitter(Qt::Vertical, this);
  split->addWidget(tables);
  split->addWidget(chart);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addLayout(top);
  layout->addWidget(totals);
  layout->addWidget(split, 1);
  connect(refreshButton, &QPushButton::clicked, this, &StatsPanel::refresh);
  connect(filter, &FilterRow::changed, this, &StatsPanel::refresh);
  connect(by, &QComboBox::activated, this, &StatsPanel::refresh);
  liveTimer_.setInterval(kLiveIntervalMs);
  connect(&liveTimer_, &QTimer::timeout, this, [this] {
    // A hidden panel skips its ticks; showEvent() makes up for them with a count when it appears
    // again.
    if (live->isChecked() && isVisible()) refresh();
  });
  liveTimer_.start();
  applyTexts();
}

StatsPanel::~StatsPanel() {
  // The worker's lambda uses this, and destroying a joinable std::thread ends the program, so a
  // running count is waited for. A result still queued for the panel is dropped by Qt together
  // with it.
  if (worker_.joinable()) worker_.join();
}

void StatsPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  refresh();
}

void StatsPanel::refresh() {
  // Assigning to a joinable std::thread would end the program, so a second count is only noted. If
  // a count takes 12 seconds, the ticks at 5 and 10 seconds lead to one more count, not two.
  if (worker_.joinable()) {
    again_ = true;
    return;
  }
  QString bad;
  const std::optional<RecordFilter> f = filter->filter(&bad);
  if (!f) {
    totals->setText(
        uiText(formatPrintf(t::kBadTime.in(currentLanguage()), bad.toStdString().c_str())));
    return;
  }
  // The clamp keeps the index inside the four choices; a box with nothing selected gives -1, which
  // becomes 0, the hour.
  const StatsBy chosen = kByChoices[std::clamp(by->currentIndex(), 0, 3)];
  // Taken as a copy here, so the worker does not touch the settings store or any widget.
  const run::ProductionArgs args = ProductionSettings(settings_).args();
  totals->setText(uiText(t::kCounting));
  // The store is opened and counted on the worker's thread; the result comes back queued.
  worker_ = std::thread([this, args, filter = *f, chosen] {
    RecordStats stats;
    std::string error;
    bool missing = false;
    auto store = openRecordToRead(args, missing, error);
    if (store && !recordStats(*store, filter, chosen, stats, error)) store.reset();
    // Set even if nothing could be counted, so that showCounts() can still name the key column.
    stats.by = chosen;
    QMetaObject::invokeMethod(
        this, [this, stats, error, missing] { showCounts(stats, error, missing); },
        Qt::QueuedConnection);
  });
}

void StatsPanel::showCounts(const RecordStats& stats, const std::string& error, bool missing) {
  // The worker posts this call as its last act, so the join hardly waits. It must come before the
  // refresh() at the end, which would otherwise take the panel for busy.
  worker_.join();
  const Language lang = currentLanguage();
  stats_ = stats;
  const StatsLine& total = stats.total;
  // An error outranks a missing record. The tables and the chart are refilled in every case, so
  // the figures of an earlier count do not stay beside the message.
  if (!error.empty()) {
    totals->setText(uiText(formatPrintf(t::kStoreFailed.in(lang), error.c_str())));
  } else if (missing) {
    totals->setText(uiText(t::kNoRecord));
  } else {
    totals->setText(uiText(formatPrintf(
        t::kTotals.in(lang), static_cast<long long>(total.chips), static_cast<long long>(total.ok),
        static_cast<long long>(total.failed()), total.yieldPercent(), total.chipsPerHour())));
  }
  failures->setRowCount(static_cast<int>(stats.failures.size()));
  for (int i = 0; i < failures->rowCount(); ++i) {
    const FailureCount& f = stats.failures[static_cast<size_t>(i)];
    setRow(failures, i, {qs(f.stage), qs(f.cause), QString::number(f.chips)});
  }
  // The key column is named by the breakdown counted, whichever the box shows now.
  const auto chosen = std::find(std::begin(kByChoices), std::end(kByChoices), stats.by);
  if (chosen != std::end(kByChoices))
    lines->setHorizontalHeaderItem(
        0, new QTableWidgetItem(uiText(t::kKeyColumns[chosen - std::begin(kByChoices)])));
  lines->setRowCount(static_cast<int>(stats.lines.size()));
  std::vector<BarChart::Bar> bars;
  for (int i = 0; i < lines->rowCount(); ++i) {
    const StatsLine& l = stats.lines[static_cast<size_t>(i)];
    setRow(lines, i,
           {qs(l.key), QString::number(l.chips), QString::number(l.ok), QString::number(l.failed()),
            qs(formatPrintf("%.1f %%", l.yieldPercent())),
            qs(formatPrintf("%.1f", l.chipsPerHour()))});
    // An hour's bar is named by its hour of the day.
    const std::string label =
        stats.by == StatsBy::Hour && l.key.size() == 13 ? l.key.substr(11) : l.key;
    // A key of 13 characters laid out as YYYY-MM-DD HH is cut to its last two, so hour 14 gives
    // "14"; a key of another length stays whole.
    bars.push_back({label, l.ok, l.failed()});
  }
  chart->setBars(std::move(bars));
  failures->resizeColumnsToContents();
  lines->resizeColumnsToContents();
  emit counted();
  // The flag is cleared before the new count starts, so requests during that one are noted afresh.
  // The new count reads the filter and the box as they stand now.
  if (std::exchange(again_, false)) refresh();
}

void StatsPanel::applyTexts() {
  filter->applyTexts();
  for (int i = 0; i < by->count(); ++i) by->setItemText(i, uiText(t::kByChoices[i]));
  by->setToolTip(uiText(t::kBy));
  refreshButton->setText(uiText(t::kRefresh));
  live->setText(uiText(t::kLive));
  live->setToolTip(uiText(t::kLiveTip));
  failures->setHorizontalHeaderLabels(
      {uiText(t::kStage), uiText(t::kCauseColumn), uiText(t::kChipsColumn)});
  const int chosen = std::clamp(by->currentIndex(), 0, 3);
  lines->setHorizontalHeaderLabels({uiText(t::kKeyColumns[chosen]), uiText(t::kChipsColumn),
                                    uiText(t::kOkColumn), uiText(t::kFailedColumn),
                                    uiText(t::kYieldColumn), uiText(t::kPerHourColumn)});
}

}  // namespace vor
