#pragma once
// Reading the big-endian numbers of the host's command frames, and the family ranges the
// simulator's commands test (its own facts, apart from the model table's).
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>

namespace vor::sim {

inline uint32_t get16(std::span<const uint8_t> p, size_t at) {
  return static_cast<uint32_t>(p[at] << 8 | p[at + 1]);
}
inline uint32_t get24(std::span<const uint8_t> p, size_t at) {
  return static_cast<uint32_t>(p[at] << 16 | p[at + 1] << 8 | p[at + 2]);
}
inline uint32_t get32(std::span<const uint8_t> p, size_t at) {
  return get16(p, at) << 16 | get16(p, at + 2);
}
inline bool isFamily(unsigned f, std::initializer_list<std::pair<unsigned, unsigned>> ranges) {
  for (auto [lo, hi] : ranges) {
    if (f >= lo && f <= hi) return true;
  }
  return false;
}

}  // namespace vor::sim
