/*
 * Turns typed fields into numbers and finishes the text the calculators generate. Unreadable input
 * is not reported: both number readers answer 0, so a caller cannot tell a typed 0 from nonsense,
 * while parseCodeLang answers nullopt. Nothing is kept between calls.
 */
#include "tools/common/CalcText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vor {

std::optional<CodeLang> parseCodeLang(std::string_view name) {
  if (name == "c51") return CodeLang::C51;
  if (name == "a51") return CodeLang::A51;
  if (name == "sdcc") return CodeLang::Sdcc;
  if (name == "sdas") return CodeLang::Sdas;
  return std::nullopt;
}

double decimalValue(std::string_view text) {
  std::size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos) return 0;
  text.remove_prefix(at);
  bool negative = false;
  // from_chars refuses a leading '+', so the sign is taken off by hand first.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double value = 0;
  // Fixed and scientific notation only: no hex floats, "inf" or "nan" from a typed field.
  const auto result =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (result.ec != std::errc() || !std::isfinite(value)) return 0;
  return negative ? -value : value;
}

int plainInteger(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return 0;
  const std::size_t last = text.find_last_not_of(" \t");
  text = text.substr(first, last - first + 1);
  int value = 0;
  const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first foreign character, so "12ms" is caught by the end pointer and an
  // overflow by ec. It does accept '-' for an int, hence the separate test.
  if (result.ec != std::errc() || result.ptr != text.data() + text.size() || text[0] == '-') {
    return 0;
  }
  return value;
}

std::string formatted(const char* format, int value) {
  char buffer[64];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
#pragma GCC diagnostic pop
  // snprintf cuts the text at 63 characters; a negative n is a formatting failure.
  return n < 0 ? std::string() : std::string(buffer);
}

std::string withLfEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a CR directly before LF is dropped; a lone CR stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

}  // namespace vor
