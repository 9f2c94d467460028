#pragma once
// The incremental search list under the model drop-down's edit field: the selectable models
// whose name contains the typed text. It never takes the keyboard focus, so typing goes on in
// the field; Up, Down and Enter in the field pick from it, a double click chooses.
#include <vector>

#include <QListWidget>

#include "model/ModelTable.h"

namespace vor {

class ModelSearchPopup : public QListWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 250;
  explicit ModelSearchPopup(QWidget* parent = nullptr);

  // Fills the list with the rows and shows it under anchor; an empty result hides it.
  void showResults(const ModelTable& table, const std::vector<int>& rows, QWidget* anchor);
  // Keys typed into the field: true when the list used it.
  bool handleKey(int key);

 signals:
  void modelChosen(ModelKey key);

 private:
  void choose(QListWidgetItem* item);
};

}  // namespace vor
