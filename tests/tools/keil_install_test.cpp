// TOOLS.INI edits and the install into a Keil folder laid out as under Wine.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/demo/HeaderText.h"
#include "tools/keil/KeilInstall.h"
#include "tools/keil/MakerFolder.h"
#include "tools/keil/ToolsIni.h"

namespace vor::keil {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(std::string_view s) {
  return {s.begin(), s.end()};
}

// Parses the text, registers the database and the driver, and returns the file as it would be
// written. UV2 goes first, which decides the order in which missing sections are appended.
std::string registered(std::string_view before) {
  ToolsIni ini;
  EXPECT_TRUE(ini.parse(bytesOf(before)));
  ini.registerValue("UV2", "CDB", kDatabaseValueUv2);
  ini.registerValue("C51", "TDRV", kDriverValue);
  const auto out = ini.bytes();
  return {out.begin(), out.end()};
}

// One edit of TOOLS.INI: the text before, the exact text expected after, and a description printed
// on failure.
struct IniCase {
  const char* what;
  const char* before;
  const char* after;
};

// A registration takes the given key plus the first number that is free or empty. With TDRV0 used
// by another driver the new one becomes TDRV1, while an empty CDB0= is filled in place. Section
// names match in any case, so [c51] is not added a second time.
const IniCase kIniCases[] = {
    {"keys added after each section's last key, blank lines kept",
     "[UV2]\r\nORGANIZATION=\"x\"\r\n\r\n[C51]\r\nPATH=\"C:\\Keil\\C51\\\"\r\n"
     "TDRV0=BIN\\MON51.DLL (\"Monitor-51 Driver\")\r\n",
     "[UV2]\r\nORGANIZATION=\"x\"\r\nCDB0=UV2\\VOR.CDB (\"VOR MCU Database\")\r\n\r\n[C51]\r\n"
     "PATH=\"C:\\Keil\\C51\\\"\r\nTDRV0=BIN\\MON51.DLL (\"Monitor-51 Driver\")\r\n"
     "TDRV1=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n"},
    {"a registration already present (other case) is not repeated",
     "[UV2]\r\nCDB0=uv2\\vor.cdb (\"VOR MCU Database\")\r\n[C51]\r\n"
     "TDRV0=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n",
     "[UV2]\r\nCDB0=uv2\\vor.cdb (\"VOR MCU Database\")\r\n[C51]\r\n"
     "TDRV0=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n"},
    {"an empty key is taken, a later one already there stops",
     "[UV2]\r\nCDB0=\r\n[C51]\r\nTDRV0=A\r\nTDRV1=BIN\\VORMON51.DLL (\"VOR Monitor-51 "
     "Driver\")\r\n",
     "[UV2]\r\nCDB0=UV2\\VOR.CDB (\"VOR MCU Database\")\r\n[C51]\r\nTDRV0=A\r\n"
     "TDRV1=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n"},
    {"missing sections are added at the end; LF line ends stay LF", "[ARM]\nPATH=x\n",
     "[ARM]\nPATH=x\n[UV2]\nCDB0=UV2\\VOR.CDB (\"VOR MCU Database\")\n[C51]\n"
     "TDRV0=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\n"},
    {"a last line without a line end gets one", "[c51]\r\nTDRV0=A",
     "[c51]\r\nTDRV0=A\r\nTDRV1=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n[UV2]\r\n"
     "CDB0=UV2\\VOR.CDB (\"VOR MCU Database\")\r\n"},
};

TEST(ToolsIni, Registrations) {
  for (const IniCase& c : kIniCases) EXPECT_EQ(registered(c.before), c.after) << c.what;
}

std::vector<uint8_t> utf16le(std::u16string_view text) {
  // Starts with the byte order mark FF FE, then writes the low byte of each unit first, so "A"
  // becomes 41 00. A character beyond 16 bits is already two units in the view and gives four
  // bytes.
  std::vector<uint8_t> out{0xFF, 0xFE};
  for (char16_t u : text) {
    out.push_back(static_cast<uint8_t>(u & 0xFF));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

TEST(ToolsIni, Utf16FileStaysUtf16WithItsNonAsciiText) {
  ToolsIni ini;
  ASSERT_TRUE(ini.parse(utf16le(u"[UV2]\r\nNAME=张三 \U0001F600\r\n")));
  EXPECT_EQ(ini.encoding(), TextEncoding::Utf16Le);
  // Section and key are found in any case, and the surrogate pair comes back as one character of
  // ordinary text.
  EXPECT_EQ(ini.value("uv2", "name"), "张三 \U0001F600");
  ini.registerValue("UV2", "CDB", kDatabaseValueUv2);
  EXPECT_EQ(
      ini.bytes(),
      utf16le(u"[UV2]\r\nNAME=张三 \U0001F600\r\nCDB0=UV2\\VOR.CDB (\"VOR MCU Database\")\r\n"));
  // A byte order mark followed by half a unit must be refused.
  const std::vector<uint8_t> odd{0xFF, 0xFE, 0x41};
  EXPECT_FALSE(ini.parse(odd));
}

// Binary mode keeps CR LF as stored, so line ends can be compared. A missing file reads as an
// empty string, so comparing with non-empty text also proves that the file exists.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Creates the parent folders first, and replaces a file that is already there.
void writeText(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Gives each test an empty temporary tree with a Keil root below drive_c and a separate folder for
// the maker's files. Only the maker folder exists at the start; a test adds the Keil parts it
// needs through makeKeil() and makeMakerFiles(), then calls install().
class KeilTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests that run at the same time apart. A leftover folder
    // of the same name is removed before use.
    root_ = fs::temp_directory_path() /
            ("vor-keil-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    keil_ = root_ / "drive_c" / "Keil_v5";
    maker_ = root_ / "maker";
    fs::create_directories(maker_);
  }
  void TearDown() override { fs::remove_all(root_); }

  // Writes a TOOLS.INI with both sections but no registrations, then creates the given folders
  // relative to the Keil root. Without such folders the install stops before it copies anything.
  void makeKeil(std::initializer_list<const char*> folders) {
    writeText(keil_ / "TOOLS.INI",
              "[UV2]\r\nORGANIZATION=\"x\"\r\n\r\n[C51]\r\nPATH=\"C:\\Keil_v5\\C51\\\"\r\n");
    for (const char* folder : folders) fs::create_directories(keil_ / folder);
  }
  void makeMakerFiles() {
    writeText(maker_ / "keil-uv2-vor.cdb", "uv2 database");
    writeText(maker_ / "keil-uv3-vor.cdb", "uv3 database");
    writeText(maker_ / "VORMON51.DLL", "driver");  // any case
  }
  // The last argument supplies the header texts by index, so the installer gets them from a
  // function rather than from files in the maker folder.
  KeilInstallResult install(const fs::path& chosen) {
    return installIntoKeil({chosen, maker_, [](int i) { return demo::headerText(i); }});
  }

  fs::path root_, keil_, maker_;
};

TEST_F(KeilTree, MissingFoldersAreNamedAndNothingIsWritten) {
  EXPECT_EQ(install(keil_).code(), 0);  // no TOOLS.INI at all
  // Each step adds just what the previous call lacked, so the next check is the one that fails.
  // The maker files are absent too, yet a single problem is expected: the folder checks end the
  // install before those files are looked for.
  writeText(keil_ / "TOOLS.INI", "[UV2]\r\n");
  KeilInstallResult noC51 = install(keil_);
  ASSERT_EQ(noC51.problems.size(), 1u);
  EXPECT_NE(noC51.problems[0].en.find("no C51 folder"), std::string::npos);
  fs::create_directories(keil_ / "C51");
  KeilInstallResult noUv = install(keil_);
  ASSERT_EQ(noUv.problems.size(), 1u);
  EXPECT_NE(noUv.problems[0].en.find("no UVx folder"), std::string::npos);
  // Unchanged text and no INC folder show that the refused installs left the tree alone.
  EXPECT_EQ(readText(keil_ / "TOOLS.INI"), "[UV2]\r\n");
  EXPECT_FALSE(fs::exists(keil_ / "C51" / "INC"));
}

// Choosing the C51 folder must lead to the same root as choosing its parent. With both UV3 and UV4
// present, UV3 receives the database and is named in CDB0.
TEST_F(KeilTree, InstallsFromTheC51FolderIntoUv3OnlyAndOnceEvenTwice) {
  makeKeil({"C51/BIN", "C51/INC", "UV3", "UV4"});
  makeMakerFiles();
  // The second run finds its own files and registrations. It must succeed again, and the TOOLS.INI
  // compared below must still hold one CDB0 and one TDRV0.
  for (int run = 0; run < 2; ++run) {
    KeilInstallResult result = install(keil_ / "C51");
    ASSERT_EQ(result.code(), 1) << (result.problems.empty() ? "" : result.problems[0].en);
  }
  EXPECT_EQ(readText(keil_ / "UV3" / "vor.cdb"), "uv3 database");
  EXPECT_FALSE(fs::exists(keil_ / "UV4" / "vor.cdb"));
  EXPECT_EQ(readText(keil_ / "C51" / "BIN" / "vormon51.dll"), "driver");
  EXPECT_EQ(
      readText(keil_ / "TOOLS.INI"),
      "[UV2]\r\nORGANIZATION=\"x\"\r\nCDB0=UV3\\VOR.CDB (\"VOR MCU Database\")\r\n\r\n[C51]\r\n"
      "PATH=\"C:\\Keil_v5\\C51\\\"\r\nTDRV0=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n");
  // The headers went into the existing INC folder (Wine's case), in a VOR folder of their own.
  for (int i = 0; i < demo::kHeaderTextCount; ++i) {
    EXPECT_EQ(readText(keil_ / "C51" / "INC" / "VOR" / demo::headerFileName(i)),
              demo::headerText(i));
  }
  EXPECT_EQ(readText(keil_ / "C51" / "INC" / "VOR" / demo::kFamilyHeaderName), demo::headerText(7));
  // On a case-sensitive file system a path spelled in lower case would create a second folder
  // beside C51.
  EXPECT_FALSE(fs::exists(keil_ / "c51"));
}

// The maker folder is left empty, so each missing file gives a problem of its own, in the order
// database, driver. The headers do not depend on that folder and are installed all the same,
// although the result code is 0.
TEST_F(KeilTree, MissingMakerFilesAreNamedAndNotRegisteredWhileTheHeadersAreInstalled) {
  makeKeil({"C51", "UV2"});
  KeilInstallResult result = install(keil_);
  EXPECT_EQ(result.code(), 0);
  EXPECT_EQ(result.outcome, KeilInstallResult::Outcome::Incomplete);
  ASSERT_EQ(result.problems.size(), 2u);
  EXPECT_NE(result.problems[0].en.find("\"keil-uv2-vor.cdb\""), std::string::npos);
  EXPECT_NE(result.problems[0].en.find(maker_.string()), std::string::npos);
  EXPECT_NE(result.problems[1].en.find("\"vormon51.dll\""), std::string::npos);
  // An entry in TOOLS.INI would point Keil at a file that was not copied.
  EXPECT_EQ(readText(keil_ / "TOOLS.INI").find("CDB0"), std::string::npos);
  EXPECT_EQ(readText(keil_ / "TOOLS.INI").find("TDRV"), std::string::npos);
  // With no INC folder to reuse, the installer creates a lower-case one.
  EXPECT_TRUE(fs::exists(keil_ / "C51" / "inc" / "VOR" / demo::kFamilyHeaderName));
}

TEST_F(KeilTree, AUtf16ToolsIniIsRewrittenInUtf16) {
  makeKeil({"C51", "UV4"});
  makeMakerFiles();
  // Replaces the plain file that makeKeil() wrote, so it has to come after that call. It has no
  // C51 section, so the install must append one in UTF-16 as well.
  const auto original = utf16le(u"[UV2]\r\nNAME=张三\r\n");
  // The length is passed because the text contains zero bytes. The temporary stream closes at the
  // end of the statement, so the file is complete before the install reads it.
  std::ofstream(keil_ / "TOOLS.INI", std::ios::binary)
      .write(reinterpret_cast<const char*>(original.data()),
             static_cast<std::streamsize>(original.size()));
  ASSERT_EQ(install(keil_).code(), 1);
  const std::string after = readText(keil_ / "TOOLS.INI");
  EXPECT_EQ(std::vector<uint8_t>(after.begin(), after.end()),
            utf16le(u"[UV2]\r\nNAME=张三\r\nCDB0=UV4\\VOR.CDB (\"VOR MCU Database\")\r\n[C51]\r\n"
                    u"TDRV0=BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")\r\n"));
}

}  // namespace
}  // namespace vor::keil
