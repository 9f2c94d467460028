#pragma once
// A row of widget groups that wraps onto further lines when the room is narrower than the row,
// instead of cutting the groups' captions. The last group keeps to the right edge of its line,
// as after a stretch in a plain row.
#include <QLayout>
#include <QList>

namespace vor {

class FlowRow final : public QLayout {
 public:
  explicit FlowRow(QWidget* parent = nullptr);
  ~FlowRow() override;

  void addItem(QLayoutItem* item) override;
  int count() const override;
  QLayoutItem* itemAt(int index) const override;
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override;
  bool hasHeightForWidth() const override;
  int heightForWidth(int width) const override;
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items within rect (when place is set) and returns the height they take.
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
};

}  // namespace vor
