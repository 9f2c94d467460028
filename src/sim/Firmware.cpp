/*
 * Converts firmware versions between text and fields and supplies a default per family. Parsing
 * runs left to right and must end exactly on the letter.
 */
#include "sim/Firmware.h"

#include <cctype>

namespace vor::sim {

std::optional<FirmwareVersion> FirmwareVersion::parse(std::string_view text) {
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  FirmwareVersion v;
  size_t i = 0;
  if (text.size() < 4 || !digit(text[0]) || text[1] != '.' || !digit(text[2])) return std::nullopt;
  v.major = static_cast<uint8_t>(text[0] - '0');
  v.minor = static_cast<uint8_t>(text[2] - '0');
  i = 3;
  v.third = 0;
  if (i < text.size() && text[i] == '.') {
    ++i;
    size_t start = i;
    unsigned third = 0;
    // Stopping after three digits keeps the sum at 999 or less; a fourth digit fails the length
    // test below.
    while (i < text.size() && digit(text[i]) && i - start < 3)
      third = third * 10 + unsigned(text[i++] - '0');
    if (i == start || third > 255) return std::nullopt;
    v.third = static_cast<uint8_t>(third);
  }
  // Exactly one character must remain, which also makes the read of text[i] valid. Lower case is
  // accepted and stored as upper case.
  if (i + 1 != text.size()) return std::nullopt;
  char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
  if (letter < 'A' || letter > 'Z') return std::nullopt;
  v.letter = letter;
  return v;
}

std::string FirmwareVersion::toString() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor);
  if (third != 0) s += "." + std::to_string(third);
  s += letter;
  return s;
}

FirmwareVersion FirmwareVersion::defaultFor(unsigned family) {
  if (family >= 34) return {7, 2, 5, 'T'};
  if (family >= 32) return {7, 1, 4, 'Q'};
  return {6, 6, 4, 'C'};
}

}  // namespace vor::sim
