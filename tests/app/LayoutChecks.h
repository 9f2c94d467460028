#pragma once
// What a person sees as broken in a window: text that is cut off (labels, buttons, values in
// boxes and lists, table headings and cells, tab captions), widgets that reach out of their
// parent or the window, texts that run into each other, and groups squeezed below the room
// their layout needs instead of scrolling.
#include <set>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTableView>

namespace vor::test {

inline QString nameOf(const QWidget* w) {
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  if (auto* box = qobject_cast<const QComboBox*>(w)) text = box->currentText();
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) text = edit->text();
  return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
      .arg(QLatin1String(w->metaObject()->className()), text.left(40))
      .arg(w->mapTo(w->window(), QPoint(0, 0)).x())
      .arg(w->mapTo(w->window(), QPoint(0, 0)).y())
      .arg(w->width())
      .arg(w->height());
}

// The content of a scroll area is meant to reach beyond its viewport.
inline bool scrolledContent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent != nullptr && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

inline bool showsText(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w);
}

// The width a line edit shows its text in: the style's contents rectangle less the text
// margins and the two pixels QLineEdit keeps on each side.
inline int lineEditRoom(const QLineEdit* edit) {
  QStyleOptionFrame option;
  option.initFrom(edit);
  option.lineWidth = edit->hasFrame()
                         ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit)
                         : 0;
  const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit);
  const QMargins m = edit->textMargins();
  return r.width() - m.left() - m.right() - 4;
}

// Whether the widget's own text fits the place it got.
inline QString textProblem(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    if (label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("wrapped text needs %1 px of height")
            .arg(label->heightForWidth(label->width()));
      return {};
    }
    const QSize need = label->sizeHint();
    if (need.width() > label->width() || need.height() > label->height())
      return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    return {};
  }
  if (auto* push = qobject_cast<const QPushButton*>(w)) {
    // As QPushButton's size hint, less the style's least width for buttons with a caption
    // (80 px), which is no need of a short caption such as "1".
    if (push->text().isEmpty()) return {};
    QStyleOptionButton option;
    option.initFrom(push);
    QSize content = push->fontMetrics().size(Qt::TextShowMnemonic, push->text());
    if (!push->icon().isNull()) content.rwidth() += push->iconSize().width() + 4;
    const QSize need =
        push->style()->sizeFromContents(QStyle::CT_PushButton, &option, content, push);
    if (need.width() > push->width() || content.height() > push->height())
      return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return {};
    const QSize need = button->sizeHint();
    if (need.width() > button->width() || need.height() > button->height())
      return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    return {};
  }
  if (auto* box = qobject_cast<const QComboBox*>(w); box && !box->isEditable()) {
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = false;
    const QRect field = box->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                     QStyle::SC_ComboBoxEditField, box);
    const int need = box->fontMetrics().horizontalAdvance(box->currentText());
    if (need > field.width())
      return QStringLiteral("shows %1 px of a value %2 px wide").arg(field.width()).arg(need);
    if (box->fontMetrics().height() > field.height())
      return QStringLiteral("value is %1 px high, the box shows %2")
          .arg(box->fontMetrics().height())
          .arg(field.height());
    return {};
  }
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) {
    const int need = edit->fontMetrics().horizontalAdvance(edit->displayText());
    if (need > lineEditRoom(edit))
      return QStringLiteral("shows %1 px of a value %2 px wide").arg(lineEditRoom(edit)).arg(need);
    return {};
  }
  return {};
}

// Captions of a tab bar: each tab at least as wide as its caption, and a row longer than the
// bar scrolls.
inline QStringList tabProblems(const QTabBar* bar) {
  QStringList problems;
  const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  int total = 0;
  for (int i = 0; i < bar->count(); ++i) {
    if (!bar->isTabVisible(i)) continue;
    const QRect r = bar->tabRect(i);
    total += r.width();
    const int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + space / 2;
    if (r.width() < need)
      problems << QStringLiteral("tab \"%1\" is %2 px wide, its caption needs %3")
                      .arg(bar->tabText(i))
                      .arg(r.width())
                      .arg(need);
  }
  if (total > bar->width() && !bar->usesScrollButtons())
    problems << QStringLiteral("a tab row wider than its bar does not scroll");
  return problems;
}

// Headings and cells of a table: every column as wide as its heading and the cells in view.
inline QStringList tableProblems(const QTableView* table) {
  QStringList problems;
  const QHeaderView* header = table->horizontalHeader();
  if (table->model() == nullptr) return problems;
  for (int c = 0; c < table->model()->columnCount(); ++c) {
    if (table->isColumnHidden(c)) continue;
    const QString heading = table->model()->headerData(c, Qt::Horizontal).toString();
    const int width = table->columnWidth(c);
    if (header->isVisible() && !heading.isEmpty() && header->sectionSizeHint(c) > width)
      problems << QStringLiteral("column \"%1\" is %2 px wide, its heading needs %3")
                      .arg(heading.simplified())
                      .arg(width)
                      .arg(header->sectionSizeHint(c));
    int need = 0;
    for (int r = 0; r < table->model()->rowCount(); ++r) {
      const QModelIndex index = table->model()->index(r, c);
      if (table->visualRect(index).intersects(table->viewport()->rect()))
        need = std::max(need, table->sizeHintForIndex(index).width());
    }
    if (need > width)
      problems << QStringLiteral("column \"%1\" is %2 px wide, its cells need %3")
                      .arg(heading.simplified())
                      .arg(width)
                      .arg(need);
  }
  return problems;
}

// A widget whose layout got less room than it needs: its parts overlap or are cut.
inline QString squashProblem(const QWidget* w) {
  const QLayout* layout = w->layout();
  if (layout == nullptr || qobject_cast<const QAbstractScrollArea*>(w)) return {};
  const QSize least = layout->totalMinimumSize();
  const int height =
      layout->hasHeightForWidth() ? layout->totalMinimumHeightForWidth(w->width()) : least.height();
  if (w->width() < least.width() || w->height() < height)
    return QStringLiteral("squashed: its layout needs %1x%2").arg(least.width()).arg(height);
  return {};
}

// Everything in the window (or one part of it) that is cut off or out of place.
inline QStringList layoutProblems(QWidget* root) {
  QStringList problems;
  QWidget* window = root->window();
  const QRect inWindow = window->rect();
  QList<QWidget*> all = root->findChildren<QWidget*>();
  all.prepend(root);
  for (QWidget* w : all) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    const QRect mapped(w->mapTo(window, QPoint(0, 0)), w->size());
    const bool scrolled = scrolledContent(w);
    bool insideScroll = false;
    for (const QWidget* p = w; p != nullptr && p != window; p = p->parentWidget())
      insideScroll = insideScroll || scrolledContent(p);
    if (!insideScroll && !inWindow.contains(mapped))
      problems << nameOf(w) + QStringLiteral(": reaches out of the window");
    if (!scrolled && w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
      problems << nameOf(w) + QStringLiteral(": reaches out of its parent");
    if (const QString why = textProblem(w); !why.isEmpty()) problems << nameOf(w) + ": " + why;
    if (const QString why = squashProblem(w); !why.isEmpty()) problems << nameOf(w) + ": " + why;
    if (auto* bar = qobject_cast<QTabBar*>(w)) problems << tabProblems(bar);
    if (auto* table = qobject_cast<QTableView*>(w)) {
      for (const QString& why : tableProblems(table)) problems << nameOf(w) + ": " + why;
    }
  }
  // Texts that run into each other: visible siblings that overlap.
  std::set<QWidget*> parents;
  for (QWidget* w : all) {
    if (w->parentWidget()) parents.insert(w->parentWidget());
  }
  for (QWidget* parent : parents) {
    // A tab bar's own scroll arrows touch by Qt's design.
    if (qobject_cast<QTabBar*>(parent)) continue;
    QList<QWidget*> texts;
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isWindow() && w->isVisibleTo(window) && showsText(w)) texts << w;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
      for (qsizetype j = i + 1; j < texts.size(); ++j) {
        if (texts[i]->geometry().intersects(texts[j]->geometry()))
          problems << nameOf(texts[i]) + QStringLiteral(" overlaps ") + nameOf(texts[j]);
      }
    }
  }
  return problems;
}

}  // namespace vor::test
