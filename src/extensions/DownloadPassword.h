#pragma once
// The download passwords: the one the chip asks for now and the one it shall ask for from the
// next download on. Secret: never logged or printed.
#include <cstddef>
#include <string>

namespace vor {

constexpr size_t kMaxPasswordLength = 63;

struct DownloadPassword {
  std::string current;  // bytes as typed, at most 63
  std::string next;

  friend bool operator==(const DownloadPassword&, const DownloadPassword&) = default;
};

}  // namespace vor
