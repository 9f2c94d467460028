#pragma once
// The helper's two ways of writing bytes as text: typed hex ("123 a4 f" is 12 03 A4 0F) and the
// received view's "%02X " form.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

// A hexadecimal digit's value, -1 for any other character.
int hexValue(char c);

// Tokens are split at space, comma, semicolon, full stop, tab, CR and LF; each token is cut from
// the left into groups of two characters (the last may have one), each group read as hex up to
// its first non-hex character (none: 0). Empty or separator-only text gives no bytes.
std::vector<uint8_t> parseHexText(std::string_view text);

// Each byte as two upper-case hex digits and a space; a line break after every bytesPerLine
// bytes counted with column, which carries the position in the line over from the last call.
std::string formatHexBytes(std::span<const uint8_t> bytes, int& column, int bytesPerLine = 16);

}  // namespace vor
