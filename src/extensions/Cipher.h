#pragma once
// The user key and the two ciphers of encrypted downloads: the key permutation that encrypts a
// code image, and the fixed wrapping that carries the key itself (and the tool's own firmware
// images). The wrapping table and its constants are shared with the chips' boot loaders.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "extensions/Encryption.h"

namespace vor {

constexpr uint8_t kWrapStart = 0x3C;  // s0, the chaining state every routine starts from
constexpr uint8_t kKeyStep = 0x11;
constexpr uint8_t kDataStep = 0x07;

using KeyBytes = std::array<uint8_t, kUserKeySize>;

// W[i] = rotl8((167 i + 89) mod 256, 3), and its inverse.
const KeyBytes& wrapTable();
const KeyBytes& unwrapTable();

std::vector<uint8_t> wrap(std::span<const uint8_t> plain, uint8_t step);
std::vector<uint8_t> unwrap(std::span<const uint8_t> wrapped, uint8_t step);

// P, its inverse Q, and K = Wrap(Q) as key files hold it and the chip receives it.
struct UserKey {
  KeyBytes p{};
  KeyBytes q{};
  KeyBytes k{};

  // From a permutation P; empty when p is not one.
  static std::optional<UserKey> fromPermutation(const KeyBytes& p);
  // From the wrapped form; empty when it unwraps to no permutation.
  static std::optional<UserKey> fromWrapped(std::span<const uint8_t> k);
};

// Fills a buffer from the system's cryptographic source; false when it cannot.
using RandomSource = bool (*)(uint8_t* out, size_t n);
bool systemRandom(uint8_t* out, size_t n);
// A new key: a uniformly shuffled permutation (Fisher-Yates with rejection sampling). Empty
// when the random source fails; a key is never made from a weaker source.
std::optional<UserKey> createUserKey(RandomSource random = systemRandom);

bool isPermutation(std::span<const uint8_t> bytes);

// 256 upper-case hex pairs, a blank between them and "\r\n" after every sixteenth.
std::string keyText(const KeyBytes& k);

// The code cipher the chip undoes with its stored key.
std::vector<uint8_t> encryptCode(const UserKey& key, std::span<const uint8_t> plain);
std::vector<uint8_t> decryptCode(const UserKey& key, std::span<const uint8_t> cipher);

}  // namespace vor
