#pragma once
// The filter of the record's view and of its statistics: a time span (UTC times or ages),
// station, port, result and cause. Every field empty picks every row.
#include <optional>

#include <QWidget>

#include "production/RecordStats.h"

class QComboBox;
class QLabel;
class QLineEdit;

namespace vor {

class FilterRow final : public QWidget {
  Q_OBJECT

 public:
  explicit FilterRow(QWidget* parent = nullptr);
  // The filter the boxes hold; nothing (the bad text in badTime) when a time is no time.
  std::optional<RecordFilter> filter(QString* badTime = nullptr) const;
  void applyTexts();

  QLineEdit* from;
  QLineEdit* to;
  QLineEdit* station;
  QLineEdit* port;
  QComboBox* result;
  QComboBox* cause;

 signals:
  // Return in a box, or another choice in a list.
  void changed();

 private:
  QLabel* labels_[6];
};

}  // namespace vor
