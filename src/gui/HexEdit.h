#pragma once
// The hex-edit control: an address, a hex and a character column over a byte buffer, with
// selection, typing over in hex or as characters, inserting by typing at the end, cut, copy,
// paste and delete. Only the visible lines are painted, so a full 64 KB buffer scrolls as
// smoothly as a short one. The editing rules live in HexEditBuffer.
#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <QAbstractScrollArea>
#include <QColor>
#include <QFont>

#include "gui/HexEditBuffer.h"

class QPainter;

namespace vor {

class HexEdit : public QAbstractScrollArea {
  Q_OBJECT

 public:
  // The eight colours, in the order of the colour mask's bits 0..7.
  enum ColorRole {
    AddressBackground,
    AddressText,
    HexBackground,
    HexText,
    CharBackground,
    CharText,
    WindowBackground,
    SelectionFrame,
    kColorCount
  };
  using Colors = std::array<QColor, kColorCount>;

  explicit HexEdit(QWidget* parent = nullptr);

  // Recomputes the scroll ranges, places the caret and repaints.
  void refresh();

  // Replaces the bytes (at most the maximum size); selection to 0; notifies. Returns the length.
  size_t setData(std::span<const uint8_t> bytes);
  const std::vector<uint8_t>& data() const { return buffer_.data(); }
  size_t length() const { return buffer_.length(); }
  size_t getData(std::span<uint8_t> out) const { return buffer_.copyOut(out); }

  void copy();
  void paste();
  void deleteSelection();
  void cut();
  void selectAll();
  void clearAll();

  // Anchor and caret.
  std::pair<size_t, size_t> selection() const { return {buffer_.anchor(), buffer_.caret()}; }
  // anchor = max(start, 0), caret = min(end, length - 1), caret shown; returns the size.
  size_t setSelection(long long start, long long end);
  size_t selectionSize() const { return buffer_.selectionSize(); }

  // 0 keeps a value; returns bytes per line.
  int setLayout(int bytesPerLine, int addressDigits = 0);
  int bytesPerLine() const { return buffer_.bytesPerLine(); }
  int addressDigits() const { return buffer_.addressDigits(); }

  const Colors& colors() const { return colors_; }
  // Bits of mask choose which of the colours are taken.
  void setColors(unsigned mask, const Colors& colors);

  bool isReadOnly() const { return buffer_.readOnly(); }
  void setReadOnly(bool on);
  int fontHeight() const { return fontHeight_; }
  void setFontHeight(int pixels);

  // Appends as much as fits while commands are enabled; returns the length.
  size_t append(std::span<const uint8_t> bytes);
  uint32_t checksum() const { return buffer_.checksum(); }
  uint32_t checksum(size_t start, size_t end) const { return buffer_.checksum(start, end); }

  size_t maxSize() const { return buffer_.maxSize(); }
  void setMaxSize(size_t size);
  // The clipboard commands, Delete, Backspace and the context menu.
  bool commandsEnabled() const { return buffer_.commandsEnabled(); }
  void setCommandsEnabled(bool on) { buffer_.setCommandsEnabled(on); }
  uint32_t baseAddress() const { return buffer_.baseAddress(); }
  void setBaseAddress(uint32_t address);

  // Bytes drawn on a tinted background (the serial-number field); length 0 clears it.
  void setHighlight(size_t start, size_t length);
  void clearHighlight() { setHighlight(0, 0); }

  // Wide enough for every column of a line.
  QSize sizeHint() const override;

  const HexEditBuffer& buffer() const { return buffer_; }
  QSize cellSize() const { return {cellWidth_, cellHeight_}; }
  // Lines that fit in the view.
  int visibleLines() const;

 signals:
  // After set data, paste, delete and typing.
  void changed();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void measureFont();
  void updateScrollRanges();
  void ensureCaretVisible();
  void placeCaretAt(const QPoint& pos, bool extend);
  void edited(bool changed);
  int visibleColumns() const;
  QRect cellRect(int column, long long line) const;
  void paintSelection(QPainter& painter, size_t firstLine, size_t lastLine);

  HexEditBuffer buffer_;
  Colors colors_;
  QFont font_;
  int fontHeight_ = 16;
  int cellWidth_ = 8;
  int cellHeight_ = 16;
  size_t highlightStart_ = 0;
  size_t highlightLength_ = 0;
  bool dragging_ = false;
};

}  // namespace vor
