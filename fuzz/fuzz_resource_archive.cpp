// The resource archive reader on arbitrary bytes: open, then look up entries by name with and
// without a password. Whatever comes back must be the size the reader reports.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "support/ResourceArchive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> zip(data, size);
  for (const char* password : {"", "fixture-pass"}) {
    vor::ResourceArchive archive;
    if (!archive.open(zip, password)) continue;
    for (int i = 1; i <= 8; ++i) {
      auto entry = archive.extract("res" + std::to_string(i) + ".bin");
      if (entry && entry->size() != archive.size()) __builtin_trap();
    }
    (void)archive.extract("empty.bin");
  }
  return 0;
}
