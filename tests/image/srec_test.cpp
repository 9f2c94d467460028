// Images of HEX files produced by a real 8051 compiler, against srecord's conversion.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/HexFile.h"
#include "image/ImageLoader.h"

namespace vor {
namespace {

const char* const kFixtures[] = {"blink.ihx", "uart_echo.ihx", "table_top.ihx"};

std::string fixture(const std::string& name) {
  return std::string(VOR_TEST_DATA_DIR) + "/image/" + name;
}

// An unreadable file gives an empty vector, which the caller has to tell apart from a real result.
std::vector<uint8_t> readBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The shell returns a non-zero status when the command is missing, and the redirection keeps its
// output out of the test log.
bool haveSrecCat() {
  return std::system("srec_cat -version >/dev/null 2>&1") == 0;
}

// srec_cat's binary image from address 0 to the file's end, gaps set to fill.
std::vector<uint8_t> srecImage(const std::string& hexPath, unsigned fill) {
  std::string out = ::testing::TempDir() + "/vor_srec_image.bin";
  // This text is used twice: as the input, and after -maximum-address, where it makes the fill end
  // at the file's own highest address. The single quotes keep a path with spaces together.
  std::string in = "'" + hexPath + "' -intel";
  std::string command = "srec_cat -disable-sequence-warnings " + in + " -fill " +
                        std::to_string(fill) + " 0 -maximum-address " + in + " -o '" + out +
                        "' -binary 2>/dev/null";
  // On failure nothing is read, so an image left by an earlier call is not taken for the new one.
  if (std::system(command.c_str()) != 0) return {};
  return readBytes(out);
}

TEST(CompilerOutput, MatchesSrecord) {
  if (!haveSrecCat()) GTEST_SKIP() << "srec_cat is not installed";
  for (const char* name : kFixtures) {
    SCOPED_TRACE(name);
    std::string path = fixture(name);
    for (unsigned fill : {0xFFu, 0x00u}) {
      std::vector<uint8_t> expected = srecImage(path, fill);
      // An empty result means that the tool failed, so the test stops here instead of reporting a
      // mismatch.
      ASSERT_FALSE(expected.empty());
      FileImage file = readImageFile(path, static_cast<uint8_t>(fill));
      ASSERT_TRUE(file.ok) << file.error;
      EXPECT_TRUE(file.hex);
      EXPECT_FALSE(file.damaged);
      EXPECT_EQ(file.bytes, expected);
    }
  }
}

// The fixture reaches 0xFFFF, so it fills a 64 KB area exactly. An exact fit must give no excess
// message, and the four-digit size wraps to 0000H.
TEST(CompilerOutput, TopOfCodeSpaceIsAFullBank) {
  FileImage file = readImageFile(fixture("table_top.ihx"), 0xFF);
  ASSERT_TRUE(file.ok);
  EXPECT_EQ(file.bytes.size(), 0x10000u);
  ImageBuffers buffers;
  const AreaLimits k64K{0x10000, 0x10000, 0, 0, 0};
  LoadResult result =
      LoadCodeFile(buffers, fixture("table_top.ihx"), k64K, BufferSettings{}, false);
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(formatSizeValue(buffers.code.length()), "0000H");
}

}  // namespace
}  // namespace vor
