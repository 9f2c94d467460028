#include "gui/SettingsParse.h"

#include <charconv>
#include <cstdint>

namespace vor::settings {

IntKey IndexedIntKey::at(int i, std::string& nameStore) const {
  nameStore = std::string(prefix) + std::to_string(i) + std::string(suffix);
  return {nameStore, defaultValue, min, max};
}

StringKey IndexedStringKey::at(int i, std::string& nameStore) const {
  nameStore = std::string(prefix) + std::to_string(i) + std::string(suffix);
  return {nameStore, defaultValue};
}

std::optional<int> parseStoredInt(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  if (value < INT32_MIN || value > int64_t{UINT32_MAX}) return std::nullopt;
  if (value > INT32_MAX) value -= int64_t{1} << 32;
  return static_cast<int>(value);
}

int intValueOf(const IntKey& key, std::optional<std::string_view> stored) {
  if (!stored) return key.defaultValue;
  std::optional<int> value = parseStoredInt(*stored);
  if (!value || *value < key.min || *value > key.max) return key.defaultValue;
  return *value;
}

}  // namespace vor::settings
