/*
 * Opens a path, checks that it is a regular file and reads it into a buffer of limit + 1 bytes
 * allocated up front.
 */
#include "support/SmallFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vor {

std::optional<std::vector<uint8_t>> readSmallFile(const std::string& path, size_t limit,
                                                  std::string* why) {
  auto fail = [why](const char* reason) {
    if (why) *why = reason;
    return std::nullopt;
  };
  // O_NONBLOCK lets the open of a FIFO without a writer return at once, so that the type check can
  // refuse it.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return fail(std::strerror(errno));
  struct stat st {};
  const char* refused = nullptr;
  // Asked of the open descriptor, so the file checked is the file read.
  if (::fstat(fd, &st) != 0)
    refused = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    refused = "not a regular file";
  if (refused) {
    ::close(fd);
    return fail(refused);
  }
  std::vector<uint8_t> bytes(limit + 1);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first, since close may change errno.
      const int error = errno;
      ::close(fd);
      return fail(std::strerror(error));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(got);
  return bytes;
}

}  // namespace vor
