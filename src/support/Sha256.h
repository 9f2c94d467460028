#pragma once
// SHA-256 of a byte range, as lower-case hex: the fingerprint `vorisp project show` gives each
// buffer, so that a production line can compare what a project holds with a released file.
#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace vor {

std::string sha256Hex(std::span<const uint8_t> data);

// The same digest over data that arrives in pieces (a file read a block at a time).
class Sha256 {
 public:
  void add(std::span<const uint8_t> data);
  // The digest of everything added; the object is spent afterwards.
  std::string finishHex();

 private:
  std::array<uint32_t, 8> state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                    0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::array<uint8_t, 64> pending_{};
  size_t pendingSize_ = 0;
  uint64_t total_ = 0;
};

}  // namespace vor
