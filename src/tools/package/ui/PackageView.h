#pragma once
// The package drawing: body, pins, numbers and names, on a graphics scene the size of the view.
// Drag with the left button to move it, wheel with the left button held to zoom (without it
// the wheel moves it up and down), right click to rotate, double click to reset.
#include <QGraphicsView>

#include "tools/package/PinLayout.h"
#include "tools/package/PinText.h"

namespace vor {

class PackageView : public QGraphicsView {
  Q_OBJECT

 public:
  static constexpr int kOriginX = 200;
  static constexpr int kScrollMargin = 10;
  static constexpr int kOriginY = 20;

  explicit PackageView(QWidget* parent = nullptr);

  // Draws a package; pins without a line in names show their number only.
  void load(package::Shape shape, int pinCount, std::vector<package::PinNames> names);
  void rotate();
  void reset();
  // Zoom steps (+1 larger, -1 smaller) within the zoom range.
  void zoomBy(int step);
  void moveBy(int dx, int dy);

  int rotation() const { return rotation_; }
  int zoom() const { return zoom_; }
  int textHeight() const;
  QPoint origin() const { return origin_; }
  package::PackageLayout layout() const;

  // The drawing alone, cropped to what is drawn, as SVG or PNG bytes.
  QByteArray exportSvg() const;
  QByteArray exportPng() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void rebuild();
  QFont drawingFont() const;

  package::Shape shape_ = package::Shape::TwoSided;
  int pinCount_ = 0;
  std::vector<package::PinNames> names_;
  QPoint origin_{kOriginX, kOriginY};
  int zoom_ = 0;
  int rotation_ = 0;
  bool dragging_ = false;
  QPoint last_;
};

}  // namespace vor
