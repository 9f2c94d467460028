#include "gui/HexEditBuffer.h"

#include <algorithm>
#include <cstdio>

#include "support/HexBytes.h"

namespace vor {

size_t HexEditBuffer::setData(std::span<const uint8_t> bytes) {
  const size_t n = std::min(bytes.size(), maxSize_);
  data_.assign(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  anchor_ = caret_ = 0;
  highNibbleNext_ = true;
  lengthChanged();
  return data_.size();
}

size_t HexEditBuffer::copyOut(std::span<uint8_t> out) const {
  const size_t n = std::min(out.size(), data_.size());
  std::copy_n(data_.begin(), n, out.begin());
  return n;
}

void HexEditBuffer::setMaxSize(size_t size) {
  maxSize_ = size;
  if (data_.size() > size) data_.resize(size);
  lengthChanged();
}

int HexEditBuffer::setLayout(int bytesPerLine, int addressDigits) {
  if (bytesPerLine > 0) bytesPerLine_ = std::min(bytesPerLine, kMaxBytesPerLine);
  if (addressDigits > 0) {
    addressDigits_ =
        std::max(std::min(addressDigits, kMaxAddressDigits), digitsForLength(data_.size()));
  }
  return bytesPerLine_;
}

size_t HexEditBuffer::selectionSize() const {
  const size_t span = (anchor_ > caret_ ? anchor_ - caret_ : caret_ - anchor_) + 1;
  return std::min(span, data_.size());
}

size_t HexEditBuffer::selectionStart() const {
  return std::min(anchor_, caret_);
}

size_t HexEditBuffer::selectionEnd() const {
  const size_t end = std::max(anchor_, caret_);
  return data_.empty() ? 0 : std::min(end, data_.size() - 1);
}

size_t HexEditBuffer::setSelection(long long start, long long end) {
  const long long last = static_cast<long long>(data_.size()) - 1;
  anchor_ = static_cast<size_t>(std::clamp(start, 0LL, std::max(last, 0LL)));
  caret_ = static_cast<size_t>(std::clamp(end, 0LL, std::max(last, 0LL)));
  highNibbleNext_ = true;
  return selectionSize();
}

void HexEditBuffer::selectAll() {
  anchor_ = 0;
  caret_ = data_.empty() ? 0 : data_.size() - 1;
  highNibbleNext_ = true;
}

size_t HexEditBuffer::caretLimit() const {
  if (data_.size() < maxSize_) return data_.size();
  return data_.empty() ? 0 : data_.size() - 1;
}

void HexEditBuffer::moveCaretTo(long long position, bool extend, bool lowNibble) {
  caret_ = static_cast<size_t>(std::clamp(position, 0LL, static_cast<long long>(caretLimit())));
  if (!extend) anchor_ = caret_;
  // A low nibble exists only on a byte that is there.
  highNibbleNext_ = !(lowNibble && caret_ < data_.size());
}

void HexEditBuffer::moveCaretBy(long long delta, bool extend) {
  moveCaretTo(static_cast<long long>(caret_) + delta, extend);
}

bool HexEditBuffer::typeHexDigit(char digit) {
  const int value = hexValue(digit);
  if (readOnly_ || value < 0 || maxSize_ == 0) return false;
  if (caret_ >= data_.size()) {
    if (data_.size() < maxSize_) {
      data_.push_back(0);
      caret_ = data_.size() - 1;
      highNibbleNext_ = true;
      lengthChanged();
    } else {
      caret_ = data_.size() - 1;
    }
  }
  uint8_t& byte = data_[caret_];
  if (highNibbleNext_) {
    byte = static_cast<uint8_t>((value << 4) | (byte & 0x0F));
    highNibbleNext_ = false;
  } else {
    byte = static_cast<uint8_t>((byte & 0xF0) | value);
    highNibbleNext_ = true;
    caret_ = std::min(caret_ + 1, maxSize_ - 1);
  }
  anchor_ = caret_;
  return true;
}

bool HexEditBuffer::typeCharacter(uint8_t code) {
  if (readOnly_ || maxSize_ == 0) return false;
  if (caret_ >= data_.size()) {
    if (data_.size() < maxSize_) {
      data_.push_back(0);
      lengthChanged();
    }
    caret_ = data_.size() - 1;
  }
  data_[caret_] = code;
  caret_ = std::min(caret_ + 1, maxSize_ - 1);
  anchor_ = caret_;
  highNibbleNext_ = true;
  return true;
}

bool HexEditBuffer::deleteSelection() {
  if (readOnly_ || data_.empty()) return false;
  const size_t start = selectionStart();
  if (start >= data_.size()) return false;  // the caret stands after the last byte
  const size_t end = selectionEnd();
  data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(start),
              data_.begin() + static_cast<std::ptrdiff_t>(end) + 1);
  anchor_ = caret_ = data_.empty() ? 0 : std::min(start, data_.size() - 1);
  highNibbleNext_ = true;
  lengthChanged();
  return true;
}

bool HexEditBuffer::backspace() {
  if (readOnly_ || anchor_ == 0 || anchor_ > data_.size()) return false;
  data_.erase(data_.begin() + static_cast<std::ptrdiff_t>(anchor_) - 1);
  anchor_ = caret_ = anchor_ - 1;
  highNibbleNext_ = true;
  lengthChanged();
  return true;
}

bool HexEditBuffer::paste(std::span<const uint8_t> bytes) {
  if (readOnly_) return false;
  bool changed = false;
  if (anchor_ != caret_) changed = deleteSelection();
  const size_t room = maxSize_ > data_.size() ? maxSize_ - data_.size() : 0;
  const size_t n = std::min(bytes.size(), room);
  if (n > 0) {
    const size_t at = std::min(caret_, data_.size());
    data_.insert(data_.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(n));
    lengthChanged();
    moveCaretTo(static_cast<long long>(at + n), false);
    changed = true;
  }
  return changed;
}

size_t HexEditBuffer::append(std::span<const uint8_t> bytes) {
  if (!commandsEnabled_) return data_.size();
  const size_t room = maxSize_ > data_.size() ? maxSize_ - data_.size() : 0;
  const size_t n = std::min(bytes.size(), room);
  data_.insert(data_.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
  anchor_ = caret_ = data_.empty() ? 0 : data_.size() - 1;
  highNibbleNext_ = true;
  lengthChanged();
  return data_.size();
}

std::string HexEditBuffer::copyText() const {
  std::string text;
  if (data_.empty() || selectionStart() >= data_.size()) return text;
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (size_t i = selectionStart(); i <= selectionEnd(); ++i) {
    text += kDigits[data_[i] >> 4];
    text += kDigits[data_[i] & 0x0F];
    text += ' ';
    if ((i & 0x0F) == 0x0F) text += "\r\n";
  }
  return text;
}

std::vector<uint8_t> HexEditBuffer::pasteBytes(const std::string& text) const {
  if (caretInHex_) {
    std::vector<uint8_t> bytes;
    bool copyFormat = false;
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
        ++i;
        continue;
      }
      const bool pair = i + 1 < text.size() && hexValue(c) >= 0 && hexValue(text[i + 1]) >= 0 &&
                        (i + 2 == text.size() || text[i + 2] == ' ' || text[i + 2] == '\r' ||
                         text[i + 2] == '\n' || text[i + 2] == '\t');
      if (!pair) {
        copyFormat = false;
        break;
      }
      bytes.push_back(static_cast<uint8_t>(hexValue(c) << 4 | hexValue(text[i + 1])));
      copyFormat = true;
      i += 2;
    }
    if (copyFormat) return bytes;
  }
  // The text ends at its terminating zero, if one came along.
  const size_t end = text.find('\0');
  return {text.begin(),
          end == std::string::npos ? text.end() : text.begin() + static_cast<std::ptrdiff_t>(end)};
}

uint32_t HexEditBuffer::checksum(size_t start, size_t end) const {
  if (data_.empty()) return 0;
  if (start > end) std::swap(start, end);
  end = std::min(end, data_.size() - 1);
  uint32_t sum = 0;
  for (size_t i = start; i <= end; ++i) sum += data_[i];
  return sum;
}

uint32_t HexEditBuffer::checksum() const {
  return data_.empty() ? 0 : checksum(0, data_.size() - 1);
}

int HexEditBuffer::digitsForLength(size_t length) {
  if (length < 0x100) return 2;
  if (length <= 0xFFF) return 3;
  if (length <= 0xFFFF) return 4;
  if (length <= 0xFFFFF) return 5;
  if (length <= 0xFFFFFF) return 6;
  if (length < 0x10000000) return 7;
  return 8;
}

int HexEditBuffer::hexColumn(size_t index) const {
  return 3 * static_cast<int>(index % static_cast<size_t>(bytesPerLine_)) + addressDigits_ + 5;
}

int HexEditBuffer::charColumn(size_t index) const {
  return static_cast<int>(index % static_cast<size_t>(bytesPerLine_)) + 3 * bytesPerLine_ +
         addressDigits_ + 7;
}

size_t HexEditBuffer::lineCount() const {
  const size_t b = static_cast<size_t>(bytesPerLine_);
  return std::max((data_.size() + b - 1) / b, lineOf(caretLimit()) + 1);
}

HexEditBuffer::Hit HexEditBuffer::hitTest(int column, long long line) const {
  Hit hit;
  const size_t b = static_cast<size_t>(bytesPerLine_);
  if (line < 0) line = 0;
  const size_t first = static_cast<size_t>(line) * b;
  if (first >= data_.size()) {
    hit.index = caretLimit();
    return hit;
  }
  const int hexStart = addressDigits_ + 5;
  const int hexEnd = hexStart + 3 * bytesPerLine_;
  size_t offset = 0;
  if (column < hexStart) {
    offset = 0;
  } else if (column < hexEnd) {
    const int rel = column - hexStart;
    offset = static_cast<size_t>(rel / 3);
    if (rel % 3 == 1) hit.lowNibble = true;
    if (rel % 3 == 2) ++offset;  // the space before the next entry
  } else {
    hit.hex = false;
    const int rel = column - (hexEnd + 2);
    offset = static_cast<size_t>(std::clamp(rel, 0, bytesPerLine_ - 1));
  }
  hit.index = std::min(first + offset, caretLimit());
  if (hit.index >= data_.size()) hit.lowNibble = false;
  return hit;
}

std::string HexEditBuffer::addressText(size_t line) const {
  char text[32];
  const unsigned long long address =
      static_cast<unsigned long long>(line) * static_cast<unsigned long long>(bytesPerLine_) +
      baseAddress_;
  std::snprintf(text, sizeof text, "%0*llXh", addressDigits_, address);
  return text;
}

void HexEditBuffer::lengthChanged() {
  addressDigits_ = std::max(addressDigits_, digitsForLength(data_.size()));
  clampPositions();
}

void HexEditBuffer::clampPositions() {
  const size_t limit = caretLimit();
  anchor_ = std::min(anchor_, limit);
  caret_ = std::min(caret_, limit);
}

}  // namespace vor
