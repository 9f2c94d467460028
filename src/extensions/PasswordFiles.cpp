#include "extensions/PasswordFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "extensions/KeyFiles.h"

namespace vor {

std::string passwordFromBytes(std::span<const uint8_t> bytes) {
  auto head = bytes.first(std::min(bytes.size(), kMaxPasswordLength));
  auto end = std::find(head.begin(), head.end(), uint8_t{0});
  return std::string(head.begin(), end);
}

std::optional<std::string> loadPasswordFile(const std::string& path) {
  // Non-blocking: a FIFO given by mistake must not hang the window.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  std::vector<uint8_t> bytes(kMaxPasswordLength);
  size_t got = 0;
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  while (ok && got < bytes.size()) {
    ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  if (!ok) return std::nullopt;
  return passwordFromBytes(std::span<const uint8_t>(bytes).first(got));
}

bool savePasswordFile(const std::string& path, const std::string& password, std::string* why) {
  std::string_view text(password);
  text = text.substr(0, std::min(text.size(), kMaxPasswordLength));
  return saveSecretFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      why);
}

}  // namespace vor
