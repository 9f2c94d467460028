// Atomic saves: the new contents whole or the old file untouched, the old file's permissions
// kept, links kept, no temporary left behind, and errors that name the step and the path.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/AtomicFile.h"

namespace vor {
namespace {

namespace fs = std::filesystem;

// Saves real files with atomicWriteFile and checks bytes, permissions, links and errors. Each test
// works in its own TempDir and counts the entries afterwards, because a temporary file left behind
// would show as one too many. The umask, the signal handler and the file-size limit belong to the
// whole process, so they are put back right after the save. The directory name depends only on the
// process id, so two TempDirs must not exist at once.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vor_atomic_" + std::to_string(::getpid()));
  TempDir() {
    // Clears what an aborted run with the same process id may have left, which would upset the
    // entry counts.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
  size_t entries() const {
    // Counts direct children only; folders and links count as one each.
    return static_cast<size_t>(std::distance(fs::directory_iterator(path), {}));
  }
};

std::string contents(const std::string& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

mode_t modeOf(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file-type bits. If stat fails, st is still zeroed and the result is 0.
  return st.st_mode & 07777;
}

TEST(AtomicFile, NewFileGetsTheBytesAndTheUsualPermissions) {
  TempDir dir;
  const std::string path = dir.file("new.bin");
  // A fixed mask makes the expected 0644 (0666 without 022) independent of the caller's
  // environment.
  const mode_t mask = ::umask(022);
  const std::vector<uint8_t> bytes{0x00, 0xFF, 0x0A, 0x0D};
  ASSERT_TRUE(atomicWriteFile(path, bytes));
  ::umask(mask);
  // The length is given because the text starts with a zero byte, where a plain C string would
  // end.
  EXPECT_EQ(contents(path), std::string("\x00\xFF\x0A\x0D", 4));
  EXPECT_EQ(modeOf(path), mode_t{0644});
  EXPECT_EQ(dir.entries(), 1u);  // no temporary beside it
  ASSERT_TRUE(atomicWriteFile(dir.file("empty.bin"), std::string_view()));
  EXPECT_EQ(fs::file_size(dir.file("empty.bin")), 0u);
}

TEST(AtomicFile, ReplacingKeepsThePermissionsAndTheLink) {
  TempDir dir;
  const std::string path = dir.file("state.json");
  ASSERT_TRUE(atomicWriteFile(path, std::string_view("old")));
  ::chmod(path.c_str(), 0600);
  ASSERT_TRUE(atomicWriteFile(path, std::string_view("new and longer")));
  EXPECT_EQ(contents(path), "new and longer");
  // 0600 differs from the 0644 of a new file under the usual mask, so it has to come from the old
  // file.
  EXPECT_EQ(modeOf(path), mode_t{0600});

  // A link stays a link; the file it points at gets the new contents.
  const std::string link = dir.file("current.json");
  fs::create_symlink(path, link);
  ASSERT_TRUE(atomicWriteFile(link, std::string_view("through the link")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(contents(path), "through the link");
  EXPECT_EQ(modeOf(path), mode_t{0600});
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(AtomicFile, FailuresNameTheStepAndLeaveNothingBehind) {
  TempDir dir;
  const std::string plain = dir.file("plain");
  ASSERT_TRUE(atomicWriteFile(plain, std::string_view("x")));
  fs::create_directories(dir.path / "folder");
  struct Case {
    std::string path;
    int code;
    const char* step;
  } cases[] = {
      {dir.file("missing/out.bin"), ENOENT, "cannot create a temporary file beside"},
      {plain + "/out.bin", ENOTDIR, "cannot create a temporary file beside"},
      {dir.file("folder"), EISDIR, "cannot replace"},
  };
  // The first two paths fail before a temporary file exists. The folder fails only at the
  // replacing step, when the temporary has been written and must be removed again.
  for (const Case& c : cases) {
    AtomicWriteError error;
    EXPECT_FALSE(atomicWriteFile(c.path, std::string_view("data"), &error)) << c.path;
    EXPECT_EQ(error.code, c.code) << c.path;
    // rfind from position 0 tests whether the message begins with the step.
    EXPECT_EQ(error.message.rfind(c.step, 0), 0u) << error.message;
    EXPECT_NE(error.message.find(c.path), std::string::npos) << error.message;
  }
  EXPECT_TRUE(fs::is_directory(dir.path / "folder"));
  EXPECT_EQ(dir.entries(), 2u);
}

TEST(AtomicFile, AWriteThatFailsHalfwayKeepsTheOldFileWhole) {
  TempDir dir;
  const std::string path = dir.file("code.bin");
  ASSERT_TRUE(atomicWriteFile(path, std::string_view("the old code")));
  // A file-size limit makes the write fail after the first kilobyte, as a full disk would.
  struct rlimit before {};
  ::getrlimit(RLIMIT_FSIZE, &before);
  struct rlimit small = before;
  // Only the soft limit is lowered; the hard one stays, so the process may raise it again
  // afterwards.
  small.rlim_cur = 1024;
  // By default SIGXFSZ ends the process. With it ignored, the write past the limit fails with
  // EFBIG instead.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  AtomicWriteError error;
  const bool saved = atomicWriteFile(path, std::vector<uint8_t>(4096, 0x55), &error);
  ::setrlimit(RLIMIT_FSIZE, &before);
  ::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(saved);
  EXPECT_EQ(error.code, EFBIG);
  EXPECT_EQ(error.message.rfind("cannot write", 0), 0u) << error.message;
  // The old contents survive because the failure came before anything replaced them.
  EXPECT_EQ(contents(path), "the old code");
  EXPECT_EQ(dir.entries(), 1u);
}

}  // namespace
}  // namespace vor
