#include "sim/Cipher.h"

namespace vor::sim {

namespace {
uint8_t rotl3(uint8_t v) {
  return static_cast<uint8_t>((v << 3) | (v >> 5));
}

struct Tables {
  std::array<uint8_t, 256> w{};
  std::array<uint8_t, 256> inv{};
  Tables() {
    for (unsigned i = 0; i < 256; ++i) {
      w[i] = rotl3(static_cast<uint8_t>((167 * i + 89) & 0xFF));
      inv[w[i]] = static_cast<uint8_t>(i);
    }
  }
};
const Tables& tables() {
  static const Tables t;
  return t;
}
}  // namespace

const std::array<uint8_t, 256>& wrapTable() {
  return tables().w;
}
const std::array<uint8_t, 256>& unwrapTable() {
  return tables().inv;
}

std::vector<uint8_t> wrap(std::span<const uint8_t> plain, uint8_t step) {
  const auto& w = tables().w;
  const auto& wi = tables().inv;
  std::vector<uint8_t> out(plain.size());
  uint8_t s = kWrapStart, t = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    uint8_t inner = static_cast<uint8_t>(w[plain[i]] - wi[static_cast<uint8_t>(s + 1)]);
    out[i] = w[static_cast<uint8_t>(inner ^ wi[s])];
    s = static_cast<uint8_t>(t + (s ^ plain[i]));
    t = static_cast<uint8_t>(t + step);
  }
  return out;
}

std::vector<uint8_t> unwrap(std::span<const uint8_t> wrapped, uint8_t step) {
  const auto& wi = tables().inv;
  std::vector<uint8_t> out(wrapped.size());
  uint8_t s = kWrapStart, t = 0;
  for (size_t i = 0; i < wrapped.size(); ++i) {
    uint8_t inner =
        static_cast<uint8_t>((wi[wrapped[i]] ^ wi[s]) + wi[static_cast<uint8_t>(s + 1)]);
    out[i] = wi[inner];
    s = static_cast<uint8_t>(t + (s ^ out[i]));
    t = static_cast<uint8_t>(t + step);
  }
  return out;
}

std::optional<UserKey> UserKey::fromWrapped(std::span<const uint8_t> wrapped) {
  if (wrapped.size() != 256) return std::nullopt;
  std::vector<uint8_t> q = unwrap(wrapped, kKeyStep);
  UserKey key;
  std::array<bool, 256> seen{};
  for (unsigned i = 0; i < 256; ++i) {
    if (seen[q[i]]) return std::nullopt;
    seen[q[i]] = true;
    key.q[i] = q[i];
    key.p[q[i]] = static_cast<uint8_t>(i);
  }
  return key;
}

uint8_t CodeDecryptor::next(const UserKey& key, uint8_t c) {
  const auto& q = key.q;
  uint8_t x = q[static_cast<uint8_t>((q[c] ^ q[s_]) + q[static_cast<uint8_t>(s_ + 1)])];
  s_ = static_cast<uint8_t>((s_ ^ x) + i_);
  ++i_;
  return x;
}

}  // namespace vor::sim
