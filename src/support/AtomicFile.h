#pragma once
// Saving a file so that it is never seen half-written and survives a power cut once saved: the
// bytes go to a temporary name beside the file, are flushed to the disk, take over the old
// file's permissions and replace it by a rename, and the folder is flushed so the rename stays.
// A failure at any step leaves the old file as it was and no temporary behind.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vor {

struct AtomicWriteError {
  int code = 0;         // errno of the failed step
  std::string message;  // the step, the path and what the system said, in English
};

// A path that is a symbolic link keeps the link: the file it points at is replaced.
// False with the reason in error (when given) on failure.
bool atomicWriteFile(const std::string& path, std::span<const uint8_t> bytes,
                     AtomicWriteError* error = nullptr);
bool atomicWriteFile(const std::string& path, std::string_view text,
                     AtomicWriteError* error = nullptr);

}  // namespace vor
