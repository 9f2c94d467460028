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
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(word.c_str(), &end, 0);
  if (errno != 0 || end == word.c_str() || *end != '\0') return std::nullopt;
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  return value;
}

template <typename T>
std::string assign(const char* prompt, T& variable, int64_t value) {
  std::string text = formatPrintf(prompt, variable);
  variable = static_cast<T>(value);
  return text + std::to_string(variable) + "\r\n";
}

}  // namespace

std::string runDebugCommand(std::string_view line, DebugVariables& vars) {
  const std::vector<std::string> w = words(line);
  if (w.empty()) return {};
  if (w.size() == 1 && sameIgnoringCase(w[0], "help")) return std::string(kDebugHelp);
  if (w.size() < 4 || !sameIgnoringCase(w[0], "set") || !sameIgnoringCase(w[2], "as")) return {};
  const std::optional<int64_t> value = number(w[3]);
  if (!value) return {};
  const std::string& name = w[1];
  if (name == "IspFrequency") return assign("IspFrequency : %u -> ", vars.ispFrequency, *value);
  if (name == "IspComStopBit") {
    // Only 1, 1.5 and 2 stop bits exist (codes 0..2).
    const int64_t code = *value < 0 || *value > 2 ? 0 : *value;
    return assign("IspComStopBit : %d -> ", vars.ispComStopBit, code);
  }
  if (name == "IspBaudDelay") return assign("IspBaudDelay : %u -> ", vars.ispBaudDelay, *value);
  if (name == "Isp7FSize") return assign("Isp7FSize : %d -> ", vars.isp7FSize, *value);
  if (name == "Isp485Delay") return assign("Isp485Delay : %u -> ", vars.isp485Delay, *value);
  return {};
}

}  // namespace vor
