// Project files on disk: a bounded read of a regular file, the atomic save, the messages.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "project/ProjectFile.h"
#include "project/ProjectTexts.h"
#include "project/ReleaseFile.h"
#include "support/AtomicFile.h"
#include "support/Format.h"

namespace vor {

namespace t = project_texts;

namespace {

OwnedMessage withPath(const MessagePair& prefix, const std::string& path) {
  const std::string quoted = "\"" + path + "\"";
  return {std::string(prefix.en) + quoted + std::string(t::kFailedSuffix.en),
          std::string(prefix.zh) + quoted + std::string(t::kFailedSuffix.zh)};
}

ProjectReadResult unreadable(OwnedMessage reason) {
  ProjectReadResult r;
  r.error = ProjectError{ProjectErrorKind::FileUnreadable, 0, -1, std::move(reason)};
  return r;
}

// Closes the descriptor whatever way the read ends.
struct Descriptor {
  int fd;
  ~Descriptor() {
    // A failed open leaves -1 here, and there is then nothing to close.
    if (fd >= 0) ::close(fd);
  }
};

}  // namespace

OwnedMessage openProjectFailedMessage(const std::string& path) {
  return withPath(t::kOpenFailedPrefix, path);
}
OwnedMessage saveProjectFailedMessage(const std::string& path) {
  return withPath(t::kSaveFailedPrefix, path);
}

ProjectReadResult loadProjectFile(const std::string& path, const ModelTable& models,
                                  ModelKey currentModel) {
  // Non-blocking, so that a FIFO put in place of the file cannot hang the open.
  Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)};
  if (file.fd < 0) return unreadable(formatPair(t::kUnreadable, std::strerror(errno)));
  struct stat st {};
  // Asking the open descriptor, not the path, ties the type and size to the very file that is read
  // below, even if the path is replaced meanwhile.
  if (::fstat(file.fd, &st) != 0)
    return unreadable(formatPair(t::kUnreadable, std::strerror(errno)));
  if (!S_ISREG(st.st_mode)) return unreadable(formatPair(t::kNotRegular));
  // A release program: only its trailer and the project before it are read, as data.
  ReleaseLookup release = readReleasePayload(file.fd, static_cast<uint64_t>(st.st_size));
  // A damaged release stops here instead of being tried as a plain project. Unlike the unreadable
  // results, this one carries the path.
  if (release.status == ReleaseStatus::Damaged) {
    ProjectReadResult r;
    r.error = ProjectError{ProjectErrorKind::DamagedRelease, 0, -1, std::move(release.reason)};
    r.data.projectPath = path;
    return r;
  }
  if (release.status == ReleaseStatus::Found) {
    ProjectReadResult r = readProject(releaseStream(release.payload), models, currentModel);
    r.data.projectPath = path;
    return r;
  }
  // The limit is tested only after the release lookup, because a release program may be larger
  // than a plain project is allowed to be.
  if (static_cast<uint64_t>(st.st_size) > kMaxProjectFile) {
    return unreadable(formatPair(t::kTooLarge, kMaxProjectFile));
  }
  // Read up to one byte more than the limit, in case the file grew since fstat.
  std::vector<uint8_t> bytes(static_cast<size_t>(st.st_size));
  size_t done = 0;
  for (;;) {
    // A full buffer does not prove the end of the file, and a read into no space would return 0
    // and look like it. So the buffer grows first: a 100-byte file fills it, it becomes 4196
    // bytes, and the next read returns 0. An empty file takes the same path from size 0.
    if (done == bytes.size()) {
      // Growth is capped at the limit plus one byte. A file of exactly the limit leaves that extra
      // byte unfilled and passes; once it is filled, the file is too large.
      if (bytes.size() > kMaxProjectFile)
        return unreadable(formatPair(t::kTooLarge, kMaxProjectFile));
      bytes.resize(std::min(bytes.size() + 4096, kMaxProjectFile + 1));
    }
    const ssize_t n = ::read(file.fd, bytes.data() + done, bytes.size() - done);
    // A signal arrived before any data was read; nothing is lost by trying again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable(formatPair(t::kUnreadable, std::strerror(errno)));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  // Drops the unfilled tail, which would otherwise reach the parser as zero bytes. This also
  // covers a file that shrank after its size was taken.
  bytes.resize(done);
  ProjectReadResult r = readProject(bytes, models, currentModel);
  r.data.projectPath = path;
  return r;
}

std::optional<ProjectSaveError> saveProject(const std::string& path, const ProjectData& data,
                                            const ModelTable& models,
                                            const std::vector<uint8_t>* releaseBlock,
                                            FileAccess access) {
  const auto now = static_cast<uint32_t>(std::time(nullptr));
  const std::vector<uint8_t> bytes = writeProject(data, models, now, releaseBlock);
  AtomicWriteError error;
  if (atomicWriteFile(path, bytes, &error, access)) return std::nullopt;
  return ProjectSaveError{saveProjectFailedMessage(path), error.message};
}

bool isProjectPath(const std::string& path) {
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  // Folds only A to Z, so the answer does not depend on the locale.
  for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return ext == ".vor" || ext == ".exe";
}

// Cuts from the end and never pads: with a limit of 65536, a 70000-byte buffer loses its last 4464
// bytes, while one of exactly 65536 is untouched. The two buffers are handled independently, and
// one cut is enough to return true.
bool fitBuffersToLimits(ProjectData& data, const AreaLimits& limits) {
  bool cut = false;
  auto fit = [&cut](DataBuffer& b, size_t limit) {
    if (b.bytes.size() <= limit) return;
    b.bytes.resize(limit);
    cut = true;
  };
  fit(data.code, limits.codeLimit);
  fit(data.eeprom, limits.eepromLimit);
  return cut;
}

}  // namespace vor
