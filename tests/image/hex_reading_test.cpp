// The ways a HEX text is read (in pieces, only summed, from a file, summarized from a file)
// against ParseHex of the whole text, on texts that are awkward for each of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "image/HexFile.h"
#include "image/HexText.h"
#include "image/ImageBuffer.h"
#include "image/ImageLoader.h"

namespace vor {
namespace {

using test::bytesOf;
using test::dataRecord;
using test::hexRecord;
using test::kEndRecord;
using test::linearRecord;
using test::segmentRecord;

// Byte i is first + 7 * i, cut to eight bits: counting(4, 9) is 9, 16, 23, 30. Because 7 is odd,
// 256 bytes in a row all differ, so a byte put at the wrong place shows up.
std::vector<uint8_t> counting(size_t n, unsigned first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + i * 7);
  return v;
}

// The replacement may itself contain '\n', as "\n\r\n; x\n" does: it goes into a separate string
// and is not scanned again.
std::string withLineEnds(const std::string& text, const std::string& end) {
  std::string out;
  for (char c : text) {
    if (c == '\n') {
      out += end;
    } else {
      out += c;
    }
  }
  return out;
}

// Records of varied length in address order, enough to span several reads of the file reader.
std::string ascending(size_t records) {
  // The lengths run through 1..40 in mixed order. With the 6000 records used below, the data come
  // to 126600 bytes with gaps, enough to pass one 64 KB boundary.
  std::string text;
  size_t address = 0;
  uint16_t upper = 0;
  for (size_t i = 0; i < records; ++i) {
    const size_t n = 1 + (i * 13) % 40;
    // A record holds a 16-bit address, so one that would cross the boundary starts the next 64 KB
    // block at 0 instead. This also catches an address that a gap has already pushed to 0x10000 or
    // beyond, which keeps the cast below from losing bits.
    if (address + n > 0x10000) {
      text += linearRecord(++upper);
      address = 0;
    }
    text += dataRecord(static_cast<uint16_t>(address), counting(n, static_cast<unsigned>(i)));
    address += n + (i % 5 == 0 ? 3 : 0);  // some gaps
  }
  return text + kEndRecord;
}

// One HEX text and whether a summing reader can answer for it. The flag is false for a record that
// steps back at all, even into free space: four bytes at 0x0020 followed by one at 0x0000 overlap
// nothing and still count as not summable.
struct ReadCase {
  const char* name;
  std::string text;
  // No record goes back over bytes an earlier one placed, so the sum needs no image.
  bool summable;
};

std::vector<ReadCase> readCases() {
  // Bytes 0x0020..0x002F are left out, so the image is 0x35 bytes long and 16 of them are fill.
  const std::string ordered = dataRecord(0x0000, counting(16, 1)) +
                              dataRecord(0x0010, counting(16, 2)) +
                              dataRecord(0x0030, counting(5, 3)) + kEndRecord;
  // Cutting 13 characters off the ordered text removes the end record with its line end, 12
  // characters, and the line end before it. In the 16 MB case, the 16 bytes at 0xFFFFF8 straddle
  // the limit, eight on either side.
  return {
      {"records in address order, with gaps", ordered, true},
      {"CR LF line ends", withLineEnds(ordered, "\r\n"), true},
      {"CR line ends", withLineEnds(ordered, "\r"), true},
      {"blank lines and comments between records",
       "; made by hand\n\n" + withLineEnds(ordered, "\n\r\n; x\n"), true},
      {"many records over several reads", ascending(6000), true},
      {"records out of order, none overlapping",
       dataRecord(0x0100, counting(8, 1)) + dataRecord(0x0000, counting(8, 2)) +
           dataRecord(0x0080, counting(8, 3)) + kEndRecord,
       false},
      {"overlapping records: the later one wins",
       dataRecord(0x0000, counting(32, 1)) + dataRecord(0x0010, counting(4, 9)) + kEndRecord,
       false},
      {"a record back into a gap", dataRecord(0x0020, counting(4, 1)) + dataRecord(0x0000, {7}),
       false},
      {"damaged records: checksum, count, too short, odd digit",
       hexRecord(0, 0, bytesOf({1, 2}), 1) + ":05000200AABBCCBA\n" + ":0000\n" +
           ":01000500AB4F7\n" + dataRecord(0x0006, {9}) + kEndRecord,
       true},
      {"segment and linear address records",
       dataRecord(0xFFF8, counting(16, 1)) + segmentRecord(0x1000) + dataRecord(0x0100, {1}) +
           linearRecord(0x0003) + dataRecord(0x0000, {2}) + hexRecord(4, 0, bytesOf({0, 1, 2})) +
           dataRecord(0x0010, {3}) + kEndRecord,
       true},
      {"data at and above 16 MB is dropped",
       dataRecord(0x0000, {1}) + linearRecord(0x00FF) + dataRecord(0xFFF8, counting(16, 1)) +
           linearRecord(0x0100) + dataRecord(0x0000, {5}) + kEndRecord,
       true},
      {"empty text", "", true},
      {"no end record, no line end after the last", ordered.substr(0, ordered.size() - 13), true},
      {"the end record stops the reading",
       dataRecord(0, {1}) + kEndRecord + dataRecord(0x0000, counting(8, 5)) + ":zz\n", true},
      {"a line longer than a read of the file",
       dataRecord(0x0000, {1}) + hexRecord(0, 0x0001, counting(40000, 3)) + kEndRecord, true},
      {"empty records stretch the image", dataRecord(0x0040, {}) + dataRecord(0x0044, {1}), true},
      {"loose characters", ":10000000ghijklmnopqrstuvwxyzGHIJKLMNOPQRSTU~\n" + kEndRecord, true},
  };
}

// Compares the results field by field; the sum is optional and is therefore checked against the
// image's own bytes, not against the other result.
void expectSame(const HexImage& got, const HexImage& want) {
  EXPECT_EQ(got.bytes, want.bytes);
  EXPECT_EQ(got.damaged, want.damaged);
  EXPECT_EQ(got.firstDamagedLine, want.firstDamagedLine);
  EXPECT_EQ(got.clipped, want.clipped);
  // The sum the reading knew, where it knew one, is the image's.
  if (got.sum) {
    EXPECT_EQ(*got.sum, byteSum(got.bytes));
  }
}

TEST(HexReading, PiecesAndSumsGiveWhatTheWholeTextGives) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    // Gaps take the fill value and so count in the sum: with 0x00 a forgotten gap would go
    // unnoticed, with 0xFF it changes the result.
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
      const HexImage want = ParseHex(c.text, fill);
      // Comparing the image with itself leaves one real check, that the sum ParseHex may have
      // noted matches its bytes.
      expectSame(want, want);
      // Piece lengths that split lines at every place, and at the file reader's reads.
      for (size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{5}, size_t{64}, size_t{4093},
                           size_t{64 * 1024}}) {
        SCOPED_TRACE(piece);
        HexReader reader(fill);
        HexReader summer = HexReader::summing(fill);
        // For the empty text the loop does not run, so both readers must finish properly without
        // having been fed.
        for (size_t at = 0; at < c.text.size(); at += piece) {
          // substr shortens the last piece to what is left of the text.
          const std::string_view part = std::string_view(c.text).substr(at, piece);
          reader.feed(part);
          // The second argument is true for the last piece alone, the one that reaches the end of
          // the text.
          summer.feed(part, at + piece >= c.text.size());
        }
        expectSame(reader.finish(), want);
        std::optional<HexSum> sum = summer.finishSum();
        // Checked in both directions: a sum where a record stepped back is as much a failure as a
        // missing sum for an ordered text.
        ASSERT_EQ(sum.has_value(), c.summable);
        if (!sum) continue;
        EXPECT_EQ(sum->length, want.bytes.size());
        EXPECT_EQ(sum->sum, byteSum(want.bytes));
        EXPECT_EQ(sum->damaged, want.damaged);
        EXPECT_EQ(sum->firstDamagedLine, want.firstDamagedLine);
        EXPECT_EQ(sum->clipped, want.clipped);
      }
    }
  }
}

class HexReadingFiles : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& content) {
    // The process id keeps test processes that run at the same time from sharing a file.
    std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    // The temporary stream closes at the end of this statement, so the content is on file before
    // the path is returned. Binary mode keeps the CR and LF line ends as given.
    std::ofstream(path, std::ios::binary) << content;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    // A name written repeatedly is listed repeatedly; removing it again just fails, and the result
    // is ignored.
    for (const std::string& p : paths_) std::remove(p.c_str());
  }
  std::vector<std::string> paths_;
};

TEST_F(HexReadingFiles, FilesGiveWhatTheWholeTextGives) {
  for (const ReadCase& c : readCases()) {
    SCOPED_TRACE(c.name);
    const std::string path = write("reading.hex", c.text);
    const HexImage want = ParseHex(c.text, 0xFF);
    // Worked out from the content alone. The .hex name makes image.hex true for all the cases, the
    // empty text included, while hexText must follow this value.
    const bool hexText =
        looksLikeHexText({reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size()});

    FileImage image = readImageFile(path, 0xFF);
    ASSERT_TRUE(image.ok) << image.error;
    EXPECT_TRUE(image.hex);
    EXPECT_EQ(image.hexText, hexText);
    EXPECT_EQ(image.bytes, want.bytes);
    EXPECT_EQ(image.damaged, want.damaged);
    EXPECT_EQ(image.damagedLine, want.firstDamagedLine);
    EXPECT_EQ(image.clipped, want.clipped);
    // The image may come without a checksum; one that is present has to be right.
    if (image.checksum) {
      EXPECT_EQ(*image.checksum, byteSum(want.bytes));
    }

    // Unlike finishSum, the summary must also give the sum for the texts marked not summable, so
    // the flag plays no part here.
    FileSummary summary = summarizeImageFile(path, 0xFF);
    ASSERT_TRUE(summary.ok) << summary.error;
    EXPECT_TRUE(summary.hex);
    EXPECT_EQ(summary.hexText, hexText);
    EXPECT_EQ(summary.length, want.bytes.size());
    EXPECT_EQ(summary.checksum, byteSum(want.bytes));
    EXPECT_EQ(summary.damaged, want.damaged);
    EXPECT_EQ(summary.damagedLine, want.firstDamagedLine);
    EXPECT_EQ(summary.clipped, want.clipped);
  }
}

// Files that are no HEX text, or only by their name: the summary is the image's all the same.
TEST_F(HexReadingFiles, SummaryOfOtherFilesIsTheImages) {
  struct Case {
    const char* name;
    std::string file;
    std::string content;
  };
  std::string binary;
  // The i >> 7 term shifts the values by one every 128 bytes; without it the data would repeat
  // every 256 bytes, and a block read twice or swapped could look right.
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>(i * 31 + (i >> 7));
  const Case cases[] = {
      {"binary", "prog.bin", binary},
      {"empty binary", "empty.bin", ""},
      {"binary named .hex", "prog.HEX", binary},
      {"HEX named .bin", "prog.bin", dataRecord(0x10, {1, 2}) + kEndRecord},
      {"text named .hex", "notes.hex", "first\nsecond\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.file, c.content);
    for (uint8_t fill : {uint8_t{0xFF}, uint8_t{0x00}}) {
      // The two readings are compared with each other, not with fixed values, so they must agree
      // even on how a file with a misleading name is classed. Two cases share prog.bin, which
      // works because each is written again before it is read.
      FileImage image = readImageFile(path, fill);
      FileSummary summary = summarizeImageFile(path, fill);
      ASSERT_TRUE(image.ok && summary.ok);
      EXPECT_EQ(summary.hex, image.hex);
      EXPECT_EQ(summary.hexText, image.hexText);
      EXPECT_EQ(summary.length, image.bytes.size());
      EXPECT_EQ(summary.checksum, byteSum(image.bytes));
      EXPECT_EQ(summary.damaged, image.damaged);
    }
  }
}

}  // namespace
}  // namespace vor
