#pragma once
// The chip's side of encrypted downloads: unwrapping the key the host sends and decrypting code
// programmed with the encrypted-code command. The wrapping table and its constants are shared
// with the host tool; they are rebuilt here from their definition, not taken from the host's code.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vor::sim {

constexpr uint8_t kWrapStart = 0x3C;  // s0
constexpr uint8_t kKeyStep = 0x11;
constexpr uint8_t kDataStep = 0x07;

// W[i] = rotl8((167 i + 89) mod 256, 3) and its inverse.
const std::array<uint8_t, 256>& wrapTable();
const std::array<uint8_t, 256>& unwrapTable();

std::vector<uint8_t> wrap(std::span<const uint8_t> plain, uint8_t step);
std::vector<uint8_t> unwrap(std::span<const uint8_t> wrapped, uint8_t step);

// A user key as the chip keeps it: the permutation P and its inverse Q.
struct UserKey {
  std::array<uint8_t, 256> p{};
  std::array<uint8_t, 256> q{};
  // From the 256 wrapped bytes the host sends (K = Wrap(Q)); empty when they unwrap to no
  // permutation.
  static std::optional<UserKey> fromWrapped(std::span<const uint8_t> wrapped);
};

// Decrypts a stream of code bytes in order, chaining across program blocks.
class CodeDecryptor {
 public:
  void restart() {
    s_ = kWrapStart;
    i_ = 0;
  }
  uint8_t next(const UserKey& key, uint8_t c);

 private:
  uint8_t s_ = kWrapStart;
  uint32_t i_ = 0;
};

}  // namespace vor::sim
