/*
 * Runs one typed console line against the caller's DebugVariables. The line is split into words,
 * its shape is checked, the fourth word is read as a number, and the variable's name selects the
 * range and the prompt for assignIn(). A variable changes only when all these steps succeed. The
 * returned text is the only report: the old and new value, a refusal, or nothing.
 */
#include "app/DebugConsole.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

#include "support/Format.h"

namespace vor {
namespace {

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of the line leave start equal to i, and this test keeps them from adding
    // an empty word.
    if (i > start) out.emplace_back(line.substr(start, i - start));
  }
  return out;
}

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// strtol's base-0 reading, but the whole word must be the number and it must fit 32 bits.
std::optional<int64_t> number(const std::string& word) {
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  // Refuses a word without digits and one with anything left over: "12ab" stops at the a, and "09"
  // stops at the 9 because the leading 0 makes it octal.
  if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
  // Spans the signed and the unsigned 32-bit values together. The 64-bit result keeps -1 distinct
  // from 4294967295 for the range check that follows.
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  return value;
}

// The prompt's single conversion must match T, and the value must already fit T, because the cast
// does not check it. The prompt is formatted before the assignment to show the old value: going
// from 0 to 2 gives "IspComStopBit : 0 -> 2".
template <typename T>
std::string assign(const char* prompt, T& variable, int64_t value) {
  std::string text = formatPrintf(prompt, variable);
  variable = static_cast<T>(value);
  return text + std::to_string(variable) + "\r\n";
}

// Each variable's allowed values. A value outside them is refused: a pause of 49 days from a
// typed -1, or a stop-bit code the port does not have, would only stall the next download.
struct Range {
  int64_t low, high;
  bool zeroToo;  // 0 ("not set") is allowed beside the range
  const char* text;
};
constexpr Range kFrequencyRange{1000000, 100000000, true, "0 or 1000000..100000000 (Hz)"};
constexpr Range kStopBitRange{0, 2, false, "0..2"};
constexpr Range kDelayRange{0, 5000, false, "0..5000 (ms)"};
constexpr Range k7FSizeRange{1, 8, false, "1..8"};

std::string refusal(const std::string& name, int64_t value, const Range& range) {
  return name + " : " + std::to_string(value) + " is outside " + range.text +
         ", nothing changed\r\n";
}

template <typename T>
std::string assignIn(const char* prompt, const std::string& name, T& variable, int64_t value,
                     const Range& range) {
  // Compared in 64 bits, before any cast, so -1 cannot pass as a large unsigned number. For the
  // frequency, 0 passes through zeroToo while 999999 is refused.
  const bool inside = (range.zeroToo && value == 0) || (value >= range.low && value <= range.high);
  if (!inside) return refusal(name, value, range);
  return assign(prompt, variable, value);
}

}  // namespace

std::string runDebugCommand(std::string_view line, DebugVariables& vars) {
  const std::vector<std::string> w = words(line);
  if (w.empty()) return {};
  if (w.size() == 1 && sameIgnoringCase(w[0], "help")) return std::string(kDebugHelp);
  // Words after the fourth are ignored.
  if (w.size() < 4 || !sameIgnoringCase(w[0], "set") || !sameIgnoringCase(w[2], "as")) return {};
  const std::optional<int64_t> value = number(w[3]);
  if (!value) return {};
  const std::string& name = w[1];
  if (name == "IspFrequency")
    return assignIn("IspFrequency : %u -> ", name, vars.ispFrequency, *value, kFrequencyRange);
  if (name == "IspComStopBit")
    return assignIn("IspComStopBit : %d -> ", name, vars.ispComStopBit, *value, kStopBitRange);
  if (name == "IspBaudDelay")
    return assignIn("IspBaudDelay : %u -> ", name, vars.ispBaudDelay, *value, kDelayRange);
  if (name == "Isp7FSize")
    return assignIn("Isp7FSize : %d -> ", name, vars.isp7FSize, *value, k7FSizeRange);
  if (name == "Isp485Delay")
    return assignIn("Isp485Delay : %u -> ", name, vars.isp485Delay, *value, kDelayRange);
  return {};
}

}  // namespace vor
