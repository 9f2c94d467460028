/*
 * Turns loosely typed hex text into bytes and bytes back into spaced, wrapped hex text, with
 * hexValue supplying the digit values for parsing.
 */
#include "support/HexBytes.h"

namespace vor {

namespace {

bool isSeparator(char c) {
  return c == ' ' || c == ',' || c == ';' || c == '.' || c == '\t' || c == '\r' || c == '\n';
}

// Stops at the first character that is not a hex digit: "4G" gives 4, "G4" gives 0.
uint8_t groupValue(std::string_view group) {
  unsigned value = 0;
  for (char c : group) {
    int digit = hexValue(c);
    if (digit < 0) break;
    value = value * 16 + static_cast<unsigned>(digit);
  }
  return static_cast<uint8_t>(value);
}

}  // namespace

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Pairs are cut from the left of each run between separators, so "123 4" gives 12, 03, 04.
std::vector<uint8_t> parseHexText(std::string_view text) {
  std::vector<uint8_t> bytes;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && isSeparator(text[i])) ++i;
    size_t end = i;
    while (end < text.size() && !isSeparator(text[end])) ++end;
    for (size_t at = i; at < end; at += 2)
      bytes.push_back(groupValue(text.substr(at, std::min<size_t>(2, end - at))));
    i = end;
  }
  return bytes;
}

// The caller keeps column between calls, so output made in pieces wraps as one; bytesPerLine of 0
// or less turns wrapping off.
std::string formatHexBytes(std::span<const uint8_t> bytes, int& column, int bytesPerLine) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 3 + bytes.size() / 8 + 1);
  for (uint8_t b : bytes) {
    if (bytesPerLine > 0 && column >= bytesPerLine) {
      out += '\n';
      column = 0;
    }
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
    out += ' ';
    ++column;
  }
  return out;
}

}  // namespace vor
