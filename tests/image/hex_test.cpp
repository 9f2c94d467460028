// The HEX reader and the HEX/binary decision.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "image/HexFile.h"
#include "image/HexText.h"
#include "image/ImageBuffer.h"

namespace vor {
namespace {

using test::bytesOf;
using test::dataRecord;
using test::hexRecord;
using test::kEndRecord;
using test::linearRecord;
using test::segmentRecord;

// One row of the ParseHex table: a complete HEX text, the expected image length (leading gap
// included) and a few spot checks instead of the whole image. The two flags default to false, so a
// row names them just where it expects one to be set.
struct HexCase {
  const char* name;
  std::string text;
  size_t size;
  std::vector<std::pair<size_t, int>> probes;  // address, expected byte
  bool damaged = false;
  bool clipped = false;
};

// Builds n bytes that count up from first and wrap at 256, so a misplaced byte shows by its value.
// In counting(300) the last byte is 299 & 0xFF = 43.
std::vector<uint8_t> counting(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i);
  return v;
}

// Rows are built with the record helpers, or written out where the line itself must be odd.
// Segment 0x1000 shifted by 4 gives 0x10000, so data at address 4 lands at 0x10004 and the length
// is 0x10005. The 300-byte record counts as damaged because a count of two hex digits cannot
// exceed 255, yet its data is kept. A base of 0xFFFF0000 would need an image of almost 4 GB, so
// that data is left out and clipped is set.
std::vector<HexCase> hexCases() {
  return {
      {"data at its address, gap is fill",
       dataRecord(0x0010, bytesOf({1, 2, 3})) + kEndRecord,
       0x13,
       {{0x0F, 0xFF}, {0x10, 1}, {0x12, 3}}},
      {"ends exactly at 64 KB",
       dataRecord(0xFFF0, counting(16)) + kEndRecord,
       0x10000,
       {{0xFFF0, 0}, {0xFFFF, 15}}},
      {"linear address 0x0001 moves data to 0x10000",
       dataRecord(0, bytesOf({0xAA})) + linearRecord(0x0001) + dataRecord(0, bytesOf({7, 8})) +
           kEndRecord,
       0x10002,
       {{0, 0xAA}, {1, 0xFF}, {0xFFFF, 0xFF}, {0x10000, 7}, {0x10001, 8}}},
      {"segment address is shifted by 4",
       segmentRecord(0x1000) + dataRecord(4, bytesOf({9})) + kEndRecord,
       0x10005,
       {{0x10004, 9}}},
      {"linear address back to 0 keeps the length",
       linearRecord(1) + dataRecord(0, bytesOf({1})) + linearRecord(0) +
           dataRecord(2, bytesOf({2})) + kEndRecord,
       0x10001,
       {{2, 2}, {0x10000, 1}}},
      {"address record with a wrong count or an address is ignored",
       hexRecord(4, 0, bytesOf({0, 1, 0})) + hexRecord(4, 0x0010, bytesOf({0, 1})) +
           dataRecord(0, bytesOf({5})) + kEndRecord,
       1,
       {{0, 5}}},
      {"end record stops the reading",
       dataRecord(0, bytesOf({1})) + kEndRecord + dataRecord(1, bytesOf({2})),
       1,
       {{0, 1}}},
      {"start address record stops the reading too",
       dataRecord(0, bytesOf({1})) + hexRecord(5, 0, bytesOf({0, 0, 0, 0})) +
           dataRecord(1, bytesOf({2})),
       1,
       {{0, 1}}},
      {"bad checksum: logged, data still stored",
       hexRecord(0, 0, bytesOf({0x11, 0x22}), 1) + kEndRecord,
       2,
       {{0, 0x11}, {1, 0x22}},
       true},
      {"count field too large: the line's length decides",
       ":05000000AABBCC"
       "BA\n" +
           kEndRecord,
       3,
       {{0, 0xAA}, {2, 0xCC}},
       true},
      {"record too short for a header is skipped",
       ":0000\n" + dataRecord(1, bytesOf({3})),
       2,
       {{0, 0xFF}, {1, 3}},
       true},
      {"over-long record keeps every byte",
       hexRecord(0, 0x0100, counting(300)),
       0x100 + 300,
       {{0x100, 0}, {0x100 + 299, static_cast<int>(299 & 0xFF)}},
       true},
      {"record reaching past 64 KB extends the image",
       dataRecord(0xFFF8, counting(16)),
       0x10008,
       {{0x10007, 15}}},
      {"empty count record still sets the length", dataRecord(0x0020, {}), 0x20, {{0x1F, 0xFF}}},
      {"blank lines, CR, CRLF and comments are skipped",
       "\r\n; comment\r\n" + std::string(":01000000AB54\r") + "\r\n\n:01000100CD31\r\n",
       2,
       {{0, 0xAB}, {1, 0xCD}}},
      {"odd trailing digit is ignored", ":01000000AB54F\n", 1, {{0, 0xAB}}},
      {"far linear address is clipped, not allocated",
       linearRecord(0xFFFF) + dataRecord(0, bytesOf({1})) + linearRecord(0) +
           dataRecord(0, bytesOf({2})),
       1,
       {{0, 2}},
       false,
       true},
      {"no records", "just text\n", 0, {}},
  };
}

// Runs each row with fill 0xFF, which is why the probes inside gaps expect 0xFF.
TEST(ParseHex, Cases) {
  for (const HexCase& c : hexCases()) {
    SCOPED_TRACE(c.name);
    HexImage image = ParseHex(c.text, 0xFF);
    EXPECT_EQ(image.bytes.size(), c.size);
    EXPECT_EQ(image.damaged, c.damaged);
    EXPECT_EQ(image.clipped, c.clipped);
    for (auto [address, value] : c.probes) {
      // The bound is asserted before indexing because the next line would read past the vector if
      // the image came out too short. A failure here ends the whole test, so the later rows do not
      // run.
      ASSERT_LT(address, image.bytes.size());
      EXPECT_EQ(image.bytes[address], value) << "at " << std::hex << address;
    }
  }
}

// One byte at 0xFFFF makes the image 0x10000 bytes long. The size is shown with four hex digits,
// so a full bank reads 0000H.
TEST(ParseHex, FullBankShowsZeroSize) {
  HexImage image = ParseHex(dataRecord(0xFFFF, bytesOf({1})), 0xFF);
  EXPECT_EQ(formatSizeValue(image.bytes.size()), "0000H");
}

// Data at addresses 0 and 4 leaves 1 to 3 as the gap. Both fill values are tried, so a reader with
// a built-in 0xFF would fail on the second round.
TEST(ParseHex, GapsTakeTheFillByte) {
  std::string text = dataRecord(0, bytesOf({1})) + dataRecord(4, bytesOf({2}));
  for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
    HexImage image = ParseHex(text, fill);
    EXPECT_EQ(image.bytes, bytesOf({1, fill, fill, fill, 2}));
  }
}

// Decodes the same records in both cases. The data bytes use the letters A to F, and the linear
// record checks that a change of base survives the conversion too.
TEST(ParseHex, LowerCaseDecodesAsUpperCase) {
  std::string upper = dataRecord(0x12AB, bytesOf({0xDE, 0xAD, 0xBE, 0xEF, 0xCA, 0xFE})) +
                      linearRecord(0x0001) + dataRecord(0xFFFE, bytesOf({0xAB, 0xCD})) + kEndRecord;
  std::string lower = upper;
  // Colons, decimal digits and line ends have no lower case, so just the hex letters change. The
  // cast to unsigned char is needed because std::tolower is undefined for negative values other
  // than EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  });
  // Guards the comparison below: if the conversion changed nothing, both parses would get the same
  // text and agree trivially.
  ASSERT_NE(lower, upper);
  HexImage a = ParseHex(upper, 0xFF);
  HexImage b = ParseHex(lower, 0xFF);
  EXPECT_FALSE(b.damaged);
  EXPECT_EQ(a.bytes, b.bytes);
}

// A file read in chunks gives what the whole text gives, wherever the chunks split the lines.
TEST(HexReader, PiecesGiveTheWholeResult) {
  std::string text = "; made by hand\n\n";
  // The lengths i % 23 run from 0 to 22 and the addresses are 37 apart, so records never overlap
  // and each is followed by a gap. Empty records occur at i = 0 and i = 23.
  for (uint16_t i = 0; i < 40; ++i) {
    text += dataRecord(static_cast<uint16_t>(i * 37), counting(i % 23));
    // Halfway through, the base moves up by 64 KB, followed by a damaged record and a blank line.
    // The reader has to carry both the base and the damaged flag across later pieces.
    if (i == 20) text += linearRecord(1) + hexRecord(0, 0, bytesOf({9, 9}), 3) + "\r\n";
  }
  text += segmentRecord(0x2000) + dataRecord(0x10, counting(5));
  // The header takes 9 characters and the three data bytes take 6, so cutting at 15 drops the
  // checksum and the line end. This line can be completed only when the reader is told that the
  // input is over.
  text += dataRecord(0x0100, bytesOf({1, 2, 3})).substr(0, 15);  // last line has no end
  std::string crlf;
  for (char c : dataRecord(0x0200, bytesOf({4, 5})) + dataRecord(0x0300, bytesOf({6}))) {
    // Puts a CR before each LF, so that small pieces can split the pair between two feed calls.
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  for (const std::string& whole : {text, crlf}) {
    HexImage expected = ParseHex(whole, 0xFF);
    // Size 1 splits at every character, 7 and 11 drift through the records, and 4096 exceeds both
    // texts, so everything arrives in a single call.
    for (size_t piece : {1u, 2u, 3u, 7u, 11u, 64u, 4096u}) {
      SCOPED_TRACE(piece);
      // A reader keeps its state between feed calls, so each piece size needs a new one.
      HexReader reader(0xFF);
      for (size_t at = 0; at < whole.size(); at += piece)
        reader.feed(std::string_view(whole).substr(at, piece));
      // finish() ends the input and hands over the image. It has to come after the last feed,
      // since the first text stops in the middle of a record.
      HexImage got = reader.finish();
      EXPECT_EQ(got.bytes, expected.bytes);
      EXPECT_EQ(got.damaged, expected.damaged);
    }
  }
}

// Characters outside 0-9A-Fa-f follow the reader's rule (bit 0x40: letter, low four bits + 9;
// else the low four bits), in long records as in short ones.
TEST(ParseHex, LooseCharactersFollowTheRule) {
  // Results can exceed 15: 'A' (0x41) gives 1 + 9 = 10, but 'G' (0x47) gives 7 + 9 = 16. The value
  // is therefore not limited to four bits.
  auto nibble = [](unsigned char c) { return (c & 0x40) != 0 ? (c & 0x0F) + 9 : c & 0x0F; };
  std::string digits;
  // The table has 32 characters and 7 shares no factor with 32, so the steps visit every character
  // once in each run of 32 digits.
  for (int i = 0; i < 2 * 70; ++i) digits += "0123456789ABCDEFabcdefGgZz ~!*@`"[(i * 7) % 32];
  // The counts lie on both sides of 16 and go past 32 and 64, so a decoder that works in blocks
  // would also have to handle the remainders.
  for (size_t n : {1u, 15u, 16u, 17u, 33u, 70u}) {
    SCOPED_TRACE(n);
    std::string chars = digits.substr(0, 2 * n);
    std::vector<uint8_t> data;
    for (size_t i = 0; i < n; ++i) {
      // The halves are added, not combined with OR, and the sum is cut to eight bits. For "GG"
      // that is (16 << 4) + 16 = 272, stored as 0x10, whereas OR-ing the same values gives the
      // same here but differs for pairs such as "0G" followed by carries.
      data.push_back(static_cast<uint8_t>((nibble(chars[2 * i]) << 4) + nibble(chars[2 * i + 1])));
    }
    // A record header for address 0 whose count and checksum make the record valid.
    std::string line = hexRecord(0, 0, data);
    // Position 9 is just after the colon, count, address and type (1 + 2 + 4 + 2 characters).
    // Replacing the digits leaves the checksum valid, because the new characters decode to the
    // same bytes.
    line.replace(9, 2 * n, chars);
    HexImage image = ParseHex(line, 0xFF);
    EXPECT_FALSE(image.damaged);
    EXPECT_EQ(image.bytes, data);
  }
}

std::vector<uint8_t> asBytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// The rows pin down the content rule. Each of the first three lines must begin with a colon, and
// lines that do not exist are not held against the text, so two records or a lone colon line are
// enough. The first line may have 1022 characters (a colon and 1021 digits), while 1101 characters
// are too many.
TEST(HexDecision, ByContent) {
  struct Case {
    const char* name;
    std::string head;
    bool hex;
  } cases[] = {
      {"three records", ":00\n:01\n:02\n", true},
      {"two records and the end", ":00\n:01\n", true},
      {"CRLF lines", ":00\r\n:01\r\n:02\r\n", true},
      {"third line without colon", ":00\n:01\nxx\n", false},
      {"blank first line", "\n:00\n:01\n", false},
      {"binary starting with a colon", ":\x02\x00\x06", true},
      {"binary", "\x02\x00\x06\x75\x81", false},
      {"empty", "", false},
      {"first line longer than a text line", ":" + std::string(1100, '0') + "\n:00\n", false},
      {"line of exactly 1022 characters and its end", ":" + std::string(1021, '0') + "\n:0\n:0\n",
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(looksLikeHexText(asBytes(c.head)), c.hex);
  }
}

// First the name test alone, which ignores case and needs the dot, then IsHexFile, which looks at
// both name and content.
TEST(HexDecision, ByNameOrFile) {
  EXPECT_TRUE(isHexName("/x/prog.hex"));
  EXPECT_TRUE(isHexName("PROG.HEX"));
  EXPECT_TRUE(isHexName("a.Hex"));
  EXPECT_FALSE(isHexName("prog.ihx"));
  EXPECT_FALSE(isHexName("hex"));

  std::string dir = ::testing::TempDir();
  std::string binaryNamedHex = dir + "/vor_hexname.HEX";
  std::string hexNamedBin = dir + "/vor_hexcontent.bin";
  // The stream is a temporary that closes at the end of the statement, so the content is on disk
  // before IsHexFile opens the file. The same holds for the next line.
  std::ofstream(binaryNamedHex) << "\x02\x00\x06";
  std::ofstream(hexNamedBin) << ":00000001FF\n";
  // The name is enough here although the content is no HEX text. In the next check the content
  // decides, because .bin says nothing, and a file that does not exist counts as not HEX.
  EXPECT_TRUE(IsHexFile(binaryNamedHex));
  EXPECT_TRUE(IsHexFile(hexNamedBin));
  EXPECT_FALSE(IsHexFile(dir + "/vor_does_not_exist.bin"));
}

}  // namespace
}  // namespace vor

TEST(HexDamage, FirstDamagedRecordIsNamedByItsLine) {
  struct Case {
    const char* text;
    // Counted from 1; 0 means that no record is damaged.
    size_t line;
  };
  const Case cases[] = {
      {":0100000002FD\r\n:0100010002FD\r\n:00000001FF\r\n", 2},  // CR LF line ends
      {":0100000002FD\n:0100000002FD\n:0100020003FF\n", 3},      // LF only
      {":01000000FF01\n:0100000002FD\n", 1},
      {":0100000002FD\n:00000001FF\n", 0},  // nothing damaged
  };
  for (const auto& c : cases) {
    vor::HexImage image = vor::ParseHex(c.text, 0xFF);
    // The flag and the line number have to agree: a damaged image names a line, an undamaged one
    // reports 0.
    EXPECT_EQ(image.damaged, c.line != 0) << c.text;
    EXPECT_EQ(image.firstDamagedLine, c.line) << c.text;
  }
}
