#pragma once
// The record's statistics in the window: the totals (chips, yield, chips per hour), the
// failures by stage and cause, a breakdown by hour, port, station or cause with its chart, for
// the rows the filter picks. The figures are the same as `vorisp log --stats` prints: both take
// them from the production layer. The store counts on a thread of its own, so a large record
// never holds up the window; with Live on, it counts again every few seconds and after chips.
#include <string>
#include <thread>

#include <QTimer>
#include <QWidget>

#include "production/RecordStats.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace vor {

class BarChart;
class FilterRow;
class SettingsStore;

class StatsPanel final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kLiveIntervalMs = 5000;
  StatsPanel(SettingsStore& settings, QWidget* parent = nullptr);
  ~StatsPanel() override;

  // Counts again; a request while a count runs counts once more after it.
  void refresh();
  bool counting() const { return worker_.joinable(); }
  const RecordStats& stats() const { return stats_; }
  void applyTexts();

  FilterRow* filter;
  QComboBox* by;
  QPushButton* refreshButton;
  QCheckBox* live;
  QLabel* totals;
  QTableWidget* failures;
  QTableWidget* lines;
  BarChart* chart;

 signals:
  // A count has ended and its figures are shown.
  void counted();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void showCounts(const RecordStats& stats, const std::string& error, bool missing);

  SettingsStore& settings_;
  RecordStats stats_;
  std::thread worker_;
  bool again_ = false;
  QTimer liveTimer_;
};

}  // namespace vor
