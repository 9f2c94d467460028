#pragma once
// Bytes that look like a real image, the same for a seed on every run and machine.
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

namespace vor::test {

inline std::vector<uint8_t> randomBytes(size_t n, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> bytes(n);
  for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
  return bytes;
}

}  // namespace vor::test
