/*
 * Shows a two-level tree of families and their models as a drop-down and reports the model picked.
 * build() stores each node's key in its item, and from then on an item's depth alone tells a
 * family from a model. Click and Enter on a model end in the same itemActivated(), which closes
 * the popup and emits modelChosen(). The branch keyed kRecentBranchKey is treated specially when
 * building and on Delete.
 */
#include "app/FamilyTreePopup.h"

#include <QHeaderView>
#include <QKeyEvent>

#include "gui/QtText.h"

namespace vor {
namespace {
constexpr int kKeyRole = Qt::UserRole;

ModelKey keyOf(const QTreeWidgetItem* item) {
  return static_cast<ModelKey>(item->data(0, kKeyRole).toUInt());
}
bool isModel(const QTreeWidgetItem* item) {
  return item->parent() != nullptr;
}
}  // namespace

FamilyTreePopup::FamilyTreePopup(QWidget* parent) : QTreeWidget(parent) {
  setWindowFlags(Qt::Popup);
  // A click on the drop-down's button that closes the popup must not open it again.
  setAttribute(Qt::WA_NoMouseReplay);
  setHeaderHidden(true);
  setColumnCount(1);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  connect(this, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { itemActivated(item); });
  connect(this, &QTreeWidget::itemDoubleClicked, this, [](QTreeWidgetItem* item) {
    // The first click of a double click already acted; a family toggles once more.
    if (!isModel(item)) item->setExpanded(!item->isExpanded());
  });
}

void FamilyTreePopup::build(const std::vector<ModelTreeNode>& roots, ModelKey current) {
  clear();
  QTreeWidgetItem* selected = nullptr;
  for (const ModelTreeNode& root : roots) {
    auto* node = new QTreeWidgetItem(this, QStringList(qs(root.text)));
    node->setData(0, kKeyRole, root.data);
    const bool recent = root.data == kRecentBranchKey;
    for (const ModelTreeNode& child : root.children) {
      auto* leaf = new QTreeWidgetItem(node, QStringList(qs(child.text)));
      leaf->setData(0, kKeyRole, child.data);
      // A model can stand both in the recent branch and in its family, and the family's entry wins
      // in either order: a recent match counts only while nothing is selected, a family match
      // always replaces.
      if (child.data == current && (!selected || !recent)) selected = leaf;
    }
    if (recent) node->setExpanded(true);
  }
  if (selected) {
    selected->parent()->setExpanded(true);
    setCurrentItem(selected);
  }
}

void FamilyTreePopup::popUpUnder(QWidget* anchor) {
  const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
  setGeometry(below.x(), below.y(), anchor->width(), kHeight);
  show();
  setFocus(Qt::PopupFocusReason);
  // Scrolling comes after the geometry is set and the popup shown, so centring uses its real
  // height.
  if (currentItem()) scrollToItem(currentItem(), QAbstractItemView::PositionAtCenter);
}

void FamilyTreePopup::itemActivated(QTreeWidgetItem* item) {
  if (!item) return;
  if (!isModel(item)) {
    item->setExpanded(!item->isExpanded());
    return;
  }
  // Hidden first, because an open popup grabs mouse and keyboard, which would hamper a dialog
  // opened by a receiver.
  hide();
  emit modelChosen(keyOf(item));
}

void FamilyTreePopup::keyPressEvent(QKeyEvent* event) {
  QTreeWidgetItem* item = currentItem();
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter on a family is swallowed and does nothing.
      if (item && isModel(item)) itemActivated(item);
      return;
    case Qt::Key_Escape:
      hide();
      return;
    case Qt::Key_Delete:
      if (item && !isModel(item) && keyOf(item) == kRecentBranchKey) emit clearRecentRequested();
      return;
    default:
      QTreeWidget::keyPressEvent(event);
  }
}

}  // namespace vor
