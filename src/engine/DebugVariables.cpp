/*
 * Ties each debug variable's enum value to its console name, its allowed range and its field in
 * DebugVariables. The range table is indexed by the enum's numeric value, so a new variable needs
 * a row at the same position and a case in both switches. Nothing here enforces a range: the
 * caller must test with allows() before it stores.
 */
#include "engine/DebugVariables.h"

#include <array>

#include "support/Format.h"

namespace vor {

namespace {

// In the order of DebugVariable.
constexpr std::array<DebugRange, 5> kRanges{{
    {"IspFrequency", 1000000, 100000000, true, "0 or 1000000..100000000 (Hz)"},
    {"IspComStopBit", 0, 2, false, "0..2"},
    {"IspBaudDelay", 0, 5000, false, "0..5000 (ms)"},
    {"Isp7FSize", 1, 8, false, "1..8"},
    {"Isp485Delay", 0, 5000, false, "0..5000 (ms)"},
}};

constexpr MessagePair kReplaced{"%s %lld is outside %s: %lld is used instead\r\n",
                                "%s %lld 超出范围 %s: 改用 %lld\r\n"};

}  // namespace

const DebugRange& debugRange(DebugVariable v) {
  return kRanges[static_cast<size_t>(v)];
}

std::optional<DebugVariable> debugVariableNamed(std::string_view name) {
  // The row number found is the enum value itself; an unknown name gives nullopt.
  for (size_t i = 0; i < kRanges.size(); ++i)
    if (kRanges[i].name == name) return static_cast<DebugVariable>(i);
  return std::nullopt;
}

int64_t debugValue(const DebugVariables& vars, DebugVariable v) {
  switch (v) {
    case DebugVariable::Frequency:
      return vars.ispFrequency;
    case DebugVariable::ComStopBit:
      return vars.ispComStopBit;
    case DebugVariable::BaudDelay:
      return vars.ispBaudDelay;
    case DebugVariable::SyncBurst:
      return vars.isp7FSize;
    case DebugVariable::Rs485Delay:
      return vars.isp485Delay;
  }
  return 0;
}

void setDebugValue(DebugVariables& vars, DebugVariable v, int64_t value) {
  switch (v) {
    case DebugVariable::Frequency:
      // The cast would wrap an unchecked value: 4294967296 would be stored as 0.
      vars.ispFrequency = static_cast<uint32_t>(value);
      break;
    case DebugVariable::ComStopBit:
      vars.ispComStopBit = static_cast<int>(value);
      break;
    case DebugVariable::BaudDelay:
      vars.ispBaudDelay = static_cast<uint32_t>(value);
      break;
    case DebugVariable::SyncBurst:
      vars.isp7FSize = static_cast<int>(value);
      break;
    case DebugVariable::Rs485Delay:
      vars.isp485Delay = static_cast<uint32_t>(value);
      break;
  }
}

OwnedMessage debugValueReplaced(DebugVariable v, int64_t value) {
  const DebugRange& r = debugRange(v);
  const std::string name(r.name), range(r.text);
  // A default-constructed DebugVariables supplies the reset value, so the message follows the
  // header's initialisers: 1 for Isp7FSize, 0 for the other four.
  const auto reset = static_cast<long long>(debugValue(DebugVariables{}, v));
  return formatPair(kReplaced, name.c_str(), static_cast<long long>(value), range.c_str(), reset);
}

}  // namespace vor
