#pragma once
// The debug console's five engine variables and the values each may take. Every way a value
// comes in (the console, a project file) checks it here, against the same ranges: a pause of
// 49 days or a stop-bit code the port does not have would only stall the next download.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/MessagePair.h"

namespace vor {

struct DebugVariables {
  uint32_t ispFrequency = 0;  // Hz; non-zero forces the chip's clock
  int ispComStopBit = 0;
  uint32_t ispBaudDelay = 0;
  int isp7FSize = 1;
  uint32_t isp485Delay = 0;
};

enum class DebugVariable { Frequency, ComStopBit, BaudDelay, SyncBurst, Rs485Delay };

struct DebugRange {
  std::string_view name;  // as the console takes it: "IspBaudDelay"
  int64_t low, high;
  bool zeroToo;           // 0 ("not set") is allowed beside the range
  std::string_view text;  // "0..5000 (ms)"

  bool allows(int64_t value) const {
    return (zeroToo && value == 0) || (value >= low && value <= high);
  }
};

const DebugRange& debugRange(DebugVariable v);
// The variable of that name, written exactly so.
std::optional<DebugVariable> debugVariableNamed(std::string_view name);

int64_t debugValue(const DebugVariables& vars, DebugVariable v);
// Stores the value as it is: check it with debugRange first.
void setDebugValue(DebugVariables& vars, DebugVariable v, int64_t value);

// The line for a value that was put back to its reset value because it lies outside its range:
// "IspBaudDelay 4294967295 is outside 0..5000 (ms): 0 is used instead".
OwnedMessage debugValueReplaced(DebugVariable v, int64_t value);

}  // namespace vor
