// The board maker's files: found in the folder the user fills, checked, or named when missing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "board/MakerFiles.h"
#include "model/ModelTable.h"
#include "support/Sha256.h"

namespace vor {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder of its own, named after the test. The folder is cleared before a
// test and not after it, so leftovers of an earlier run cannot stand in for a file that should be
// missing.
struct MakerFolder : ::testing::Test {
  void SetUp() override {
    dir = fs::path(::testing::TempDir()) /
          ("maker_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  // Replaces a file of the same name. The stream is a temporary that closes at the end of the
  // statement, so the bytes are on disk before the next load.
  void put(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  fs::path dir;
};

TEST_F(MakerFolder, MissingFileIsNamedWithTheFolder) {
  MakerFileResult r = loadMakerFile(dir.string(), MakerFile::BoardLoader);
  ASSERT_FALSE(r);
  EXPECT_NE(r.problem->en.find("\"board-loader.bin\""), std::string::npos) << r.problem->en;
  EXPECT_NE(r.problem->en.find(dir.string()), std::string::npos);
}

// The steps build on each other in one folder: first the size alone decides, then a digest list is
// added and decides as well.
TEST_F(MakerFolder, SizeAndDigestAreChecked) {
  const std::vector<uint8_t> loader(1500, 0x12);
  put("board-loader.bin", loader);
  EXPECT_TRUE(loadMakerFile(dir.string(), MakerFile::BoardLoader));
  // One byte more than 2048. The message must give the size found.
  put("board-loader.bin", std::vector<uint8_t>(2049, 0x12));
  MakerFileResult big = loadMakerFile(dir.string(), MakerFile::BoardLoader);
  ASSERT_FALSE(big);
  EXPECT_NE(big.problem->en.find("2049 bytes"), std::string::npos) << big.problem->en;

  put("board-loader.bin", loader);
  // One line in the form sha256sum writes: hex digest, two spaces, file name. The good loader is
  // put back first, so the list and the file agree.
  std::ofstream(dir / "SHA256SUMS") << sha256Hex(loader) << "  board-loader.bin\n";
  EXPECT_TRUE(loadMakerFile(dir.string(), MakerFile::BoardLoader));
  // The size stays 1500, so only the digest can tell this file from the listed one.
  put("board-loader.bin", std::vector<uint8_t>(1500, 0x13));
  MakerFileResult damaged = loadMakerFile(dir.string(), MakerFile::BoardLoader);
  ASSERT_FALSE(damaged);
  EXPECT_NE(damaged.problem->en.find("SHA-256"), std::string::npos);
  // A refused file hands on no bytes, even though they could be read.
  EXPECT_TRUE(damaged.bytes.empty());
  // A list that does not name the file does not vouch for it.
  put("board-firmware.bin", std::vector<uint8_t>(100, 1));
  EXPECT_FALSE(loadMakerFile(dir.string(), MakerFile::BoardFirmware));
}

TEST(MakerFiles, DriverByGeneration) {
  const ModelTable& t = ModelTable::shipped();
  EXPECT_EQ(boardDriverFor(*t.findByName("M8-60K-E2K")), MakerFile::DriverCurrent);
  EXPECT_EQ(boardDriverFor(*t.findByName("M6a-4K-IAP-L")), MakerFile::DriverThird);
}

}  // namespace
}  // namespace vor
