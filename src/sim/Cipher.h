#pragma once
// The chip's side of encrypted downloads. The wrapping table, its constants and the user key's
// forms are the ones host and boot loader share (extensions/Cipher.h); what is the chip's own is
// undoing the code cipher byte by byte as the blocks arrive.
#include <cstdint>

#include "extensions/Cipher.h"

namespace vor::sim {

using vor::kDataStep;
using vor::kKeyStep;
using vor::kWrapStart;
using vor::unwrap;
using vor::unwrapTable;
using vor::UserKey;
using vor::wrap;
using vor::wrapTable;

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
