#pragma once
// A small bar chart of our own: one bar per line of a breakdown, the good chips in green below
// the failed ones in red, the line's name under its bar and the scale on the left. Qt Charts
// would bring a library (and OpenGL widgets) into the window's start for two plain charts;
// this paints them with QPainter in the dialog font, so both languages look as the rest.
#include <string>
#include <vector>

#include <QWidget>

namespace vor {

class BarChart final : public QWidget {
  Q_OBJECT

 public:
  struct Bar {
    std::string label;
    long long ok = 0, failed = 0;
  };
  explicit BarChart(QWidget* parent = nullptr);
  void setBars(std::vector<Bar> bars);
  const std::vector<Bar>& bars() const { return bars_; }
  // The top of the scale: the largest bar rounded up to 1, 2 or 5 times a power of ten.
  static long long scaleTop(long long largest);

  QSize sizeHint() const override { return {400, 160}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Bar> bars_;
};

}  // namespace vor
