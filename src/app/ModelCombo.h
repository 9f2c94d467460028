#pragma once
// The model drop-down: every row of the model table in table order (list index = row index,
// item data = the row's key). Its button opens the family tree instead of the plain list, and
// typing into its edit field opens the search list.
#include <QComboBox>
#include <vector>

#include "model/ModelLists.h"

namespace vor {

class FamilyTreePopup;
class ModelSearchPopup;

class ModelCombo : public QComboBox {
  Q_OBJECT

 public:
  explicit ModelCombo(const ModelTable& table, QWidget* parent = nullptr);

  // The tree the button opens; given anew by the window on every model change, language change
  // and when the recent list is cleared, and filled only when it is next looked at (a full
  // tree of every family costs more than the rest of a model change).
  void setTree(std::vector<ModelTreeNode> roots);
  void showPopup() override;
  void hidePopup() override;

  // The tree, filled with the last roots given.
  FamilyTreePopup* tree();
  ModelSearchPopup* searchList() const { return search_; }

 signals:
  // From the tree or the search list; the window selects it.
  void modelChosen(ModelKey key);
  void clearRecentRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void searchFor(const QString& text);

  const ModelTable& table_;
  FamilyTreePopup* tree_;
  ModelSearchPopup* search_;
  std::vector<ModelTreeNode> pendingRoots_;
  bool treeStale_ = false;
};

}  // namespace vor
