#pragma once
// The family tree that the model drop-down's button opens: "Recent Type" with the recent
// models, then one branch per family. A click on a family opens or closes it; a click (or
// Enter) on a model chooses it; Escape or a click elsewhere closes the popup; Delete on
// "Recent Type" asks to clear the recent list.
#include <vector>

#include <QTreeWidget>

#include "model/ModelLists.h"

namespace vor {

class FamilyTreePopup : public QTreeWidget {
  Q_OBJECT

 public:
  static constexpr int kHeight = 250;
  explicit FamilyTreePopup(QWidget* parent = nullptr);

  // Refills the tree; the model with key current is selected (in its family's branch).
  void build(const std::vector<ModelTreeNode>& roots, ModelKey current);
  // Shows it under anchor, as wide as it, with the keyboard focus.
  void popUpUnder(QWidget* anchor);

 signals:
  void modelChosen(ModelKey key);
  void clearRecentRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void itemActivated(QTreeWidgetItem* item);
};

}  // namespace vor
