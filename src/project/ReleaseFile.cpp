// Release programs on disk: the trailer, finding the project in a file read as data, and
// writing a release atomically with its execute permission.
#include "project/ReleaseFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>

#include "extensions/Cipher.h"
#include "project/ProjectSettings.h"
#include "project/ReleaseTexts.h"
#include "support/Format.h"
#include "support/Sha256.h"

namespace vor {

namespace t = release_texts;

namespace {

constexpr uint8_t kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
// The three offsets build on each other: 8 + 64 puts the magic at 72, and its 8 bytes must end
// exactly at kReleaseTrailerSize.
constexpr size_t kShaOffset = 8;
constexpr size_t kShaSize = 64;
constexpr size_t kMagicOffset = kShaOffset + kShaSize;

bool startsWithElf(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::equal(kElfMagic, kElfMagic + 4, head.begin());
}

ReleaseLookup damaged(OwnedMessage reason) {
  return {ReleaseStatus::Damaged, {}, std::move(reason)};
}

// What the trailer says about the bytes before it; a checked payload when they agree.
ReleaseLookup check(std::span<const uint8_t> trailer, uint64_t before,
                    const std::function<bool(uint64_t, std::vector<uint8_t>&)>& readPayload) {
  // Goes from the last byte to the first because the length is little-endian: the bytes 2C 01
  // followed by zeros give 300.
  uint64_t length = 0;
  for (int i = 7; i >= 0; --i) length = (length << 8) | trailer[static_cast<size_t>(i)];
  if (length > before)
    return damaged(formatPair(t::kTrailerLength, static_cast<unsigned long long>(length),
                              static_cast<unsigned long long>(before)));
  const std::string sha(trailer.begin() + kShaOffset, trailer.begin() + kMagicOffset);
  ReleaseLookup found{ReleaseStatus::Found, {}, {}};
  // The length test above must come first, or this unsigned subtraction would wrap. The callback
  // gets the payload's start offset; when it returns false it must have set errno, which becomes
  // the reason shown.
  if (!readPayload(before - length, found.payload))
    return damaged(formatPair(t::kReadFailed, std::strerror(errno)));
  // The hash covers the wrapped bytes, just as releaseTrailer computes it, so the comparison needs
  // no unwrapping.
  if (sha256Hex(found.payload) != sha) return damaged(formatPair(t::kChecksum));
  return found;
}

bool hasMagic(std::span<const uint8_t> trailer) {
  // Reads at offset 72 without a size test of its own; callers make sure that a full trailer is
  // there.
  return std::equal(kReleaseMagic.begin(), kReleaseMagic.end(), trailer.begin() + kMagicOffset);
}

// Loops because pread may return fewer bytes than asked, and repeats a call that a signal
// interrupted. It leaves the descriptor's file position alone.
bool preadAll(int fd, uint8_t* out, size_t n, uint64_t at) {
  while (n > 0) {
    const ssize_t got = ::pread(fd, out, n, static_cast<off_t>(at));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // End of file sets no errno, so one is supplied for callers that print it.
      if (got == 0) errno = EIO;
      return false;
    }
    out += got;
    n -= static_cast<size_t>(got);
    at += static_cast<uint64_t>(got);
  }
  return true;
}

OwnedMessage withPath(const MessagePair& suffix, const std::string& path) {
  // Plain joining instead of a format string keeps a % in the path literal.
  const std::string quoted = "\"" + path + "\"";
  return {std::string(t::kReleasePrefix.en) + quoted + std::string(suffix.en),
          std::string(t::kReleasePrefix.zh) + quoted + std::string(suffix.zh)};
}

// Removes the temporary file unless it was renamed into place.
struct TemporaryFile {
  // Stays empty until the file has been created, so the destructor removes only a file made here.
  std::string path;
  int fd = -1;
  bool kept = false;
  ~TemporaryFile() {
    if (fd >= 0) ::close(fd);
    if (!kept && !path.empty()) ::unlink(path.c_str());
  }
};

// Reads errno, so call it straight after the failed step, before another call can change it.
std::string systemSays(const char* step, const std::string& path) {
  return std::string(step) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

std::array<uint8_t, kReleaseTrailerSize> releaseTrailer(std::span<const uint8_t> payload) {
  std::array<uint8_t, kReleaseTrailerSize> out{};
  uint64_t length = payload.size();
  for (size_t i = 0; i < 8; ++i, length >>= 8) out[i] = static_cast<uint8_t>(length);
  const std::string sha = sha256Hex(payload);
  std::copy(sha.begin(), sha.end(), out.begin() + kShaOffset);
  std::copy(kReleaseMagic.begin(), kReleaseMagic.end(), out.begin() + kMagicOffset);
  return out;
}

bool hasReleaseTrailer(const std::string& path) {
  // Only a regular file is opened: a FIFO named by mistake must not block the open.
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  std::array<uint8_t, kReleaseMagic.size()> tail{};
  const bool found =
      ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      static_cast<uint64_t>(st.st_size) >= tail.size() &&
      preadAll(fd, tail.data(), tail.size(), static_cast<uint64_t>(st.st_size) - tail.size()) &&
      tail == kReleaseMagic;
  ::close(fd);
  return found;
}

ReleaseLookup findReleasePayload(std::span<const uint8_t> file) {
  // The size test guards last(), which needs that many bytes. Without a trailer only an ELF file
  // counts as damaged; anything else is Absent, the default status.
  if (file.size() < kReleaseTrailerSize || !hasMagic(file.last(kReleaseTrailerSize))) {
    if (startsWithElf(file)) return damaged(formatPair(t::kNoTrailer));
    return {};
  }
  // The payload ends where the trailer begins: a file of 1000 bytes has 920 before the trailer,
  // and a length of 120 makes the payload start at 800.
  const uint64_t before = file.size() - kReleaseTrailerSize;
  return check(file.last(kReleaseTrailerSize), before, [&](uint64_t at, std::vector<uint8_t>& out) {
    out.assign(file.begin() + static_cast<std::ptrdiff_t>(at),
               file.begin() + static_cast<std::ptrdiff_t>(before));
    return true;
  });
}

ReleaseLookup readReleasePayload(int fd, uint64_t size) {
  uint8_t head[4] = {};
  // A failed read here only means "not known to be ELF"; it is not reported by itself.
  const bool elf = size >= 4 && preadAll(fd, head, 4, 0) && startsWithElf(head);
  std::array<uint8_t, kReleaseTrailerSize> trailer{};
  if (size < kReleaseTrailerSize ||
      !preadAll(fd, trailer.data(), trailer.size(), size - kReleaseTrailerSize) ||
      !hasMagic(trailer)) {
    if (elf) return damaged(formatPair(t::kNoTrailer));
    return {};
  }
  const uint64_t before = size - kReleaseTrailerSize;
  return check(trailer, before, [&](uint64_t at, std::vector<uint8_t>& out) {
    // Equals the length the trailer claims, since at is before minus that length. It is bounded
    // before the resize, so a wrong claim cannot cause a huge allocation.
    const uint64_t n = before - at;
    // A project never comes near this; a larger claim is a damaged trailer, not a read.
    if (n > kMaxProjectFile * 4) {
      // check turns this errno into the reason text.
      errno = EFBIG;
      return false;
    }
    out.resize(static_cast<size_t>(n));
    return preadAll(fd, out.data(), out.size(), at);
  });
}

std::vector<uint8_t> releaseStream(std::span<const uint8_t> payload) {
  return unwrap(payload, kDataStep);
}

std::vector<uint8_t> releasePayload(const ProjectData& project, const ReleaseBlock& block,
                                    const ModelTable& models, uint32_t savedAt) {
  const std::vector<uint8_t> blockBytes = encodeReleaseBlock(block);
  // A release program never runs the line's programs: it does not carry them.
  ProjectData carried = project;
  carried.commands = {};
  std::vector<uint8_t> stream = writeProject(carried, models, savedAt, &blockBytes);
  stream.resize((stream.size() + 3) / 4 * 4, 0);
  return wrap(stream, kDataStep);
}

std::optional<ReleaseFailure> writeRelease(const std::string& path,
                                           std::span<const uint8_t> program,
                                           const ProjectData& project, const ReleaseBlock& block,
                                           const ModelTable& models) {
  const OwnedMessage failed = releaseFailedMessage(path);
  // Tested before anything touches the disk. releaseProgram returns no bytes when the build has no
  // program, and that case ends here.
  if (!startsWithElf(program)) return ReleaseFailure{failed, std::string(t::kNoProgram.en)};
  const auto now = static_cast<uint32_t>(std::time(nullptr));
  const std::vector<uint8_t> payload = releasePayload(project, block, models, now);
  const auto trailer = releaseTrailer(payload);

  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  TemporaryFile tmp;
  // The temporary file shares the target's folder, because rename cannot cross file systems.
  // "out/tool" gives "out/.tool.XXXXXX"; plain "tool" gives "./.tool.XXXXXX", where the slash is
  // added since "." has none.
  std::string pattern = dir + (slash == std::string::npos ? "/." : ".") + name + ".XXXXXX";
  // Replaces the X characters inside pattern itself, so the real name is known only after this
  // call.
  tmp.fd = ::mkostemp(pattern.data(), O_CLOEXEC);
  if (tmp.fd < 0) return ReleaseFailure{failed, systemSays("create", pattern)};
  tmp.path = pattern;
  for (std::span<const uint8_t> part :
       {program, std::span<const uint8_t>(payload), std::span<const uint8_t>(trailer)}) {
    while (!part.empty()) {
      const ssize_t n = ::write(tmp.fd, part.data(), part.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return ReleaseFailure{failed, systemSays("write", tmp.path)};
      // A write may take only part of the bytes; the rest goes round again.
      part = part.subspan(static_cast<size_t>(n));
    }
  }
  // Executable as programs are; a release carrying a password or the user key for its owner.
  const mode_t umask = ::umask(0);
  ::umask(umask);
  // mkostemp creates the file for its owner only and fchmod ignores the umask, so the mask is
  // applied by hand: 022 gives 0755, 027 gives 0750.
  const mode_t mode = projectHoldsSecrets(project) ? 0700 : (0755 & ~umask);
  if (::fchmod(tmp.fd, mode) != 0) return ReleaseFailure{failed, systemSays("chmod", tmp.path)};
  // The contents must reach the disk before the rename, or a crash could leave the final name on
  // an incomplete file.
  if (::fsync(tmp.fd) != 0) return ReleaseFailure{failed, systemSays("flush", tmp.path)};
  const int fd = tmp.fd;
  // Given up before close, so that the destructor does not close the same number again, even when
  // close reports an error.
  tmp.fd = -1;
  if (::close(fd) != 0) return ReleaseFailure{failed, systemSays("close", tmp.path)};
  if (::rename(tmp.path.c_str(), path.c_str()) != 0)
    return ReleaseFailure{failed, systemSays("rename to", path)};
  // The temporary name no longer exists after the rename, so the destructor has nothing to remove.
  tmp.kept = true;
  // Flushing the folder makes the rename itself durable. Its failure is ignored, because the
  // release is already complete under its name.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    ::fsync(dirFd);
    ::close(dirFd);
  }
  return std::nullopt;
}

OwnedMessage releaseFailedMessage(const std::string& path) {
  return withPath(t::kFailedSuffix, path);
}
OwnedMessage releaseDoneMessage(const std::string& path) {
  return withPath(t::kOkSuffix, path);
}

ReleaseReading loadRelease(const std::string& path, const ModelTable& models) {
  ReleaseReading r;
  r.project = loadProjectFile(path, models);
  // A project that failed to load keeps its own error, and block stays empty.
  if (!r.project.ok()) return r;
  // This reason stands when the project has no block; the decoder replaces it when it refuses one.
  OwnedMessage why = formatPair(t::kNoBlock);
  if (r.project.fields.has(ProjectField::ReleaseBlock))
    r.block = decodeReleaseBlock(r.project.releaseBlock, &why);
  // A missing block becomes an error of the project, so callers can test the project alone before
  // they dereference block, as printCheck does.
  if (!r.block)
    r.project.error = ProjectError{ProjectErrorKind::DamagedRelease, 0, 252, std::move(why)};
  return r;
}

}  // namespace vor
