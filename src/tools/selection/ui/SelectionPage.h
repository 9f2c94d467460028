#pragma once
// The "MCU Selection" page: the selectable models with what we know of them, narrowed by
// requirements or a text search. A double click opens the model's family in the model tree.
#include <vector>

#include "model/ModelRecord.h"
#include "tools/common/ui/CodePage.h"
#include "tools/selection/SelectionTable.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace vor {

class ModelTable;

class SelectionPage : public ToolPage {
  Q_OBJECT

 public:
  explicit SelectionPage(const ModelTable& models, QWidget* parent = nullptr);
  void applyTexts() override;
  MessagePair title() const override;
  // Rebuilds the table from the controls.
  void rebuild();
  selection::SelectionFilter filter() const;

  QTableWidget* table;
  QComboBox* voltage;
  QLineEdit* find;
  QComboBox* romMin;
  QGroupBox* filterGroup;
  QLabel* voltageLabel;
  QLabel* findLabel;
  QLabel* romLabel;
  // In the order of kRequirements (SelectionPage.cpp).
  std::vector<QCheckBox*> requirements;

 signals:
  void modelRequested(ModelKey key);

 private:
  void requirementChanged();
  void findChanged();

  std::vector<selection::SelectionRecord> records_;
  std::vector<selection::SelectionRow> shown_;
};

}  // namespace vor
