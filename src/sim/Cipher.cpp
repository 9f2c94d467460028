/*
 * Decrypts code bytes in stream order, because each result alters the state for the next.
 */
#include "sim/Cipher.h"

namespace vor::sim {

uint8_t CodeDecryptor::next(const UserKey& key, uint8_t c) {
  const auto& q = key.q;
  uint8_t x = q[static_cast<uint8_t>((q[c] ^ q[s_]) + q[static_cast<uint8_t>(s_ + 1)])];
  s_ = static_cast<uint8_t>((s_ ^ x) + i_);
  ++i_;
  return x;
}

}  // namespace vor::sim
