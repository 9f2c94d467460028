/*
 * Joins an editable combo box to two popups, with the table itself as the item list, so a list
 * index is also a table row. The button reaches the family tree through showPopup and tree();
 * typing goes from textEdited through searchFor to the search list, and eventFilter offers that
 * list each key press before the field gets it. A choice in either popup is only passed on as
 * modelChosen: nothing here sets the current index in answer.
 */
#include "app/ModelCombo.h"

#include <QAbstractListModel>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/FamilyTreePopup.h"
#include "app/ModelSearchPopup.h"
#include "gui/QtText.h"

namespace vor {

namespace {

// The model table's rows as the drop-down's list, read from the table itself: one item per
// row made on demand, instead of 850 items built at start.
class ModelRowsModel final : public QAbstractListModel {
 public:
  ModelRowsModel(const ModelTable& table, QObject* parent)
      : QAbstractListModel(parent), table_(table) {}

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(table_.rows().size());
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount({})) return {};
    const ModelRecord& row = table_.at(static_cast<size_t>(index.row()));
    // An editable combo box takes its texts through EditRole, so both roles must answer.
    if (role == Qt::DisplayRole || role == Qt::EditRole) return qs(row.name);
    if (role == Qt::UserRole) return QVariant::fromValue(row.key());
    return {};
  }

 private:
  const ModelTable& table_;
};

}  // namespace

ModelCombo::ModelCombo(const ModelTable& table, QWidget* parent)
    : QComboBox(parent),
      table_(table),
      tree_(new FamilyTreePopup(this)),
      search_(new ModelSearchPopup(this)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // setEditable has just made the field and a default completer, whose own suggestions would
  // compete with the search list.
  setCompleter(nullptr);
  setMaxVisibleItems(20);
  setModel(new ModelRowsModel(table, this));
  lineEdit()->installEventFilter(this);
  // textEdited fires for the user's typing only, so setEditText and index changes do not open the
  // search list.
  connect(lineEdit(), &QLineEdit::textEdited, this, &ModelCombo::searchFor);
  connect(tree_, &FamilyTreePopup::modelChosen, this, &ModelCombo::modelChosen);
  connect(tree_, &FamilyTreePopup::clearRecentRequested, this, &ModelCombo::clearRecentRequested);
  connect(search_, &ModelSearchPopup::modelChosen, this, &ModelCombo::modelChosen);
  connect(this, &QComboBox::currentIndexChanged, search_, &QWidget::hide);
}

void ModelCombo::setTree(std::vector<ModelTreeNode> roots) {
  pendingRoots_ = std::move(roots);
  treeStale_ = true;
  if (tree_->isVisible()) tree();  // an open tree shows the change at once
}

FamilyTreePopup* ModelCombo::tree() {
  if (treeStale_) {
    treeStale_ = false;
    const int row = currentIndex();
    // Key 0 goes in when no row is current. The roots are then dropped, so until the next setTree
    // later calls return the tree as built.
    tree_->build(pendingRoots_, row >= 0 ? table_.at(static_cast<size_t>(row)).key() : 0);
    pendingRoots_.clear();
  }
  return tree_;
}

void ModelCombo::showPopup() {
  search_->hide();
  if (tree_->isVisible()) {
    tree_->hide();
    return;
  }
  tree()->popUpUnder(this);
}

void ModelCombo::hidePopup() {
  tree_->hide();
  QComboBox::hidePopup();
}

void ModelCombo::searchFor(const QString& text) {
  if (text.isEmpty()) {
    search_->hide();
    return;
  }
  search_->showResults(table_, searchModels(table_, text.toStdString()), lineEdit());
}

bool ModelCombo::eventFilter(QObject* watched, QEvent* event) {
  if (watched == lineEdit()) {
    // A used key stops here; passed on, Down would step the combo box's current index.
    if (event->type() == QEvent::KeyPress &&
        search_->handleKey(static_cast<QKeyEvent*>(event)->key())) {
      return true;
    }
    // With the pointer over the list, the focus may have gone to a click there, so the list and
    // the typed text stay for the double click.
    if (event->type() == QEvent::FocusOut && !search_->underMouse()) {
      search_->hide();
      // A half-typed name does not stay in the field.
      if (currentIndex() >= 0) setEditText(itemText(currentIndex()));
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace vor
