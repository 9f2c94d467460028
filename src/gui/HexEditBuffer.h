#pragma once
// The state and editing rules of the hex-edit control without any widget: the bytes, the
// selection between anchor and caret, hex and character typing, the clipboard text, the
// checksum and the column geometry in character cells. The widget (HexEdit) paints this and
// feeds it keys and clicks, so every rule here is testable on its own.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vor {

class HexEditBuffer {
 public:
  static constexpr size_t kDefaultMaxSize = 0x10000;
  static constexpr int kMaxBytesPerLine = 256;
  static constexpr int kMaxAddressDigits = 16;

  // --- data ---
  // Replaces the bytes with at most maxSize of them; anchor and caret to 0. Returns the length.
  size_t setData(std::span<const uint8_t> bytes);
  const std::vector<uint8_t>& data() const { return data_; }
  size_t length() const { return data_.size(); }
  bool empty() const { return data_.empty(); }
  // Copies at most out.size() bytes; returns the count copied.
  size_t copyOut(std::span<uint8_t> out) const;

  size_t maxSize() const { return maxSize_; }
  // Cuts the data when it is longer.
  void setMaxSize(size_t size);

  // --- layout ---
  int bytesPerLine() const { return bytesPerLine_; }
  int addressDigits() const { return addressDigits_; }
  // 0 leaves a value as it is; bytes per line at most 256; digits at most 16 and never below
  // what the length needs. Returns bytes per line.
  int setLayout(int bytesPerLine, int addressDigits);
  uint32_t baseAddress() const { return baseAddress_; }
  void setBaseAddress(uint32_t address) { baseAddress_ = address; }

  bool readOnly() const { return readOnly_; }
  void setReadOnly(bool on) { readOnly_ = on; }
  bool commandsEnabled() const { return commandsEnabled_; }
  void setCommandsEnabled(bool on) { commandsEnabled_ = on; }

  // --- selection: the inclusive byte range between anchor and caret ---
  size_t anchor() const { return anchor_; }
  size_t caret() const { return caret_; }
  bool caretInHex() const { return caretInHex_; }
  bool highNibbleNext() const { return highNibbleNext_; }
  // |caret - anchor| + 1, at most the length.
  size_t selectionSize() const;
  // First and last selected byte, the last limited to the data.
  size_t selectionStart() const;
  size_t selectionEnd() const;
  // anchor = max(start, 0), caret = min(end, length - 1); returns the selection size.
  size_t setSelection(long long start, long long end);
  void selectAll();
  // The furthest the caret may go: the end of the data (where typing appends), or the last
  // byte when the buffer is full.
  size_t caretLimit() const;
  // Moves the caret (clamped); without extend the anchor follows. A new place starts a new
  // byte, so the next hex digit is a high nibble unless lowNibble says otherwise.
  void moveCaretTo(long long position, bool extend, bool lowNibble = false);
  void moveCaretBy(long long delta, bool extend);
  void setCaretInHex(bool hex) { caretInHex_ = hex; }

  // --- editing; each returns whether the bytes changed ---
  bool typeHexDigit(char digit);
  bool typeCharacter(uint8_t code);
  bool deleteSelection();
  // Removes the byte before the anchor.
  bool backspace();
  // Removes a selection of more than one byte, then inserts at the caret as much as fits.
  bool paste(std::span<const uint8_t> bytes);
  // Adds at the end as much as fits (when commands are enabled); anchor and caret to the last
  // byte. Returns the length.
  size_t append(std::span<const uint8_t> bytes);

  // The selection as text: "XX " per byte, CR LF after every byte whose index ends in hex F.
  std::string copyText() const;
  // The block a paste inserts for a clipboard text: in the hex column a text in the copy format
  // (hex pairs between blanks and line ends) gives its bytes, so a copy pastes back as the same
  // data; anything else gives the text's own bytes.
  std::vector<uint8_t> pasteBytes(const std::string& text) const;

  // Sum of the bytes start..end (either order, end limited to the last byte); all bytes.
  uint32_t checksum(size_t start, size_t end) const;
  uint32_t checksum() const;

  // --- geometry in character cells, from the left edge before horizontal scrolling ---
  static int digitsForLength(size_t length);
  int addressColumn() const { return 1; }
  int hexColumn(size_t index) const;  // first digit of the byte's entry
  int charColumn(size_t index) const;
  int totalColumns() const { return addressDigits_ + 4 * bytesPerLine_ + 8; }
  size_t lineOf(size_t index) const { return index / static_cast<size_t>(bytesPerLine_); }
  // Lines of data, and at least the caret's line.
  size_t lineCount() const;
  struct Hit {
    size_t index = 0;
    bool hex = true;
    bool lowNibble = false;
  };
  // The byte under a cell (column before scrolling, line from the first line).
  Hit hitTest(int column, long long line) const;

  // The address text of a line: digits, upper case, and 'h' ("00F0h").
  std::string addressText(size_t line) const;

 private:
  void lengthChanged();
  void clampPositions();

  std::vector<uint8_t> data_;
  size_t maxSize_ = kDefaultMaxSize;
  int bytesPerLine_ = 16;
  int addressDigits_ = 2;
  uint32_t baseAddress_ = 0;
  size_t anchor_ = 0;
  size_t caret_ = 0;
  bool readOnly_ = false;
  bool commandsEnabled_ = true;
  bool caretInHex_ = true;
  bool highNibbleNext_ = true;
};

}  // namespace vor
