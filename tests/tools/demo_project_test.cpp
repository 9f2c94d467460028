// "Save Proj.": the Keil project from our templates, and the SDCC project that builds as saved.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/S51Harness.h"
#include "tools/demo/DemoProject.h"
#include "tools/demo/DemoTable.h"
#include "tools/demo/SampleArchive.h"

namespace vor::demo {
namespace {

namespace fs = std::filesystem;

// Fills only the four fields these tests vary. The rest keep their defaults, so a test that needs
// its own loadTemplate sets it on the returned value.
DemoProjectInputs inputs(fs::path path, KeilProject kind, std::string source, uint32_t value) {
  DemoProjectInputs in;
  in.projectPath = std::move(path);
  in.kind = kind;
  in.source = std::move(source);
  in.value = value;
  return in;
}

// Binary mode keeps CR LF pairs, so comparisons are byte for byte. A file that doesn't exist reads
// as an empty string, so a check that something is absent needs another check that the file has
// content.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Gives each test an empty folder of its own. The process id and the test name in its path keep
// tests that run at the same time apart.
class ProjectFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("vor-project-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an aborted run with the same process id may have left; a path that doesn't exist
    // is no error here.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST(DemoProjectTemplate, EveryPlaceholderIsReplaced) {
  // NAME appears twice to show that replacement goes on after the first match, and NAME and EXT
  // are parted by one dot to show that neighbouring dollar signs are paired correctly.
  EXPECT_EQ(fillTemplate("<$NAME$.$EXT$ $TYPE$ $NAME$>", "blink", "c", "1"), "<blink.c 1 blink>");
}

TEST_F(ProjectFolder, Uv4ProjectWithItsOptionsFileTheSourceAndTheHeader) {
  const uint32_t value = demoRows()[0].number + 1;  // C variant
  const std::string source = demoTextsFromArchive(value).english;
  DemoProjectResult r =
      saveDemoProject(inputs(dir_ / "blink.uvproj", KeilProject::Uv4, source, value));
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_EQ(readText(dir_ / "blink.c"), source);
  const std::string project = readText(dir_ / "blink.uvproj");
  EXPECT_NE(project.find("<FileName>blink.c</FileName>"), std::string::npos);
  EXPECT_NE(project.find("<FileType>1</FileType>"), std::string::npos);
  // No dollar sign left means no placeholder was missed. The two finds above prove that the file
  // was written, as an empty text would pass this check too.
  EXPECT_EQ(project.find('$'), std::string::npos);
  EXPECT_NE(readText(dir_ / "blink.uvopt").find(".\\blink.c"), std::string::npos);
  EXPECT_NE(readText(dir_ / "vor_m8.h").find("VOR_SFR(P1, 0x90);"), std::string::npos);
}

TEST_F(ProjectFolder, TheAllFilterWritesAUv2ProjectWithoutOptionsFile) {
  const uint32_t value = demoRows()[0].number;  // ASM variant
  DemoProjectResult r = saveDemoProject(
      inputs(dir_ / "run.uv2", KeilProject::Uv2, demoTextsFromArchive(value).english, value));
  // The options file this kind goes without is not reported as skipped.
  EXPECT_TRUE(r.skipped.empty());
  EXPECT_NE(readText(dir_ / "run.uv2").find("File 1,2,<.\\run.asm><run.asm>"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "run.uvopt"));
  EXPECT_TRUE(fs::exists(dir_ / "run.asm"));
}

TEST_F(ProjectFolder, AFileThatCannotBeCreatedIsSkipped) {
  // Opening a directory for writing fails whatever rights the user has, which a read-only file
  // would not ensure for root.
  fs::create_directories(dir_ / "blink.c");  // a folder where the source would go
  const uint32_t value = demoRows()[0].number + 1;
  DemoProjectResult r =
      saveDemoProject(inputs(dir_ / "blink.uvproj", KeilProject::Uv4, "x", value));
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0], dir_ / "blink.c");
  ASSERT_EQ(r.reasons.size(), 1u);
  EXPECT_NE(r.reasons[0].find("blink.c"), std::string::npos) << r.reasons[0];
  // One file that fails must not stop the others from being written.
  EXPECT_TRUE(fs::exists(dir_ / "blink.uvproj"));
}

// A template the archive lacks leaves its file out, and the result says so.
TEST_F(ProjectFolder, AMissingTemplateIsAFileNotWritten) {
  DemoProjectInputs in = inputs(dir_ / "blink.uvproj", KeilProject::Uv4, "x", 1);
  in.loadTemplate = [](std::string_view entry) {
    // Only the options entry comes back empty. Any other template is just the name placeholder, so
    // the project file must read "blink", which also proves that this loader was used.
    return entry == kTemplateUv4Options ? std::string() : std::string("$NAME$");
  };
  DemoProjectResult r = saveDemoProject(in);
  ASSERT_EQ(r.skipped.size(), 1u);
  EXPECT_EQ(r.skipped[0], dir_ / "blink.uvopt");
  EXPECT_NE(r.reasons[0].find(kTemplateUv4Options), std::string::npos) << r.reasons[0];
  EXPECT_EQ(readText(dir_ / "blink.uvproj"), "blink");
}

// Both variants of every demo build with make as saved, into the image the archive carries.
TEST_F(ProjectFolder, TheSdccProjectBuildsAsSaved) {
  if (!s51::available() || std::system("command -v make >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "SDCC or make not installed";
  }
  for (const DemoRow& row : demoRows()) {
    for (uint32_t variant = 0; variant < 2; ++variant) {
      // Every project here is called demo and an existing Makefile is kept, so two builds in one
      // folder would mix. The variant and the row's index tell apart sources that start with the
      // same two letters.
      const fs::path folder =
          dir_ / (std::string(row.source).substr(0, 2) + std::to_string(variant) +
                  std::to_string(indexOf(row.number)));
      fs::create_directories(folder);
      const DemoTexts texts = demoTextsFromArchive(row.number + variant);
      saveDemoProject(
          inputs(folder / "demo.uvproj", KeilProject::Uv4, texts.english, row.number + variant));
      // The quotes allow for spaces in the temporary path. The output goes to build.log, which the
      // failure message below prints.
      const std::string command = "cd '" + folder.string() + "' && make >build.log 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << row.source << "\n"
                                                 << readText(folder / "build.log");
      // Carriage returns are dropped on both sides, so only the records count, not the line ends.
      EXPECT_EQ(s51::withoutCr(readText(folder / "demo.ihx")), s51::withoutCr(texts.imageHex))
          << row.source << " " << variant;
    }
  }
}

TEST_F(ProjectFolder, AnExistingMakefileIsKept) {
  // The temporary stream closes at the end of this statement, so the file is complete before the
  // project is saved beside it.
  std::ofstream(dir_ / "Makefile") << "mine\n";
  const uint32_t value = demoRows()[0].number;
  saveDemoProject(inputs(dir_ / "blink.uvproj", KeilProject::Uv4, "x", value));
  EXPECT_EQ(readText(dir_ / "Makefile"), "mine\n");
  // The build rules still arrive, in a file named after the project, while the user's Makefile
  // stays untouched.
  EXPECT_NE(readText(dir_ / "blink.mk").find("blink.ihx"), std::string::npos);
}

}  // namespace
}  // namespace vor::demo
