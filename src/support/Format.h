#pragma once
// printf-style formatting of our bilingual texts (the texts carry printf conversions).
#include <cstdio>
#include <string>
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

// Formats into a buffer of limit bytes (the log's line limit); longer results are cut.
template <typename... Args>
std::string formatPrintf(std::string_view format, Args... args) {
  constexpr size_t kLimit = 1024;
  if constexpr (sizeof...(Args) == 0) {
    return std::string(format.substr(0, kLimit - 1));
  } else {
    char buffer[kLimit];
    std::string fmt(format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
    int n = std::snprintf(buffer, sizeof buffer, fmt.c_str(), args...);
#pragma GCC diagnostic pop
    return n < 0 ? std::string() : std::string(buffer);
  }
}

template <typename... Args>
OwnedMessage formatPair(const MessagePair& format, Args... args) {
  return {formatPrintf(format.en, args...), formatPrintf(format.zh, args...)};
}

}  // namespace vor
