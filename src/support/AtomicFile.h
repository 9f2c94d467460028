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

// Who may read the file. OwnerOnly is for secrets (keys, passwords): a new file is made 0600
// and a replaced one loses its group and other permissions.
enum class FileAccess { Usual, OwnerOnly };

// A path that is a symbolic link keeps the link: the file it points at is replaced.
// False with the reason in error (when given) on failure.
bool atomicWriteFile(const std::string& path, std::span<const uint8_t> bytes,
                     AtomicWriteError* error = nullptr, FileAccess access = FileAccess::Usual);
bool atomicWriteFile(const std::string& path, std::string_view text,
                     AtomicWriteError* error = nullptr, FileAccess access = FileAccess::Usual);

}  // namespace vor
