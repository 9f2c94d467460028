#include "app/FlowRow.h"

#include <algorithm>

#include <QWidget>

namespace vor {

FlowRow::FlowRow(QWidget* parent) : QLayout(parent) {}

FlowRow::~FlowRow() {
  while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowRow::addItem(QLayoutItem* item) {
  items_.append(item);
}

int FlowRow::count() const {
  return static_cast<int>(items_.size());
}

QLayoutItem* FlowRow::itemAt(int index) const {
  return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
  return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

Qt::Orientations FlowRow::expandingDirections() const {
  return {};
}

bool FlowRow::hasHeightForWidth() const {
  return true;
}

int FlowRow::heightForWidth(int width) const {
  return arrange(QRect(0, 0, width, 0), false);
}

// The widest group decides how narrow the row can be.
QSize FlowRow::minimumSize() const {
  QSize size;
  for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
  const QMargins m = contentsMargins();
  return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

// All groups on one line.
QSize FlowRow::sizeHint() const {
  int width = 0;
  int height = 0;
  for (const QLayoutItem* item : items_) {
    if (item->isEmpty()) continue;
    width += item->sizeHint().width() + (width > 0 ? spacing() : 0);
    height = std::max(height, item->sizeHint().height());
  }
  const QMargins m = contentsMargins();
  return {width + m.left() + m.right(), height + m.top() + m.bottom()};
}

void FlowRow::setGeometry(const QRect& rect) {
  QLayout::setGeometry(rect);
  arrange(rect, true);
}

int FlowRow::arrange(const QRect& rect, bool place) const {
  const QRect area = rect.marginsRemoved(contentsMargins());
  const int gap = std::max(spacing(), 0);
  QList<QLayoutItem*> shown;
  for (QLayoutItem* item : items_) {
    if (!item->isEmpty()) shown.append(item);
  }
  int y = area.y();
  qsizetype first = 0;
  while (first < shown.size()) {
    // As many groups as fit on this line, at least one.
    qsizetype end = first + 1;
    int used = shown[first]->sizeHint().width();
    while (end < shown.size() && used + gap + shown[end]->sizeHint().width() <= area.width()) {
      used += gap + shown[end]->sizeHint().width();
      ++end;
    }
    int lineHeight = 0;
    for (qsizetype i = first; i < end; ++i)
      lineHeight = std::max(lineHeight, shown[i]->sizeHint().height());
    if (place) {
      int x = area.x();
      for (qsizetype i = first; i < end; ++i) {
        const QSize hint = shown[i]->sizeHint();
        const int width = std::min(hint.width(), area.width());
        if (i == shown.size() - 1) x = std::max(x, area.right() + 1 - width);
        shown[i]->setGeometry(QRect(x, y, width, lineHeight));
        x += width + gap;
      }
    }
    y += lineHeight + gap;
    first = end;
  }
  const QMargins m = contentsMargins();
  return y - gap - area.y() + m.top() + m.bottom();
}

}  // namespace vor
