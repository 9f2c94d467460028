#include "extensions/Cipher.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdio>

namespace vor {

namespace {

uint8_t rotl3(uint8_t v) {
  return static_cast<uint8_t>((v << 3) | (v >> 5));
}

struct Tables {
  KeyBytes w{};
  KeyBytes inv{};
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

uint8_t u8(size_t v) {
  return static_cast<uint8_t>(v & 0xFF);
}

// A value below bound, uniformly: draws above the largest multiple of bound are thrown away.
std::optional<unsigned> uniformBelow(RandomSource random, unsigned bound) {
  const unsigned limit = 65536 - 65536 % bound;
  for (;;) {
    uint8_t b[2];
    if (!random(b, sizeof b)) return std::nullopt;
    unsigned v = static_cast<unsigned>(b[0]) << 8 | b[1];
    if (v < limit) return v % bound;
  }
}

}  // namespace

const KeyBytes& wrapTable() {
  return tables().w;
}
const KeyBytes& unwrapTable() {
  return tables().inv;
}

std::vector<uint8_t> wrap(std::span<const uint8_t> plain, uint8_t step) {
  const auto& w = tables().w;
  const auto& wi = tables().inv;
  std::vector<uint8_t> out(plain.size());
  uint8_t s = kWrapStart, t = 0;
  for (size_t i = 0; i < plain.size(); ++i) {
    out[i] = w[u8((u8(w[plain[i]] - wi[u8(s + 1u)])) ^ wi[s])];
    s = u8(t + (s ^ plain[i]));
    t = u8(t + step);
  }
  return out;
}

std::vector<uint8_t> unwrap(std::span<const uint8_t> wrapped, uint8_t step) {
  const auto& wi = tables().inv;
  std::vector<uint8_t> out(wrapped.size());
  uint8_t s = kWrapStart, t = 0;
  for (size_t i = 0; i < wrapped.size(); ++i) {
    out[i] = wi[u8((wi[wrapped[i]] ^ wi[s]) + wi[u8(s + 1u)])];
    s = u8(t + (s ^ out[i]));
    t = u8(t + step);
  }
  return out;
}

bool isPermutation(std::span<const uint8_t> bytes) {
  if (bytes.size() != kUserKeySize) return false;
  std::array<bool, 256> seen{};
  for (uint8_t b : bytes) {
    if (seen[b]) return false;
    seen[b] = true;
  }
  return true;
}

std::optional<UserKey> UserKey::fromPermutation(const KeyBytes& p) {
  if (!isPermutation(p)) return std::nullopt;
  UserKey key;
  key.p = p;
  for (unsigned i = 0; i < 256; ++i) key.q[p[i]] = static_cast<uint8_t>(i);
  std::vector<uint8_t> k = wrap(key.q, kKeyStep);
  std::copy(k.begin(), k.end(), key.k.begin());
  return key;
}

std::optional<UserKey> UserKey::fromWrapped(std::span<const uint8_t> k) {
  if (k.size() != kUserKeySize) return std::nullopt;
  std::vector<uint8_t> q = unwrap(k, kKeyStep);
  if (!isPermutation(q)) return std::nullopt;
  UserKey key;
  std::copy(q.begin(), q.end(), key.q.begin());
  std::copy(k.begin(), k.end(), key.k.begin());
  for (unsigned i = 0; i < 256; ++i) key.p[q[i]] = static_cast<uint8_t>(i);
  return key;
}

bool systemRandom(uint8_t* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    ssize_t got = ::getrandom(out + done, n - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

std::optional<UserKey> createUserKey(RandomSource random) {
  KeyBytes p{};
  for (unsigned i = 0; i < 256; ++i) p[i] = static_cast<uint8_t>(i);
  for (unsigned i = 255; i > 0; --i) {
    std::optional<unsigned> j = uniformBelow(random, i + 1);
    if (!j) return std::nullopt;
    std::swap(p[i], p[*j]);
  }
  return UserKey::fromPermutation(p);
}

std::string keyText(const KeyBytes& k) {
  std::string text;
  text.reserve(k.size() * 3 + 32);
  for (size_t i = 0; i < k.size(); ++i) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02X", k[i]);
    text += hex;
    if (i + 1 == k.size()) break;
    text += (i + 1) % 16 == 0 ? "\r\n" : " ";
  }
  return text;
}

std::vector<uint8_t> encryptCode(const UserKey& key, std::span<const uint8_t> plain) {
  const auto& p = key.p;
  const auto& q = key.q;
  std::vector<uint8_t> out(plain.size());
  uint8_t s = kWrapStart;
  for (size_t i = 0; i < plain.size(); ++i) {
    out[i] = p[u8(u8(p[plain[i]] - q[u8(s + 1u)]) ^ q[s])];
    s = u8((s ^ plain[i]) + i);
  }
  return out;
}

std::vector<uint8_t> decryptCode(const UserKey& key, std::span<const uint8_t> cipher) {
  const auto& q = key.q;
  std::vector<uint8_t> out(cipher.size());
  uint8_t s = kWrapStart;
  for (size_t i = 0; i < cipher.size(); ++i) {
    out[i] = q[u8((q[cipher[i]] ^ q[s]) + q[u8(s + 1u)])];
    s = u8((s ^ out[i]) + i);
  }
  return out;
}

}  // namespace vor
