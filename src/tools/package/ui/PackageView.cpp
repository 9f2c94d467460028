#include "tools/package/ui/PackageView.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QWheelEvent>

namespace vor {

using namespace package;

namespace {

// Paints the whole drawing; kept as one item so export renders exactly what is shown.
class DrawingItem : public QGraphicsItem {
 public:
  DrawingItem(PackageLayout layout, const std::vector<PinNames>& names, QFont font, Shape shape)
      : layout_(std::move(layout)), names_(names), font_(std::move(font)), shape_(shape) {
    // Needs the layout, names, font and shape, so it runs after the member initialisers.
    bounds_ = computeBounds();
  }
  QRectF boundingRect() const override { return bounds_; }
  void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override;

 private:
  QRectF computeBounds() const;
  void drawPin(QPainter* p, const PinPlace& pin, const QFontMetrics& fm) const;
  // Text at (x, y) as its top-left corner, upright or running upwards from there.
  void drawText(QPainter* p, const QString& text, QPointF at, bool upwards, const QFontMetrics& fm,
                const std::vector<std::pair<size_t, size_t>>& bars = {}) const;

  PackageLayout layout_;
  std::vector<PinNames> names_;
  QFont font_;
  Shape shape_;
  QRectF bounds_;
};

// The scene repaints and the exports crop by this rectangle, so whatever paint draws has to fit
// inside it. The widest name of either variant sets the margin, because a rotation can bring it to
// another side.
QRectF DrawingItem::computeBounds() const {
  const QFontMetrics fm(font_);
  int longest = 0;
  for (const PinNames& n : names_) {
    longest = std::max({longest, fm.horizontalAdvance(QString::fromStdString(n.a.text)),
                        fm.horizontalAdvance(QString::fromStdString(n.b.text))});
  }
  // The gap between body and name, the widest name and 4 spare pixels: a longest name of 60 gives
  // 20 + 60 + 4 = 84 on each side that carries names.
  const qreal out = kNameGap + longest + 4;
  QRectF body(layout_.x, layout_.y, layout_.width, layout_.height);
  if (shape_ == Shape::TwoSided) return body.adjusted(-out, -2, out, 2);
  return body.adjusted(-out, -out, out, out);
}

void DrawingItem::drawText(QPainter* p, const QString& text, QPointF at, bool upwards,
                           const QFontMetrics& fm,
                           const std::vector<std::pair<size_t, size_t>>& bars) const {
  p->save();
  p->translate(at);
  if (upwards) p->rotate(-90);
  p->drawText(QPointF(0, fm.ascent()), text);
  // The bar runs along the top of the characters, not the top of the text's band: with a font
  // whose line height has room above the capitals that would sit under the row above.
  const qreal barY = std::max(0.5, fm.ascent() - fm.capHeight() - 1.5);
  for (const auto& [begin, end] : bars) {
    const int from = fm.horizontalAdvance(text.left(static_cast<qsizetype>(begin)));
    const int to = fm.horizontalAdvance(text.left(static_cast<qsizetype>(end)));
    p->drawLine(QPointF(from, barY), QPointF(to, barY));
  }
  p->restore();
}

void DrawingItem::drawPin(QPainter* p, const PinPlace& pin, const QFontMetrics& fm) const {
  // Equals the text height the layout was computed with, as both come from the same font;
  // otherwise the lead would miss the middle of its band.
  const int h = fm.height();
  const qreal mid = pin.bandStart + h / 2.0;
  const BarredText* a = nullptr;
  const BarredText* b = nullptr;
  // The name text can have fewer lines than the package has pins; the remaining pins get a lead
  // and a number.
  if (pin.line < static_cast<int>(names_.size())) {
    a = &names_[static_cast<size_t>(pin.line)].a;
    b = &names_[static_cast<size_t>(pin.line)].b;
  }
  // The blank keeps the number off the body's edge: it leads where the text starts at the edge and
  // trails where the text ends there.
  const QString numberAfter = QStringLiteral(" %1").arg(pin.number);
  const QString numberBefore = QStringLiteral("%1 ").arg(pin.number);
  switch (pin.side) {
    case Side::Left: {
      p->drawLine(QPointF(pin.edge, mid), QPointF(pin.edge - kLeadLength, mid));
      drawText(p, numberAfter, QPointF(pin.edge, pin.bandStart), false, fm);
      if (b != nullptr) {
        const QString t = QString::fromStdString(b->text);
        // Names on this side are right-aligned: the start moves left by the text width, so each
        // ends 20 pixels from the body, 5 beyond the lead's tip.
        drawText(p, t, QPointF(pin.edge - kNameGap - fm.horizontalAdvance(t), pin.bandStart), false,
                 fm, b->bars);
      }
      break;
    }
    case Side::Right: {
      p->drawLine(QPointF(pin.edge, mid), QPointF(pin.edge + kLeadLength, mid));
      drawText(p, numberBefore,
               QPointF(pin.edge - fm.horizontalAdvance(numberBefore), pin.bandStart), false, fm);
      if (a != nullptr) {
        drawText(p, QString::fromStdString(a->text), QPointF(pin.edge + kNameGap, pin.bandStart),
                 false, fm, a->bars);
      }
      break;
    }
    case Side::Bottom: {
      p->drawLine(QPointF(mid, pin.edge), QPointF(mid, pin.edge + kLeadLength));
      // Upward text starting on the bottom edge runs into the body, which puts the number inside.
      drawText(p, numberAfter, QPointF(pin.bandStart, pin.edge), true, fm);
      if (b != nullptr) {
        const QString t = QString::fromStdString(b->text);
        // Upward text grows towards the body, so it starts its own width further down and ends
        // kNameGap below the edge.
        drawText(p, t, QPointF(pin.bandStart, pin.edge + kNameGap + fm.horizontalAdvance(t)), true,
                 fm, b->bars);
      }
      break;
    }
    case Side::Top: {
      p->drawLine(QPointF(mid, pin.edge), QPointF(mid, pin.edge - kLeadLength));
      drawText(p, numberBefore,
               QPointF(pin.bandStart, pin.edge + fm.horizontalAdvance(numberBefore)), true, fm);
      // Here upward text grows away from the body, so the name can start at the gap without being
      // measured.
      if (a != nullptr) {
        drawText(p, QString::fromStdString(a->text), QPointF(pin.bandStart, pin.edge - kNameGap),
                 true, fm, a->bars);
      }
      break;
    }
  }
}

void DrawingItem::paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) {
  if (layout_.pins.empty()) return;
  p->setPen(QPen(Qt::black, 1));
  p->setBrush(Qt::NoBrush);
  p->setFont(font_);
  const QFontMetrics fm(font_);
  p->drawRect(QRectF(layout_.x, layout_.y, layout_.width, layout_.height));
  if (shape_ == Shape::TwoSided) {
    // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock: a start of
    // 180 * 16 sweeps through the bottom half, a start of 0 through the top half.
    const QRectF circle(layout_.notchX - kNotchRadius, layout_.notchY - kNotchRadius,
                        2 * kNotchRadius, 2 * kNotchRadius);
    // The half bulging into the body: below the top edge, above the bottom edge.
    p->drawArc(circle, layout_.notchOnTop ? 180 * 16 : 0, 180 * 16);
  } else {
    p->setBrush(Qt::black);
    p->drawEllipse(QRectF(layout_.markX, layout_.markY, kMarkSize, kMarkSize));
    p->setBrush(Qt::NoBrush);
  }
  for (const PinPlace& pin : layout_.pins) drawPin(p, pin, fm);
}

}  // namespace

PackageView::PackageView(QWidget* parent) : QGraphicsView(parent) {
  setScene(new QGraphicsScene(this));
  // A drawing larger than the view scrolls.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setAlignment(Qt::AlignLeft | Qt::AlignTop);
  setBackgroundBrush(Qt::white);
  setRenderHint(QPainter::Antialiasing, false);
  setFocusPolicy(Qt::ClickFocus);
}

QFont PackageView::drawingFont() const {
  QFont f = font();
  // With the zoom limits of -6 and 50 the pixel size stays between 6 and 62, so it is never zero
  // or negative.
  f.setPixelSize(kBaseTextHeight + zoom_);
  return f;
}

int PackageView::textHeight() const {
  return QFontMetrics(drawingFont()).height();
}

PackageLayout PackageView::layout() const {
  return layoutPackage(shape_, pinCount_, rotation_, textHeight(), origin_.x(), origin_.y());
}

void PackageView::load(package::Shape shape, int pinCount, std::vector<PinNames> names) {
  shape_ = shape;
  pinCount_ = pinCount;
  names_ = std::move(names);
  // Rotation is a number of pins of the package shown, so it means nothing for the next one.
  // Origin and zoom are kept.
  rotation_ = 0;
  rebuild();
}

void PackageView::rotate() {
  rotation_ = nextRotation(shape_, pinCount_, rotation_);
  rebuild();
}

void PackageView::reset() {
  origin_ = {kOriginX, kOriginY};
  rotation_ = 0;
  zoom_ = 0;
  rebuild();
}

void PackageView::zoomBy(int step) {
  zoom_ = std::clamp(zoom_ + step, kMinZoom, kMaxZoom);
  rebuild();
}

void PackageView::moveBy(int dx, int dy) {
  origin_ += QPoint(dx, dy);
  rebuild();
}

void PackageView::rebuild() {
  scene()->clear();
  QRectF area(0, 0, std::max(viewport()->width(), 1), std::max(viewport()->height(), 1));
  if (pinCount_ > 0) {
    auto* drawing = new DrawingItem(layout(), names_, drawingFont(), shape_);
    scene()->addItem(drawing);
    // The whole drawing can be scrolled into view, with a small margin after it.
    area |= drawing->boundingRect().adjusted(0, 0, kScrollMargin, kScrollMargin);
  }
  scene()->setSceneRect(area);
}

void PackageView::resizeEvent(QResizeEvent* event) {
  QGraphicsView::resizeEvent(event);
  rebuild();
}

void PackageView::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    setFocus();
    dragging_ = true;
    // Remembers the press point, so the first move shifts the drawing by the distance from there
    // and it does not jump.
    last_ = event->position().toPoint();
  } else if (event->button() == Qt::RightButton) {
    rotate();
  }
  event->accept();
}

void PackageView::mouseMoveEvent(QMouseEvent* event) {
  const QPoint at = event->position().toPoint();
  if (dragging_) moveBy(at.x() - last_.x(), at.y() - last_.y());
  last_ = at;
  event->accept();
}

void PackageView::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
  event->accept();
}

// Qt delivers the second press of a double click here and not to mousePressEvent, so it starts no
// drag. The first click of a right double click has already rotated the drawing; the reset undoes
// that too.
void PackageView::mouseDoubleClickEvent(QMouseEvent* event) {
  reset();
  event->accept();
}

void PackageView::wheelEvent(QWheelEvent* event) {
  // Only the direction counts, so one event is one step however large its delta is.
  const int step = event->angleDelta().y() > 0 ? 1 : (event->angleDelta().y() < 0 ? -1 : 0);
  if (step != 0) {
    if ((event->buttons() & Qt::LeftButton) != 0) {
      zoomBy(step);
    } else {
      moveBy(0, 10 * step);
    }
  }
  event->accept();
}

QByteArray PackageView::exportSvg() const {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  // Takes the item's bounds and not the scene rectangle, so parts moved outside the window are
  // exported as well.
  const QRectF area = scene()->itemsBoundingRect();
  QSvgGenerator svg;
  svg.setOutputDevice(&buffer);
  svg.setSize(area.size().toSize());
  svg.setViewBox(QRectF(QPointF(0, 0), area.size()));
  {
    // The painter must be destroyed before bytes is returned, because ending it completes the SVG
    // document.
    QPainter painter(&svg);
    painter.fillRect(QRectF(QPointF(0, 0), area.size()), Qt::white);
    scene()->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
  }
  return bytes;
}

QByteArray PackageView::exportPng() const {
  const QRectF area = scene()->itemsBoundingRect();
  // An empty scene has an empty rectangle, and an image of size zero could not be painted on; one
  // pixel is the minimum.
  QImage image(area.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    scene()->render(&painter, QRectF(QPointF(0, 0), area.size()), area);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes;
}

}  // namespace vor
