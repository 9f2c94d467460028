// The emulator chip's monitor image, put together from the maker's folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "extensions/Cipher.h"
#include "tools/keil/IceImage.h"

namespace vor::keil {
namespace {

namespace fs = std::filesystem;

// Stores the bytes in the wrapped form that buildIceImage() expects of the maker's files. The
// stream is a temporary, so the file is flushed and closed when the statement ends, before a test
// reads it.
void writeWrapped(const fs::path& path, std::vector<uint8_t> plain) {
  const std::vector<uint8_t> wrapped = wrap(plain, kDataStep);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(wrapped.data()),
             static_cast<std::streamsize>(wrapped.size()));
}

class MakerFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vor-ice-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(MakerFolder, BaseAtZeroAndTheModelPartAtItsAddress) {
  // Each part has its own length and fill byte, so the checks can tell which file ended up where.
  writeWrapped(dir_ / "ice-monitor-base.bin", std::vector<uint8_t>(0x100, 0x11));
  writeWrapped(dir_ / "ice-monitor-d400.bin", std::vector<uint8_t>(0x200, 0x22));
  writeWrapped(dir_ / "ice-monitor-e000.bin", std::vector<uint8_t>(0x300, 0x33));
  struct Case {
    uint16_t magic;
    size_t at, length;
    uint8_t fill;
  };
  // The magic selects the model part: 0xF569 takes the one at 0xD400, the other two share the one
  // at 0xE000.
  for (const Case& c : {Case{0xF569, 0xD400, 0x200, 0x22}, Case{0xF449, 0xE000, 0x300, 0x33},
                        Case{0xF4C9, 0xE000, 0x300, 0x33}}) {
    const IceImage image = buildIceImage(dir_, c.magic);
    ASSERT_TRUE(image.missing.empty());
    const std::vector<uint8_t> plain = unwrap(image.wrapped, kDataStep);
    // The image ends with the model part: 0xD400 + 0x200 = 0xD600 bytes in the first case.
    ASSERT_EQ(plain.size(), c.at + c.length);
    EXPECT_EQ(plain[0], 0x11);
    EXPECT_EQ(plain[0xFF], 0x11);
    EXPECT_EQ(plain[c.at], c.fill);
    EXPECT_EQ(plain.back(), c.fill);
  }
}

TEST_F(MakerFolder, EachMissingFileIsNamed) {
  const IceImage image = buildIceImage(dir_, 0xF56A);
  EXPECT_TRUE(image.wrapped.empty());
  // Both files are reported in one go, base first, and no partial image is returned.
  ASSERT_EQ(image.missing.size(), 2u);
  EXPECT_NE(image.missing[0].en.find("\"ice-monitor-base.bin\""), std::string::npos);
  EXPECT_NE(image.missing[1].en.find("\"ice-monitor-e000-wide.bin\""), std::string::npos);
  EXPECT_NE(image.missing[1].en.find(dir_.string()), std::string::npos);
}

}  // namespace
}  // namespace vor::keil
