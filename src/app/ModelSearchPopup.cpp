/*
 * Keeps one item per matching table row, with the row's key under Qt::UserRole. Each showResults
 * call refills it, handleKey moves through it while it is visible, and Enter and double click both
 * end in choose, which hides the list and emits the key.
 */
#include "app/ModelSearchPopup.h"

#include "gui/QtText.h"

namespace vor {

ModelSearchPopup::ModelSearchPopup(QWidget* parent) : QListWidget(parent) {
  setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint);
  setAttribute(Qt::WA_ShowWithoutActivating);
  setFocusPolicy(Qt::NoFocus);
  setUniformItemSizes(true);
  connect(this, &QListWidget::itemDoubleClicked, this, &ModelSearchPopup::choose);
}

void ModelSearchPopup::showResults(const ModelTable& table, const std::vector<int>& rows,
                                   QWidget* anchor) {
  clear();
  for (int row : rows) {
    const ModelRecord& record = table.at(static_cast<size_t>(row));
    auto* item = new QListWidgetItem(qs(record.name), this);
    item->setData(Qt::UserRole, record.key());
  }
  if (rows.empty()) {
    hide();
    return;
  }
  // Global coordinates, since the window flags make this a window of its own.
  const QPoint below = anchor->mapToGlobal(QPoint(0, anchor->height()));
  setGeometry(below.x(), below.y(), anchor->width(), kHeight);
  show();
}

bool ModelSearchPopup::handleKey(int key) {
  if (!isVisible()) return false;
  switch (key) {
    case Qt::Key_Down:
      // A fresh list has current row -1, so the first Down gives min(0, count - 1), the first
      // result.
      setCurrentRow(std::min(currentRow() + 1, count() - 1));
      return true;
    case Qt::Key_Up:
      setCurrentRow(std::max(currentRow() - 1, 0));
      return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter with no row picked takes the first result.
      choose(currentItem() ? currentItem() : item(0));
      return true;
    case Qt::Key_Escape:
      hide();
      return true;
    default:
      return false;
  }
}

void ModelSearchPopup::choose(QListWidgetItem* item) {
  if (!item) return;
  hide();
  emit modelChosen(static_cast<ModelKey>(item->data(Qt::UserRole).toUInt()));
}

}  // namespace vor
