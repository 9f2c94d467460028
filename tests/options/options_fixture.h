#pragma once
// Models for the option tests, built from a family number and the flags that matter.
#include <cstdint>
#include <string>
#include <vector>

#include "model/ModelRecord.h"
#include "options/OptionModel.h"
#include "support/MessagePair.h"

namespace vor::test {

constexpr uint32_t k5V = model_flags::k5V;
constexpr uint32_t kFixed = model_flags::kFixedOptions;
constexpr uint32_t kWakeup = model_flags::kWakeupTimer;
constexpr uint32_t kVariant4 = 4u << model_flags::kVariantShift;

inline OptionModel model(int family, uint32_t flags = 0, uint32_t codeSize = 0x2000,
                         uint32_t flashSpan = 0x10000) {
  OptionModel m;
  m.flags = flags | (static_cast<uint32_t>(family) << model_flags::kFamilyShift);
  m.codeSize = codeSize;
  m.flashSpan = flashSpan;
  return m;
}

// A status payload: filler everywhere, then the given bytes.
inline std::vector<uint8_t> frame(std::initializer_list<std::pair<size_t, uint8_t>> bytes,
                                  size_t size = 64, uint8_t filler = 0x00) {
  std::vector<uint8_t> f(size, filler);
  for (auto [at, v] : bytes) f.at(at) = v;
  return f;
}

inline std::string joined(const std::vector<OwnedMessage>& lines, Language lang) {
  std::string out;
  for (const OwnedMessage& l : lines) out += l.in(lang);
  return out;
}

}  // namespace vor::test
