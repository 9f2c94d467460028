#pragma once
// A small file read whole (a key, a password, a secret given on the command line): only a
// regular file, opened so that a FIFO or a device named by mistake cannot hang the read.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vor {

// At most limit + 1 bytes, so that the caller sees a file longer than it takes; nothing, with
// the reason in why ("not a regular file" or the system's message), when it cannot be read.
std::optional<std::vector<uint8_t>> readSmallFile(const std::string& path, size_t limit,
                                                  std::string* why = nullptr);

}  // namespace vor
