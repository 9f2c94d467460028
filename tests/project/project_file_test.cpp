// Project files on disk: save and open, files that cannot be read, the size limit, and saves
// that fail without touching the old file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProjectFixture.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using namespace vor::test;

// Saves and opens projects as real files and checks the results and the errors, along with the
// path, message and buffer limit helpers. Tests that write files work in a TempDir, a folder named
// after the process id that is removed when the object goes out of scope. Two of them alive at
// once in a process would share that folder, so a test holds just one. saveProject returns an
// error or nothing, while loadProjectFile returns the same result type as readProject.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vor_project_" + std::to_string(::getpid()));
  TempDir() {
    // An earlier process with the same id may have left files here, which would upset the test
    // that counts the folder's entries.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

std::string contents(const std::string& path) {
  // A file that cannot be opened gives an empty string and no error, so a caller that needs the
  // content has to check for that.
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(ProjectFile, SavedProjectOpensAgain) {
  TempDir dir;
  const std::string path = dir.file("board.vor");
  ASSERT_FALSE(saveProject(path, fullProject()).has_value());
  const ProjectReadResult r = loadProjectFile(path);
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  expectSameProject(r.data, fullProject());
  EXPECT_EQ(r.data.projectPath, path);
}

TEST(ProjectFile, UnreadableFilesFailWithAReason) {
  TempDir dir;
  const std::string fifo = dir.file("pipe.vor");
  // Opening a pipe for reading normally waits for a writer. There is none here, so a loader that
  // simply opened it would hang the test.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string large = dir.file("large.vor");
  {
    std::ofstream out(large, std::ios::binary);
    out.write(reinterpret_cast<const char*>(kProjectMagic.data()), kProjectMagic.size());
  }
  // One byte over the limit is the smallest size to refuse. The file starts with the magic, so it
  // is turned away for its size and not as something that is no project.
  fs::resize_file(large, kMaxProjectFile + 1);
  for (const std::string& path : {dir.file("missing.vor"), dir.path.string(), fifo, large}) {
    const ProjectReadResult r = loadProjectFile(path);
    ASSERT_FALSE(r.ok()) << path;
    EXPECT_EQ(r.error->kind, ProjectErrorKind::FileUnreadable) << path;
    EXPECT_FALSE(r.error->reason.en.empty()) << path;
    EXPECT_TRUE(r.fields.empty()) << path;
  }
}

TEST(ProjectFile, FailureMessagesNameThePath) {
  EXPECT_EQ(openProjectFailedMessage("/p/a.vor").en, "Open project file \"/p/a.vor\" failed !\r\n");
  EXPECT_EQ(openProjectFailedMessage("/p/a.vor").zh, "打开项目文件 \"/p/a.vor\" 失败 !\r\n");
  EXPECT_EQ(saveProjectFailedMessage("/p/a.vor").en, "Save project file \"/p/a.vor\" failed !\r\n");
  EXPECT_EQ(saveProjectFailedMessage("/p/a.vor").zh, "保存项目文件 \"/p/a.vor\" 失败 !\r\n");
}

TEST(ProjectFile, SaveIntoAMissingFolderFails) {
  TempDir dir;
  const std::string path = dir.file("no/such/folder/a.vor");
  const auto error = saveProject(path, fullProject());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->message.en, saveProjectFailedMessage(path).en);
  EXPECT_FALSE(error->detail.empty());
}

// A write that fails after the file was created (a full disk) is a failure, and the project
// saved before is still there, whole.
TEST(ProjectFile, FailedWriteKeepsTheOldProject) {
  TempDir dir;
  const std::string path = dir.file("keep.vor");
  ProjectData small;
  ASSERT_FALSE(saveProject(path, small).has_value());
  const std::string before = contents(path);

  // The old limit is kept so that it can be put back. Just the soft limit is lowered, which a
  // process may raise again up to its hard limit without special rights.
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  struct rlimit limit = old;
  limit.rlim_cur = 4096;
  // Writing past the limit raises SIGXFSZ, which ends the process by default. While it is ignored
  // the write fails with an error, as on a full disk.
  const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  const auto error = saveProject(path, fullProject());  // some 8 KB
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldHandler);

  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(contents(path), before);
  // The old project is the one entry allowed; a partly written temporary file left behind would
  // make it two.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), {}), 1);
}

TEST(ProjectFile, ProjectPathsAndBufferLimits) {
  for (const char* p : {"a.vor", "B.VOR", "/x/tool.Exe"}) EXPECT_TRUE(isProjectPath(p)) << p;
  // Only the last extension counts, so "a.vor.bin" is refused, and "vor" without a dot has none.
  for (const char* p : {"a.hex", "vor", "a.vor.bin", ""}) EXPECT_FALSE(isProjectPath(p)) << p;

  ProjectData p = fullProject();
  AreaLimits limits;
  limits.codeLimit = 4096;
  limits.eepromLimit = 4096;
  EXPECT_TRUE(fitBuffersToLimits(p, limits));
  // The code of fullProject is 6000 bytes and is cut to 4096, while the 2048 bytes of EEPROM fit
  // already. The return value tells whether something was cut, so the second call gives false.
  EXPECT_EQ(p.code.length(), 4096u);
  EXPECT_EQ(p.eeprom.length(), 2048u);
  EXPECT_FALSE(fitBuffersToLimits(p, limits));
}

// The fuzzer's seeds were made without this program's writer: a file of the current version
// with an unknown record, one of version 6.19 and a legacy text project (each after the
// fuzzer's mode byte).
TEST(ProjectFile, IndependentlyMadeFilesRead) {
  struct Case {
    const char* name;
    ProjectFormat format;
    uint32_t eepromCounterAddress;
  };
  for (const Case& c :
       {Case{"current.vor", ProjectFormat::Binary, 16}, Case{"v619.vor", ProjectFormat::Binary, 16},
        Case{"legacy.txt", ProjectFormat::Legacy, 15}}) {
    std::string bytes = contents(std::string(VOR_SOURCE_DIR) + "/tests/project/seeds/" + c.name);
    ASSERT_FALSE(bytes.empty()) << c.name;
    // The mode byte has to go before the legacy header is put in front, or it would stand between
    // the header and the first line.
    bytes.erase(0, 1);
    if (c.format == ProjectFormat::Legacy) bytes.insert(0, kLegacyProjectHeader);
    const ProjectReadResult r =
        readProject(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(r.ok()) << c.name << ": " << r.error->reason.en;
    EXPECT_EQ(r.format, c.format) << c.name;
    EXPECT_EQ(r.data.modelKey, kModelB) << c.name;
    EXPECT_FALSE(r.data.code.empty()) << c.name;
    EXPECT_TRUE(r.data.serialNumbers.eeprom.enabled) << c.name;
    EXPECT_EQ(r.data.serialNumbers.eeprom.address, c.eepromCounterAddress) << c.name;
  }
}

}  // namespace
}  // namespace vor
