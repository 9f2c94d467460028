#pragma once
// The production record in the window: the newest rows the filter picks (time, station, port,
// model, chip ID, serial numbers, result, stage, cause, duration) and the export of every row
// it picks as CSV, the same file `vorisp log --csv` writes.
#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vor {

class FilterRow;
class SettingsStore;
class UserPrompts;

class RecordPanel final : public QWidget {
  Q_OBJECT

 public:
  // The table shows at most this many rows, the newest.
  static constexpr int kShownRows = 1000;
  RecordPanel(SettingsStore& settings, UserPrompts& prompts, QWidget* parent = nullptr);
  // Reads the rows again; false (the reason in the status line) when the record failed.
  bool refresh();
  // Writes every row the filter picks to the file; false (and said) when it failed.
  bool exportCsv(const QString& path);
  void applyTexts();

  FilterRow* filter;
  QPushButton* showButton;
  QPushButton* exportButton;
  QTableWidget* table;
  QLabel* status;

 private:
  SettingsStore& settings_;
  UserPrompts& prompts_;
};

}  // namespace vor
