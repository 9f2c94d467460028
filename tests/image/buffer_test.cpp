// Start-address clamping, Fill-Buffer, the displays and the joined download image.
#include <gtest/gtest.h>

#include <vector>

#include "image/ImageBuffer.h"

namespace vor {
namespace {

// An 8 KB part whose 4 KB EEPROM has its own address space, and a 16 KB part whose 1 KB EEPROM
// follows the code area.
constexpr AreaLimits kSeparate{0x2000, 0x2000 - 7, 0x1000, 0x1000, 0};
// Here the EEPROM base equals the code size, so its valid starts are 0x4000..0x43FF, whereas
// kSeparate counts its EEPROM from 0.
constexpr AreaLimits kFollowing{0x4000, 0x4000, 0x400, 0x400, 0x4000};
constexpr AreaLimits kNoEeprom{0x2000, 0x1C00, 0, 0, 0};

// A start beyond its area moves to the last usable byte. For kSeparate the usable code size is
// 0x2000 - 7 = 0x1FF9, so the last start is 0x1FF8. An EEPROM start below its base moves up to the
// base, and without an EEPROM it becomes 0.
TEST(StartAddress, Clamping) {
  struct Case {
    const char* name;
    AreaLimits limits;
    uint32_t code, codeWant, eeprom, eepromWant;
  } cases[] = {
      {"inside", kSeparate, 0x0100, 0x0100, 0x0200, 0x0200},
      {"at the code limit", kSeparate, 0x1FF9, 0x1FF8, 0x1000, 0x0FFF},
      {"far beyond", kSeparate, 0xFFFF, 0x1FF8, 0xFFFF, 0x0FFF},
      {"EEPROM below its base", kFollowing, 0, 0, 0x0010, 0x4000},
      {"EEPROM at its end", kFollowing, 0x4000, 0x3FFF, 0x4400, 0x43FF},
      {"no EEPROM", kNoEeprom, 0x1C00, 0x1BFF, 0x0123, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(clampCodeStart(c.code, c.limits), c.codeWant);
    EXPECT_EQ(clampEepromStart(c.eeprom, c.limits), c.eepromWant);
  }
}

TEST(FillBuffer, RangeOrderAndClamping) {
  struct Case {
    const char* name;
    size_t before;  // length of a buffer of 0x11 bytes
    uint32_t start, end, limit;
    size_t after;
    uint32_t lo, hi;  // filled with 0xA5
  } cases[] = {
      {"in order, extends", 0, 0x10, 0x1F, 0x100, 0x20, 0x10, 0x1F},
      {"swapped fills the same range", 0, 0x1F, 0x10, 0x100, 0x20, 0x10, 0x1F},
      {"end beyond the area stops at its last byte", 0, 0xF0, 0xFFFF, 0x100, 0x100, 0xF0, 0xFF},
      {"both beyond: the last byte", 0, 0x2000, 0x3000, 0x100, 0x100, 0xFF, 0xFF},
      {"inside a longer buffer keeps its length", 0x80, 0x10, 0x11, 0x100, 0x80, 0x10, 0x11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DataBuffer buffer;
    buffer.bytes.assign(c.before, 0x11);
    FillBuffer(buffer, c.start, c.end, 0xA5, c.limit, 0xFF);
    ASSERT_EQ(buffer.length(), c.after);
    for (size_t i = 0; i < buffer.length(); ++i) {
      // Three sources of a byte: the filled range, the old content, and the padding where the
      // buffer had to grow. Filling 0x10..0x1F in an empty buffer leaves 0xFF at 0x00..0x0F.
      uint8_t want = i >= c.lo && i <= c.hi ? 0xA5 : (i < c.before ? 0x11 : 0xFF);
      ASSERT_EQ(buffer.bytes[i], want) << "at " << i;
    }
  }
  DataBuffer none;
  // A limit of 0 means there is no area, so nothing is filled and the buffer does not grow.
  FillBuffer(none, 0, 10, 0xA5, 0, 0xFF);
  EXPECT_TRUE(none.empty());
}

TEST(Displays, SizeAndChecksum) {
  EXPECT_EQ(formatSizeValue(0x1234), "1234H");
  // The size display keeps only the low 16 bits, so a full 64 KB shows as 0000H.
  EXPECT_EQ(formatSizeValue(0x10000), "0000H");
  EXPECT_EQ(formatSizeValue(0x10001), "0001H");
  EXPECT_EQ(formatChecksumValue(0xABC), "000ABCH");
  // Six digits are a minimum width, not a cut: a seventh digit is still shown.
  EXPECT_EQ(formatChecksumValue(0x1234567), "1234567H");
  std::vector<uint8_t> full(0x10000, 0xFF);
  EXPECT_EQ(formatChecksumValue(byteSum(full)), "FF0000H");
  // Every length and alignment against the plain sum.
  std::vector<uint8_t> bytes(3000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 151 + 7);
  for (size_t from : {0u, 1u, 5u}) {
    // The lengths lie on and next to multiples of 8 and at 1024, and the odd offsets start the
    // span unaligned. The longest span, 5 + 2990, stays inside the 3000 bytes.
    for (size_t n : {0u, 1u, 7u, 8u, 9u, 1023u, 1024u, 1025u, 2990u}) {
      uint32_t plain = 0;
      for (size_t i = from; i < from + n; ++i) plain += bytes[i];
      EXPECT_EQ(byteSum(std::span<const uint8_t>(bytes).subspan(from, n)), plain)
          << from << "+" << n;
    }
  }
}

TEST(DownloadImage, JoinsAndRounds) {
  std::vector<uint8_t> code(0x300, 0x11);
  std::vector<uint8_t> eeprom(0x10, 0x22);
  std::vector<uint8_t> codeOnly = joinDownloadImage(code, {}, 0x2000, 0xFF);
  // The image is rounded up to a multiple of 512: 0x300 bytes become 0x400, and the added tail
  // takes the fill byte.
  ASSERT_EQ(codeOnly.size(), 0x400u);
  EXPECT_EQ(codeOnly[0x2FF], 0x11);
  EXPECT_EQ(codeOnly[0x300], 0xFF);

  std::vector<uint8_t> joined = joinDownloadImage(code, eeprom, 0x2000, 0x00);
  // The EEPROM starts at the code size, not after the last code byte, so the gap is filled: 0x2000
  // + 0x10 rounds up to 0x2200.
  ASSERT_EQ(joined.size(), 0x2200u);
  EXPECT_EQ(joined[0x2FF], 0x11);
  EXPECT_EQ(joined[0x300], 0x00);
  EXPECT_EQ(joined[0x2000], 0x22);
  EXPECT_EQ(joined[0x200F], 0x22);
  EXPECT_EQ(joined[0x2010], 0x00);

  // A length that is already a multiple of 512 gains no extra block, and two empty inputs give no
  // image at all.
  EXPECT_EQ(joinDownloadImage(std::vector<uint8_t>(512, 1), {}, 0x2000, 0xFF).size(), 512u);
  EXPECT_TRUE(joinDownloadImage({}, {}, 0x2000, 0xFF).empty());
}

}  // namespace
}  // namespace vor
