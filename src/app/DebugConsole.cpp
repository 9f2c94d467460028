/*
 * Runs one typed line of the debug console against the variables handed in. runDebugCommand()
 * splits the line into words, reads the value, looks up the variable and checks its range, and
 * only then writes, so a refused line leaves the variables untouched. No state is kept between
 * calls.
 */
#include "app/DebugConsole.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

namespace vor {
namespace {

std::vector<std::string> words(std::string_view line) {
  std::vector<std::string> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Trailing blanks leave start at the line's end, and the test keeps them from adding an empty
    // word.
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
  // strtoll sets errno on overflow but does not clear it on success, so an old error would make a
  // good number fail.
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
  // Takes signed and unsigned 32-bit values alike: 0xFFFFFFFF passes as 4294967295, 0x100000000
  // does not.
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  return value;
}

std::string refusal(const DebugRange& range, int64_t value) {
  return std::string(range.name) + " : " + std::to_string(value) + " is outside " +
         std::string(range.text) + ", nothing changed\r\n";
}

}  // namespace

std::string runDebugCommand(std::string_view line, DebugVariables& vars) {
  const std::vector<std::string> w = words(line);
  if (w.empty()) return {};
  if (w.size() == 1 && sameIgnoringCase(w[0], "help")) return std::string(kDebugHelp);
  if (w.size() < 4 || !sameIgnoringCase(w[0], "set") || !sameIgnoringCase(w[2], "as")) return {};
  const std::optional<int64_t> value = number(w[3]);
  if (!value) return {};
  const std::optional<DebugVariable> which = debugVariableNamed(w[1]);
  if (!which) return {};
  const DebugRange& range = debugRange(*which);
  if (!range.allows(*value)) return refusal(range, *value);
  // The old value goes into the text before setDebugValue() overwrites it; the new one is read
  // back afterwards.
  std::string text = w[1] + " : " + std::to_string(debugValue(vars, *which)) + " -> ";
  setDebugValue(vars, *which, *value);
  return text + std::to_string(debugValue(vars, *which)) + "\r\n";
}

}  // namespace vor
