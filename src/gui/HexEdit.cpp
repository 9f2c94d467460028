/*
 * Draws and edits a byte buffer as lines of address, hex digits and characters. The bytes, caret,
 * selection and editing rules live in buffer_; this widget turns keys, mouse and clipboard into
 * calls on it and paints the outcome. Most operations finish in refresh(), which adapts the scroll
 * bars, brings the caret into view and repaints, and user edits pass through edited(), which also
 * reports real changes. Positions are counted in character cells, with cellRect() mapping them to
 * pixels, so everything rests on a fixed-width font measured by measureFont().
 */
#include "gui/HexEdit.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QWheelEvent>

namespace vor {
namespace {

constexpr QColor kHighlightColor{255, 236, 160};

// The layout needs equal character widths. If the system substitutes a proportional font for the
// one asked for, its own fixed font is used instead; the size is set last so that it applies to
// either.
QFont fixedFont(int pixels) {
  QFont font(QStringLiteral("Courier New"));
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  if (!QFontInfo(font).fixedPitch()) font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(pixels);
  return font;
}

}  // namespace

HexEdit::HexEdit(QWidget* parent) : QAbstractScrollArea(parent) {
  // Assigned by position, so the order has to follow the colour indices that paintEvent() uses.
  colors_ = {Qt::white, Qt::black, Qt::white, Qt::black,
             Qt::white, Qt::black, Qt::white, QColor(0, 0, 255)};
  font_ = fixedFont(fontHeight_);
  setFocusPolicy(Qt::StrongFocus);
  viewport()->setCursor(Qt::ArrowCursor);
  // paintEvent() fills the whole viewport itself, so a background fill by Qt would be wasted work.
  viewport()->setAutoFillBackground(false);
  setAttribute(Qt::WA_InputMethodEnabled, false);
  measureFont();
}

// The order matters: a scroll bar clamps its value to its range, so after the data has grown the
// caret's line can be reached only once the range is updated.
void HexEdit::refresh() {
  updateScrollRanges();
  ensureCaretVisible();
  viewport()->update();
}

size_t HexEdit::setData(std::span<const uint8_t> bytes) {
  const size_t n = buffer_.setData(bytes);
  verticalScrollBar()->setValue(0);
  refresh();
  emit changed();
  return n;
}

// With no data the clipboard keeps what it held.
void HexEdit::copy() {
  if (buffer_.empty()) return;
  QApplication::clipboard()->setText(QString::fromLatin1(buffer_.copyText()));
}

void HexEdit::paste() {
  if (buffer_.readOnly()) return;
  const std::string text = QApplication::clipboard()->text().toStdString();
  edited(buffer_.paste(buffer_.pasteBytes(text)));
}

void HexEdit::deleteSelection() {
  edited(buffer_.deleteSelection());
}

// Copying comes first, while the selected bytes still exist.
void HexEdit::cut() {
  copy();
  deleteSelection();
}

void HexEdit::selectAll() {
  buffer_.selectAll();
  refresh();
}

void HexEdit::clearAll() {
  buffer_.selectAll();
  deleteSelection();
}

size_t HexEdit::setSelection(long long start, long long end) {
  const size_t size = buffer_.setSelection(start, end);
  refresh();
  return size;
}

int HexEdit::setLayout(int bytesPerLine, int addressDigits) {
  const int b = buffer_.setLayout(bytesPerLine, addressDigits);
  refresh();
  return b;
}

// Bit i of the mask selects colour i: a mask of 5 replaces colours 0 and 2 and leaves the others
// as they were.
void HexEdit::setColors(unsigned mask, const Colors& colors) {
  for (int i = 0; i < kColorCount; ++i) {
    if (mask & (1u << i)) colors_[static_cast<size_t>(i)] = colors[static_cast<size_t>(i)];
  }
  viewport()->update();
}

void HexEdit::setReadOnly(bool on) {
  buffer_.setReadOnly(on);
  viewport()->update();
}

void HexEdit::setFontHeight(int pixels) {
  // A pixel size must be positive; anything else keeps the current font.
  if (pixels <= 0) return;
  fontHeight_ = pixels;
  font_ = fixedFont(pixels);
  measureFont();
  refresh();
}

// Does not emit changed(); that comes from setData() and edited().
size_t HexEdit::append(std::span<const uint8_t> bytes) {
  const size_t n = buffer_.append(bytes);
  refresh();
  return n;
}

void HexEdit::setMaxSize(size_t size) {
  buffer_.setMaxSize(size);
  refresh();
}

void HexEdit::setBaseAddress(uint32_t address) {
  buffer_.setBaseAddress(address);
  viewport()->update();
}

// Start and length are byte offsets in the buffer. A length of 0 shows no highlight.
void HexEdit::setHighlight(size_t start, size_t length) {
  highlightStart_ = start;
  highlightLength_ = length;
  viewport()->update();
}

QSize HexEdit::sizeHint() const {
  const int frame = 2 * frameWidth();
  // Room for the five address digits of a full 64 KB buffer, so loading one does not scroll.
  const int columns =
      buffer_.totalColumns() - buffer_.addressDigits() + std::max(buffer_.addressDigits(), 5);
  return {columns * cellWidth_ + frame + verticalScrollBar()->sizeHint().width(),
          24 * cellHeight_ + frame};
}

// Counts whole lines, and at least one, so the page keys and the wheel still move in a very low
// window.
int HexEdit::visibleLines() const {
  return std::max(1, viewport()->height() / cellHeight_);
}

int HexEdit::visibleColumns() const {
  return std::max(1, viewport()->width() / cellWidth_);
}

// The floor of 1 protects the divisions by cell size elsewhere. Must run after each change of
// font_ and before anything is laid out with it.
void HexEdit::measureFont() {
  const QFontMetrics metrics(font_);
  cellWidth_ = std::max(1, metrics.horizontalAdvance(QLatin1Char('0')));
  cellHeight_ = std::max(1, metrics.height());
}

void HexEdit::updateScrollRanges() {
  // Scroll bars work in int, so a huge line count is capped before the cast.
  const int lines = static_cast<int>(std::min<size_t>(buffer_.lineCount(), INT_MAX / 2));
  // The value is the first line shown: 100 lines with 20 visible give a range of 0 to 80.
  verticalScrollBar()->setRange(0, std::max(0, lines - visibleLines()));
  verticalScrollBar()->setPageStep(visibleLines());
  verticalScrollBar()->setSingleStep(1);
  horizontalScrollBar()->setRange(0, std::max(0, buffer_.totalColumns() - visibleColumns()));
  horizontalScrollBar()->setPageStep(visibleColumns());
  horizontalScrollBar()->setSingleStep(1);
}

void HexEdit::ensureCaretVisible() {
  const long long line = static_cast<long long>(buffer_.lineOf(buffer_.caret()));
  const int first = verticalScrollBar()->value();
  if (line < first) {
    verticalScrollBar()->setValue(static_cast<int>(line));
  } else if (line >= first + visibleLines()) {
    verticalScrollBar()->setValue(static_cast<int>(line) - visibleLines() + 1);
  }
}

QRect HexEdit::cellRect(int column, long long line) const {
  const int x = (column - horizontalScrollBar()->value()) * cellWidth_;
  const long long y = (line - verticalScrollBar()->value()) * cellHeight_;
  return {x, static_cast<int>(y), cellWidth_, cellHeight_};
}

// Refreshes even when no data changed, since the caret or selection may have moved, but emits
// changed() only for a real change.
void HexEdit::edited(bool changedData) {
  refresh();
  if (changedData) emit changed();
}

void HexEdit::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  painter.fillRect(viewport()->rect(), colors_[WindowBackground]);
  painter.setFont(font_);
  const int n = buffer_.addressDigits();
  const int b = buffer_.bytesPerLine();
  const size_t firstLine = static_cast<size_t>(verticalScrollBar()->value());
  // One line more than fits, so that a line cut off at the bottom edge is drawn too.
  const size_t lastLine =
      std::min(buffer_.lineCount(), firstLine + static_cast<size_t>(visibleLines()) + 1);
  const int height = viewport()->height();
  auto band = [&](int fromColumn, int columns, const QColor& color) {
    QRect r = cellRect(fromColumn, static_cast<long long>(firstLine));
    painter.fillRect(r.x(), 0, columns * cellWidth_, height, color);
  };
  // For 4 address digits and 16 bytes per line the bands cover columns 0 to 6, 8 to 56 and 58 to
  // 75. Columns 7 and 57 keep the window background.
  band(0, n + 3, colors_[AddressBackground]);
  band(n + 4, 3 * b + 1, colors_[HexBackground]);
  band(3 * b + n + 6, b + 2, colors_[CharBackground]);

  const auto& data = buffer_.data();
  const int ascent = QFontMetrics(font_).ascent();
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t line = firstLine; line < lastLine && !data.empty(); ++line) {
    const size_t begin = line * static_cast<size_t>(b);
    if (begin >= data.size()) break;
    const size_t end = std::min(data.size(), begin + static_cast<size_t>(b));
    const QRect row = cellRect(0, static_cast<long long>(line));
    // Highlighted bytes first, under the text.
    const size_t hlEnd = highlightStart_ + highlightLength_;
    for (size_t i = std::max(begin, highlightStart_); i < std::min(end, hlEnd); ++i) {
      // Widened by one cell to cover both digits of the byte, but not the space after them.
      painter.fillRect(cellRect(buffer_.hexColumn(i), static_cast<long long>(line))
                           .adjusted(0, 0, cellWidth_, 0),
                       kHighlightColor);
      painter.fillRect(cellRect(buffer_.charColumn(i), static_cast<long long>(line)),
                       kHighlightColor);
    }
    QString hex;
    QString chars;
    hex.reserve(3 * b);
    chars.reserve(b);
    for (size_t i = begin; i < end; ++i) {
      hex += QLatin1Char(kDigits[data[i] >> 4]);
      hex += QLatin1Char(kDigits[data[i] & 0x0F]);
      hex += QLatin1Char(' ');
      const uint8_t c = data[i];
      // Control codes, 0x00 to 0x1F and 0x7F to 0x9F, show as a dot. Other bytes show as their
      // Latin-1 character, so each byte fills exactly one column.
      chars += (c < 0x20 || (c >= 0x7F && c <= 0x9F)) ? QLatin1Char('.')
                                                      : QChar(QLatin1Char(static_cast<char>(c)));
    }
    const int y = row.y() + ascent;
    painter.setPen(colors_[AddressText]);
    painter.drawText(cellRect(buffer_.addressColumn(), 0).x(), y,
                     QString::fromLatin1(buffer_.addressText(line)));
    painter.setPen(colors_[HexText]);
    // The line is drawn as one string, so the digits meet their cells only because the font's
    // advance equals cellWidth_.
    painter.drawText(cellRect(buffer_.hexColumn(begin), 0).x(), y, hex);
    painter.setPen(colors_[CharText]);
    painter.drawText(cellRect(buffer_.charColumn(begin), 0).x(), y, chars);
  }
  paintSelection(painter, firstLine, lastLine);

  if (hasFocus()) {
    const size_t caret = buffer_.caret();
    const long long line = static_cast<long long>(buffer_.lineOf(caret));
    // In the hex part the caret covers the digit that is typed next: the first of the pair, or the
    // second once the high one is in.
    const int column = buffer_.caretInHex()
                           ? buffer_.hexColumn(caret) + (buffer_.highNibbleNext() ? 0 : 1)
                           : buffer_.charColumn(caret);
    // XOR with white inverts the cell, so the character under the caret stays readable on any
    // background.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(cellRect(column, line), Qt::white);
  }
}

void HexEdit::paintSelection(QPainter& painter, size_t firstLine, size_t lastLine) {
  if (buffer_.empty() || buffer_.selectionStart() >= buffer_.length()) return;
  const size_t b = static_cast<size_t>(buffer_.bytesPerLine());
  const size_t lo = buffer_.selectionStart();
  const size_t hi = buffer_.selectionEnd();
  // One rectangle per selected line; their union is the frame: one rectangle, two apart, or
  // one outline around all the lines. Lines off screen add nothing but a bigger path.
  const size_t fromLine = std::max(buffer_.lineOf(lo), firstLine > 0 ? firstLine - 1 : 0);
  const size_t toLine = std::min(buffer_.lineOf(hi), lastLine);
  QPainterPath hexPath;
  QPainterPath charPath;
  for (size_t line = fromLine; line <= toLine; ++line) {
    const size_t a = std::max(lo, line * b);
    const size_t z = std::min(hi, line * b + b - 1);
    if (a > z) continue;
    const long long l = static_cast<long long>(line);
    const QRect h1 = cellRect(buffer_.hexColumn(a), l);
    const QRect h2 = cellRect(buffer_.hexColumn(z) + 1, l);
    // bottomRight() of a QRect lies one pixel inside the true edge, hence the added point. Without
    // it the rectangles of neighbouring lines would not touch and could not merge into one
    // outline.
    hexPath.addRect(QRectF(h1.topLeft(), h2.bottomRight() + QPoint(1, 1)));
    const QRect c1 = cellRect(buffer_.charColumn(a), l);
    const QRect c2 = cellRect(buffer_.charColumn(z), l);
    charPath.addRect(QRectF(c1.topLeft(), c2.bottomRight() + QPoint(1, 1)));
  }
  painter.setPen(QPen(colors_[SelectionFrame], 1));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(hexPath.simplified());
  painter.drawPath(charPath.simplified());
}

void HexEdit::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  updateScrollRanges();
}

// Repaints instead of shifting pixels, because paintEvent() works out its positions from the
// scroll bar values.
void HexEdit::scrollContentsBy(int, int) {
  viewport()->update();
}

// Caret moves and copying break out of the switch to reach refresh(). Paste, cut, delete and
// typing return directly, since edited() has refreshed already.
void HexEdit::keyPressEvent(QKeyEvent* event) {
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  const bool commands = buffer_.commandsEnabled();
  const long long b = buffer_.bytesPerLine();
  if (ctrl) {
    switch (event->key()) {
      case Qt::Key_Home:
        buffer_.moveCaretTo(0, false);
        break;
      case Qt::Key_End:
        // Converted to signed before subtracting, so an empty buffer gives -1 and not a huge
        // unsigned number.
        buffer_.moveCaretTo(static_cast<long long>(buffer_.length()) - 1, false);
        break;
      case Qt::Key_A:
        if (commands) buffer_.selectAll();
        break;
      case Qt::Key_C:
        if (commands) copy();
        break;
      case Qt::Key_V:
        if (commands) paste();
        return;
      case Qt::Key_X:
        if (commands) cut();
        return;
      default:
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    refresh();
    return;
  }
  switch (event->key()) {
    case Qt::Key_Left:
      buffer_.moveCaretBy(-1, shift);
      break;
    case Qt::Key_Right:
      buffer_.moveCaretBy(1, shift);
      break;
    case Qt::Key_Up:
      buffer_.moveCaretBy(-b, shift);
      break;
    case Qt::Key_Down:
      buffer_.moveCaretBy(b, shift);
      break;
    case Qt::Key_PageUp:
      // A page is as many bytes as the visible lines hold: 16 per line and 20 lines move the caret
      // by 320, keeping its column.
      buffer_.moveCaretBy(-b * visibleLines(), shift);
      break;
    case Qt::Key_PageDown:
      buffer_.moveCaretBy(b * visibleLines(), shift);
      break;
    case Qt::Key_Delete:
      if (commands) deleteSelection();
      return;
    case Qt::Key_Backspace:
      if (commands) edited(buffer_.backspace());
      return;
    default: {
      const QString text = event->text();
      // Accepts one character that fits in a byte and is not a control code below 0x20 or DEL.
      // Keys such as Tab go to the base class.
      if (text.size() != 1 || text[0].unicode() < 0x20 || text[0].unicode() > 0xFF ||
          text[0].unicode() == 0x7F) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
      }
      const auto code = static_cast<uint8_t>(text[0].unicode());
      edited(buffer_.caretInHex() ? buffer_.typeHexDigit(static_cast<char>(code))
                                  : buffer_.typeCharacter(code));
      return;
    }
  }
  refresh();
}

void HexEdit::placeCaretAt(const QPoint& pos, bool extend) {
  const int column = pos.x() / cellWidth_ + horizontalScrollBar()->value();
  const long long line = static_cast<long long>(pos.y() < 0 ? -1 : pos.y() / cellHeight_) +
                         verticalScrollBar()->value();
  const HexEditBuffer::Hit hit = buffer_.hitTest(column, line);
  // The part that was hit, hex or characters, is set before the move, so the caret lands in the
  // column the user clicked.
  buffer_.setCaretInHex(hit.hex);
  buffer_.moveCaretTo(static_cast<long long>(hit.index), extend, hit.lowNibble);
  refresh();
}

void HexEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  setFocus(Qt::MouseFocusReason);
  // From here until the button is released or focus is lost, mouse moves extend the selection from
  // this position.
  dragging_ = true;
  placeCaretAt(event->position().toPoint(), event->modifiers() & Qt::ShiftModifier);
}

void HexEdit::mouseMoveEvent(QMouseEvent* event) {
  if (dragging_) placeCaretAt(event->position().toPoint(), true);
}

void HexEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragging_ = false;
}

void HexEdit::wheelEvent(QWheelEvent* event) {
  // An ordinary wheel notch is 120 units and scrolls a whole page, so 240 goes up two pages.
  // Smaller deltas round to 0 and do nothing.
  const int steps = event->angleDelta().y() / 120;
  if (steps == 0) return;
  verticalScrollBar()->setValue(verticalScrollBar()->value() - steps * visibleLines());
  event->accept();
}

void HexEdit::contextMenuEvent(QContextMenuEvent* event) {
  if (!buffer_.commandsEnabled()) return;
  // A selection of one byte counts as just the caret, so cut, copy and clear stay grey until more
  // is selected.
  const bool single = buffer_.selectionSize() <= 1;
  const bool locked = buffer_.readOnly() || single;
  QMenu menu(this);
  menu.addAction(QStringLiteral("Cu&t"), this, &HexEdit::cut)->setEnabled(!locked);
  menu.addAction(QStringLiteral("&Copy"), this, &HexEdit::copy)->setEnabled(!single);
  menu.addAction(QStringLiteral("Cl&ear"), this, &HexEdit::deleteSelection)->setEnabled(!locked);
  menu.addSeparator();
  menu.addAction(QStringLiteral("Select A&ll"), this, &HexEdit::selectAll);
  menu.addAction(QStringLiteral("Clear &All"), this, &HexEdit::clearAll)->setEnabled(!locked);
  menu.exec(event->globalPos());
}

void HexEdit::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  // The caret is painted only with focus, so gaining or losing it needs a repaint.
  viewport()->update();
}

void HexEdit::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  // The release of the button may go to another window, so the drag ends here; otherwise later
  // moves would keep selecting.
  dragging_ = false;
  viewport()->update();
}

}  // namespace vor
