#pragma once
// The line's own programs around each chip, as a project or the settings keep them: one that
// hands out each chip's data before its erase, one that is told each chip's outcome. Plain
// data; src/run runs them.
#include <string>

namespace vor {

constexpr int kDefaultCommandTimeoutS = 10;
constexpr int kMaxCommandTimeoutS = 3600;

struct LineCommands {
  std::string chipData;  // a command line, split into words without a shell; empty: none
  std::string onResult;
  int timeoutSeconds = kDefaultCommandTimeoutS;  // for each run of either

  bool empty() const { return chipData.empty() && onResult.empty(); }
  friend bool operator==(const LineCommands&, const LineCommands&) = default;
};

}  // namespace vor
