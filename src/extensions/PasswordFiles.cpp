#include "extensions/PasswordFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "extensions/KeyFiles.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kTooLong{"holds more than %zu characters: a password has at most %zu",
                               "超过 %zu 个字符: 口令最多 %zu 个字符"};
constexpr MessagePair kUnreadable{"cannot be read: %s", "无法读取: %s"};
constexpr MessagePair kNotRegular{"not a regular file", "不是普通文件"};
constexpr MessagePair kNotFileOrPipe{"neither a regular file nor a pipe",
                                     "既不是普通文件也不是管道"};
constexpr MessagePair kEmptyPipe{"nothing came through the pipe", "管道中没有读到任何内容"};

PasswordRead refused(const MessagePair& why) {
  return PasswordRead{std::nullopt, {std::string(why.en), std::string(why.zh)}};
}

PasswordRead unreadable(int error) {
  return PasswordRead{std::nullopt, formatPair(kUnreadable, std::strerror(error))};
}

// Up to kPasswordFileReadLimit bytes, until the end of the file or the writer of a pipe closes.
// A pipe that gives nothing at all is refused: one whose writer is not there (yet) reads so, and
// an empty current password is a wrong one. Only a file says "no password".
PasswordRead readFrom(int fd, bool pipe) {
  std::vector<uint8_t> bytes(kPasswordFileReadLimit);
  size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(errno);
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (pipe && got == 0) return refused(kEmptyPipe);
  bytes.resize(got);
  return passwordFromFileBytes(bytes);
}

}  // namespace

PasswordRead passwordFromFileBytes(std::span<const uint8_t> bytes) {
  const auto head = bytes.first(std::min(bytes.size(), kPasswordFileReadLimit));
  std::string text(head.begin(), std::find(head.begin(), head.end(), uint8_t{0}));
  if (!text.empty() && text.back() == '\n') text.pop_back();
  if (!text.empty() && text.back() == '\r') text.pop_back();
  if (text.size() > kMaxPasswordLength)
    return PasswordRead{std::nullopt, formatPair(kTooLong, kMaxPasswordLength, kMaxPasswordLength)};
  return PasswordRead{std::move(text), {}};
}

PasswordRead readPasswordFile(const std::string& path, PasswordSources sources) {
  const bool pipes = sources == PasswordSources::FilesAndPipes;
  struct stat st {};
  if (pipes && path == "-") {
    const bool pipe = ::fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode);
    return readFrom(STDIN_FILENO, pipe);
  }
  // Not blocking, so that opening a pipe nobody writes to cannot hang.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return unreadable(errno);
  PasswordRead result;
  int flags = 0;
  if (::fstat(fd, &st) != 0) {
    result = unreadable(errno);
  } else if (S_ISREG(st.st_mode)) {
    result = readFrom(fd, false);
  } else if (!pipes || !S_ISFIFO(st.st_mode)) {
    result = refused(pipes ? kNotFileOrPipe : kNotRegular);
  } else if ((flags = ::fcntl(fd, F_GETFL)) < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    result = unreadable(errno);
  } else {
    result = readFrom(fd, true);
  }
  ::close(fd);
  return result;
}

bool savePasswordFile(const std::string& path, const std::string& password, std::string* why) {
  std::string_view text(password);
  text = text.substr(0, std::min(text.size(), kMaxPasswordLength));
  return saveSecretFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      why);
}

}  // namespace vor
