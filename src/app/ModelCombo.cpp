#include "app/ModelCombo.h"

#include <QKeyEvent>
#include <QLineEdit>

#include "app/FamilyTreePopup.h"
#include "app/ModelSearchPopup.h"
#include "app/QtText.h"

namespace vor {

ModelCombo::ModelCombo(const ModelTable& table, QWidget* parent)
    : QComboBox(parent),
      table_(table),
      tree_(new FamilyTreePopup(this)),
      search_(new ModelSearchPopup(this)) {
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  setCompleter(nullptr);
  setMaxVisibleItems(20);
  for (const ModelRecord& row : table.rows()) addItem(qs(row.name), row.key());
  lineEdit()->installEventFilter(this);
  connect(lineEdit(), &QLineEdit::textEdited, this, &ModelCombo::searchFor);
  connect(tree_, &FamilyTreePopup::modelChosen, this, &ModelCombo::modelChosen);
  connect(tree_, &FamilyTreePopup::clearRecentRequested, this, &ModelCombo::clearRecentRequested);
  connect(search_, &ModelSearchPopup::modelChosen, this, &ModelCombo::modelChosen);
  connect(this, &QComboBox::currentIndexChanged, search_, &QWidget::hide);
}

void ModelCombo::setTree(const std::vector<ModelTreeNode>& roots) {
  const int row = currentIndex();
  tree_->build(roots, row >= 0 ? table_.at(static_cast<size_t>(row)).key() : 0);
}

void ModelCombo::showPopup() {
  search_->hide();
  if (tree_->isVisible()) {
    tree_->hide();
    return;
  }
  tree_->popUpUnder(this);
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
    if (event->type() == QEvent::KeyPress &&
        search_->handleKey(static_cast<QKeyEvent*>(event)->key())) {
      return true;
    }
    if (event->type() == QEvent::FocusOut && !search_->underMouse()) {
      search_->hide();
      // A half-typed name does not stay in the field.
      if (currentIndex() >= 0) setEditText(itemText(currentIndex()));
    }
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace vor
