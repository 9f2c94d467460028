/*
 * Writes the new bytes to a temporary file beside the target, then sets permissions, flushes,
 * closes and renames it over the target. The first step that fails is kept as a name and an errno;
 * later steps are skipped, the temporary is unlinked and fail() fills the caller's error. After
 * the rename the folder is flushed as well. The text overload passes its characters on as bytes.
 */
#include "support/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace vor {
namespace {

// The result is false in every case, so a caller can report and return in one statement. A null
// error drops the details.
bool fail(AtomicWriteError* error, int code, std::string_view step, const std::string& path) {
  if (error) {
    error->code = code;
    error->message = std::string(step) + " \"" + path + "\": " + std::strerror(code);
  }
  return false;
}

// The file a save replaces: a link's target, so the link itself stays.
std::string targetOf(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;
  return resolved;
}

// "a" gives ".", "/a" gives "/" and "/x/a" gives "/x".
std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// write() may take only part of the bytes, so the loop goes on from done. A return of 0 sets no
// errno and could repeat for ever, so it counts as EIO.
bool writeAll(int fd, std::span<const uint8_t> bytes, int& code) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      code = n < 0 ? errno : EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool atomicWriteFile(const std::string& path, std::span<const uint8_t> bytes,
                     AtomicWriteError* error, FileAccess access) {
  const bool ownerOnly = access == FileAccess::OwnerOnly;
  static std::atomic<unsigned> counter{0};
  const std::string target = targetOf(path);
  struct stat old {};
  const bool replacing = ::stat(target.c_str(), &old) == 0;
  if (replacing && !S_ISREG(old.st_mode)) {
    return fail(error, S_ISDIR(old.st_mode) ? EISDIR : EINVAL, "cannot replace", target);
  }

  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    // The process id and the shared counter keep processes and threads apart, as in
    // "/x/a.42.0.tmp". The same folder keeps the rename within one file system.
    temp = target + "." + std::to_string(::getpid()) + "." + std::to_string(counter++) + ".tmp";
    // A new file gets the usual permissions (the umask applies); a replaced one keeps its own.
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, ownerOnly ? 0600 : 0666);
    // Only a name already taken is worth another try.
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) return fail(error, errno, "cannot create a temporary file beside", target);

  int code = 0;
  const char* step = nullptr;
  // The flush must come before the rename, or a power cut could leave the new name on missing
  // data. The masks also drop the file type bits: 0100644 & 0700 gives 0600.
  if (!writeAll(fd, bytes, code)) {
    step = "cannot write";
  } else if (replacing && ::fchmod(fd, old.st_mode & (ownerOnly ? 0700 : 07777)) != 0) {
    code = errno;
    step = "cannot keep the permissions of";
  } else if (::fsync(fd) != 0) {
    code = errno;
    step = "cannot flush";
  }
  // Closed after a failure too, but the earlier error is the one reported.
  if (::close(fd) != 0 && step == nullptr) {
    code = errno;
    step = "cannot write";
  }
  if (step == nullptr && ::rename(temp.c_str(), target.c_str()) != 0) {
    code = errno;
    step = "cannot replace";
  }
  if (step != nullptr) {
    ::unlink(temp.c_str());
    return fail(error, code, step, target);
  }

  // Without this the rename may be lost in a power cut although the data are on the disk.
  const std::string folder = folderOf(target);
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return fail(error, errno, "cannot flush the folder", folder);
  const bool flushed = ::fsync(dir) == 0 || errno == EINVAL;  // EINVAL: not supported there
  code = errno;
  ::close(dir);
  if (!flushed) return fail(error, code, "cannot flush the folder", folder);
  return true;
}

bool atomicWriteFile(const std::string& path, std::string_view text, AtomicWriteError* error,
                     FileAccess access) {
  return atomicWriteFile(
      path, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
      error, access);
}

}  // namespace vor
