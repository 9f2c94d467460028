// Placing loaded images into the buffers: limits, the clear-buffer box, the moved and cleared
// rules with their messages, and the file-level behaviour of the loaders.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "image/HexText.h"
#include "image/ImageLoader.h"
#include "image/ImageTexts.h"

namespace vor {
namespace {

namespace texts = image_texts;
using test::bytesOf;
using test::dataRecord;
using test::hexRecord;
using test::kEndRecord;

// Bytes counting up from first, wrapping at 256. Expected buffers can then be written as runs too:
// run(20, 1) splits into run(8, 1) and run(4, 9), with the last 8 bytes lost.
std::vector<uint8_t> run(size_t n, int first) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(first + static_cast<int>(i));
  return v;
}

// The English message texts as std::string, so they can be compared and joined with other text.
const std::string kCleared(texts::kExcessCleared.en);
const std::string kMoved(texts::kMovedToEeprom.en);

// One placement row, shared by the code and the EEPROM tests. The fields ending in Before are the
// buffers at the start, image is what was loaded, and code and eeprom are the buffers expected
// afterwards. silent is read by the code test alone.
struct PlaceCase {
  const char* name;
  AreaLimits limits;
  uint32_t start;
  bool clear;
  std::vector<uint8_t> codeBefore, eepromBefore, image;
  std::vector<uint8_t> code, eeprom;
  std::string notice;  // English text of the one message box, "" for none
  bool silent = false;
};

// Tiny areas so the expected buffers can be written out: 8 code bytes with an EEPROM of 4 that
// follows them, 8 code bytes with a separate EEPROM, and 16 with a 7-byte reserved tail.
constexpr AreaLimits kFollows{8, 8, 4, 4, 8};
// The last value is the address where the EEPROM follows the code. The 0 here means that it does
// not follow, so excess code has nowhere to go and is cleared.
constexpr AreaLimits kSeparate{8, 8, 4, 4, 0};
// Of the 16 code bytes 9 are usable. Addresses 9 to 15 are reserved, and the EEPROM begins at 16.
constexpr AreaLimits kTail{16, 9, 4, 4, 16};

// With kFollows and start 2, a 10-byte image puts 1 to 6 at addresses 2 to 7 and 7 to 10 at the
// start of the EEPROM. With kTail, 12 bytes fill addresses 0 to 11: the last three fall into the
// reserved tail and do not get as far as the EEPROM at 16, though the message is still the one for
// moved data.
TEST(PlaceCodeImage, Cases) {
  const PlaceCase cases[] = {
      {"fits at the start address",
       kSeparate,
       2,
       true,
       {},
       {},
       bytesOf({1, 2, 3}),
       bytesOf({0xFF, 0xFF, 1, 2, 3}),
       {},
       ""},
      {"clear box rebuilds a longer buffer",
       kSeparate,
       1,
       true,
       run(8, 0x40),
       {},
       bytesOf({1}),
       bytesOf({0xFF, 1}),
       {},
       ""},
      {"unchecked: bytes before and after stay",
       kSeparate,
       4,
       false,
       run(8, 0x40),
       {},
       bytesOf({1, 2}),
       bytesOf({0x40, 0x41, 0x42, 0x43, 1, 2, 0x46, 0x47}),
       {},
       ""},
      {"unchecked: a shorter buffer is extended with fill",
       kSeparate,
       4,
       false,
       bytesOf({9, 9}),
       {},
       bytesOf({1}),
       bytesOf({9, 9, 0xFF, 0xFF, 1}),
       {},
       ""},
      {"excess is cleared without a following EEPROM",
       kSeparate,
       6,
       true,
       {},
       bytesOf({5}),
       bytesOf({1, 2, 3, 4}),
       bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
       bytesOf({5}),
       kCleared},
      {"silent: the same without the box",
       kSeparate,
       6,
       true,
       {},
       {},
       bytesOf({1, 2, 3, 4}),
       bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
       {},
       "",
       true},
      {"excess beyond codeSize moves to the EEPROM",
       kFollows,
       2,
       true,
       {},
       {},
       run(10, 1),
       bytesOf({0xFF, 0xFF, 1, 2, 3, 4, 5, 6}),
       bytesOf({7, 8, 9, 10}),
       kMoved},
      {"moved data keeps the EEPROM's later bytes",
       kFollows,
       6,
       true,
       {},
       run(4, 0x20),
       run(4, 1),
       bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
       bytesOf({3, 4, 0x22, 0x23}),
       kMoved},
      {"moved data stops at the EEPROM size",
       kFollows,
       0,
       true,
       {},
       {},
       run(20, 1),
       run(8, 1),
       run(4, 9),
       kMoved},
      {"reserved tail: dropped, nothing reaches the EEPROM",
       kTail,
       0,
       true,
       {},
       {},
       run(12, 1),
       run(9, 1),
       {},
       kMoved},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh buffers and a fresh result for each row, so that messages and bytes of one row cannot
    // leak into the next.
    ImageBuffers buffers;
    buffers.code.bytes = c.codeBefore;
    buffers.eeprom.bytes = c.eepromBefore;
    // The fill byte stays at its default, which the expected gaps show to be 0xFF.
    BufferSettings settings;
    settings.codeStart = c.start;
    settings.clearCode = c.clear;
    LoadResult result;
    placeCodeImage(buffers, c.image, c.limits, settings, c.silent, result);
    EXPECT_EQ(buffers.code.bytes, c.code);
    EXPECT_EQ(buffers.eeprom.bytes, c.eeprom);
    if (c.notice.empty()) {
      EXPECT_TRUE(result.messages.empty());
    } else {
      // The count is asserted first because the next lines index the message.
      ASSERT_EQ(result.messages.size(), 1u);
      EXPECT_EQ(result.messages[0].kind, MessageKind::Notice);
      EXPECT_EQ(result.messages[0].text.en, c.notice);
    }
    // The flag goes with the moved message, not with the bytes: the reserved-tail row expects it
    // to be set although the EEPROM buffer stays empty.
    EXPECT_EQ(result.eepromChanged, c.notice == kMoved);
  }
}

// The start is an address in the same space as the code, so the offset is start minus base: 0x12 -
// 0x10 = 2. With start 0x16 there is room for 2 of the 5 bytes and the rest is cleared. The buffer
// grows just as far as the data reaches, not to the full EEPROM size.
TEST(PlaceEepromImage, Cases) {
  // EEPROM of 8 bytes at address 0x10 (following an area of 0x10 code bytes), and the same
  // with the smaller size choice (6 bytes).
  constexpr AreaLimits kEeprom{0x10, 0x10, 8, 8, 0x10};
  // The EEPROM still has 8 bytes but only 6 may be used. Start 0x17 is offset 7, beyond the limit,
  // so no image byte is kept and the buffer becomes 6 fill bytes.
  constexpr AreaLimits kSmaller{0x10, 0x10, 8, 6, 0x10};
  const PlaceCase cases[] = {
      {"offset from the EEPROM base",
       kEeprom,
       0x12,
       true,
       {},
       {},
       bytesOf({1, 2}),
       {},
       bytesOf({0xFF, 0xFF, 1, 2}),
       ""},
      {"an address below the base is the base",
       kEeprom,
       0x00,
       true,
       {},
       {},
       bytesOf({1}),
       {},
       bytesOf({1}),
       ""},
      {"excess is always cleared, never moved",
       kEeprom,
       0x16,
       true,
       {},
       {},
       run(5, 1),
       {},
       bytesOf({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}),
       kCleared},
      {"unchecked keeps the rest",
       kEeprom,
       0x11,
       false,
       {},
       run(4, 0x30),
       bytesOf({1}),
       {},
       bytesOf({0x30, 1, 0x32, 0x33}),
       ""},
      {"smaller size choice limits the buffer",
       kSmaller,
       0x10,
       true,
       {},
       {},
       run(8, 1),
       {},
       run(6, 1),
       kCleared},
      {"start beyond the smaller size keeps nothing",
       kSmaller,
       0x17,
       true,
       {},
       {},
       run(2, 1),
       {},
       std::vector<uint8_t>(6, 0xFF),
       kCleared},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    EepromBuffer buffer;
    buffer.bytes = c.eepromBefore;
    BufferSettings settings;
    settings.eepromStart = c.start;
    settings.clearEeprom = c.clear;
    LoadResult result;
    placeEepromImage(buffer, c.image, c.limits, settings, false, result);
    EXPECT_EQ(buffer.bytes, c.eeprom);
    // Checks both outcomes at once, no message or exactly one, and protects the access to the
    // first message below.
    ASSERT_EQ(result.messages.size(), c.notice.empty() ? 0u : 1u);
    if (!c.notice.empty()) {
      EXPECT_EQ(result.messages[0].text.en, c.notice);
    }
  }
}

// The output of a size-limited compiler: a long jump to 0x0800 and nothing until there.
std::vector<uint8_t> evaluationImage(uint8_t fill) {
  // The first three bytes are the long jump with its target high byte first, 08 00. The byte at
  // 2048 is the first one at that target, and any value other than the fill would do.
  std::vector<uint8_t> image(4096, fill);
  image[0] = 0x02;
  image[1] = 0x08;
  image[2] = 0x00;
  image[2048] = 0x75;
  return image;
}

// The area holds 2 KB and the image has 4 KB, so half of it is cleared. That produces the usual
// notice, and the hint is appended to the same message instead of being a second one.
TEST(PlaceCodeImage, EvaluationCompilerHint) {
  constexpr AreaLimits k2K{0x800, 0x800, 0, 0, 0};
  ImageBuffers buffers;
  LoadResult result;
  placeCodeImage(buffers, evaluationImage(0xFF), k2K, BufferSettings{}, false, result);
  ASSERT_EQ(result.messages.size(), 1u);
  const OwnedMessage& text = result.messages[0].text;
  EXPECT_EQ(text.en, kCleared + std::string(texts::kEvaluationCompiler.en));
  // The Chinese text has one more line than the English one, naming the jump and its target
  // address.
  EXPECT_EQ(text.zh, std::string(texts::kExcessCleared.zh) +
                         std::string(texts::kEvaluationCompiler.zh) +
                         "\r\n( 第一条语句为长跳转语句, 跳转地址为: 0800H )");

  // Each row changes one byte, or the length, of an image that would give the hint. The first row
  // writes 0x02 over the same value, so it tests the unchanged image with fill 00.
  struct Case {
    const char* name;
    size_t index;
    int value;  // -1: cut the image to index bytes
    bool hint;
  } cases[] = {
      {"fill 00 is honoured", 0, 0x02, true},      {"jump below 0x0800", 1, 0x07, false},
      {"code at byte 6", 6, 0x12, false},          {"code at byte 256", 256, 0x12, false},
      {"code at byte 1024", 1024, 0x12, false},    {"code at byte 2047", 2047, 0x12, false},
      {"nothing at byte 2048", 2048, 0x00, false}, {"only 2048 bytes", 2048, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> image = evaluationImage(0x00);
    if (c.value < 0) {
      // Cutting to 2048 bytes leaves indexes 0 to 2047, so there is no byte at the jump target.
      image.resize(c.index);
    } else {
      image[c.index] = static_cast<uint8_t>(c.value);
    }
    // The fill passed here has to match the one the image was built with, since it tells empty
    // bytes from code.
    EXPECT_EQ(looksLikeEvaluationOutput(image, 0x00), c.hint);
  }
}

// Gives each test its own directory, named after the test. Tests that count directory entries rely
// on seeing no other test's files.
class LoaderFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::path(::testing::TempDir()) /
           ("vor_loader_" +
            std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // An earlier run that was aborted may have left files behind, and these would upset the entry
    // counts.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes in binary mode, so line ends and zero bytes reach the disk unchanged, and returns the
  // full path. The stream is closed by then.
  std::string write(const std::string& name, const std::string& content) {
    std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }

  // Returns the file's bytes, or an empty vector if it cannot be opened. The empty braces are the
  // end-of-stream iterator.
  static std::vector<uint8_t> readBack(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::filesystem::path dir_;
  // 8 KB of code of which the last 7 bytes are reserved (0x2000 - 7 = 0x1FF9), and a separate 1 KB
  // EEPROM.
  const AreaLimits limits_{0x2000, 0x1FF9, 0x400, 0x400, 0};
};

// A failed load leaves the bytes alone but forgets the old path, so the buffer no longer claims to
// come from a file.
TEST_F(LoaderFiles, UnreadableFileKeepsTheBuffer) {
  ImageBuffers buffers;
  buffers.code.bytes = run(16, 1);
  buffers.code.sourcePath = "/old/path.hex";
  std::string missing = (dir_ / "missing.hex").string();
  LoadResult result = LoadCodeFile(buffers, missing, limits_, BufferSettings{}, false);
  EXPECT_FALSE(result.loaded);
  EXPECT_EQ(buffers.code.bytes, run(16, 1));
  EXPECT_TRUE(buffers.code.sourcePath.empty());
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(result.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(result.messages[0].text.en, "Open file \"" + missing + "\" failed !\r\n");
  EXPECT_EQ(result.messages[0].text.zh, "打开文件 \"" + missing + "\" 失败 !\r\n");
  EXPECT_FALSE(result.messages[0].detail.empty());

  // A directory exists but cannot be read as a file. It must give an error as well, not an empty
  // image.
  LoadResult dir = LoadEepromFile(buffers.eeprom, dir_.string(), limits_, BufferSettings{}, false);
  EXPECT_FALSE(dir.loaded);
  ASSERT_EQ(dir.messages.size(), 1u);
  EXPECT_EQ(dir.messages[0].kind, MessageKind::Error);
}

// Two damaged records give one log entry, and it comes before the notice about the size. Their
// data is used all the same, as the checks of bytes 0 and 2 show.
TEST_F(LoaderFiles, DamagedRecordsAreLoggedOncePerFile) {
  std::string text = hexRecord(0, 0, bytesOf({1, 2}), 1) + hexRecord(0, 2, bytesOf({3}), 5) +
                     dataRecord(0x3000, bytesOf({4})) + kEndRecord;
  std::string path = write("damaged.hex", text);
  ImageBuffers buffers;
  LoadResult result = LoadCodeFile(buffers, path, limits_, BufferSettings{}, false);
  EXPECT_TRUE(result.loaded);
  ASSERT_EQ(result.messages.size(), 2u);
  EXPECT_EQ(result.messages[0].kind, MessageKind::Log);
  EXPECT_EQ(result.messages[0].text.en, "\r\nHEX数据异常,文件可能已被破坏 !\r\n");
  EXPECT_EQ(result.messages[1].kind, MessageKind::Notice);  // 0x3000 is beyond the area
  // The gap up to 0x3000 is filled, so the buffer reaches the usable limit and stops there.
  EXPECT_EQ(buffers.code.bytes.size(), 0x1FF9u);
  EXPECT_EQ(buffers.code.bytes[0], 1);
  EXPECT_EQ(buffers.code.bytes[2], 3);
  EXPECT_EQ(buffers.code.sourcePath, path);
}

// Neither name ends in .hex, so the content decides. prog.bin gives the one decoded byte and not
// the characters of its records.
TEST_F(LoaderFiles, BinaryAndHexByContent) {
  std::string hexNamedBin = write("prog.bin", dataRecord(0, bytesOf({0xAB})) + kEndRecord);
  // The length is given explicitly because a string built from the literal alone would end at the
  // zero byte.
  std::string binary = write("prog.dat", std::string("\x02\x00\x06", 3));
  ImageBuffers buffers;
  ASSERT_TRUE(LoadCodeFile(buffers, hexNamedBin, limits_, BufferSettings{}, false).loaded);
  EXPECT_EQ(buffers.code.bytes, bytesOf({0xAB}));
  ASSERT_TRUE(LoadEepromFile(buffers.eeprom, binary, limits_, BufferSettings{}, false).loaded);
  EXPECT_EQ(buffers.eeprom.bytes, bytesOf({2, 0, 6}));
}

// Fill bytes cannot be told from data once they are in a buffer, so a new fill value means reading
// the files again from their remembered paths.
TEST_F(LoaderFiles, ChangingTheFillByteReloadsWithNewGaps) {
  std::string code = write("code.hex", dataRecord(0, bytesOf({1})) + dataRecord(3, bytesOf({2})) +
                                           dataRecord(0x3000, bytesOf({3})));
  std::string eeprom = write("data.hex", dataRecord(2, bytesOf({7})));
  ImageBuffers buffers;
  BufferSettings settings;
  settings.codeStart = 1;
  ASSERT_TRUE(LoadCodeFile(buffers, code, limits_, settings, false).loaded);
  ASSERT_TRUE(LoadEepromFile(buffers.eeprom, eeprom, limits_, settings, false).loaded);
  EXPECT_EQ(buffers.eeprom.bytes, bytesOf({0xFF, 0xFF, 7}));

  settings.fill = 0x00;
  LoadResult reload = reloadFiles(buffers, limits_, settings);
  EXPECT_TRUE(reload.loaded);
  EXPECT_TRUE(reload.messages.empty());  // silent: the oversize box is not shown again
  EXPECT_EQ(buffers.code.bytes.size(), 0x1FF9u);
  // With start 1, address 0 is fill, the file's byte 0 lands at 1 and its byte 3 at 4. Old 0xFF
  // gaps would show at 0, 2, 3 and 5.
  EXPECT_EQ(std::vector<uint8_t>(buffers.code.bytes.begin(), buffers.code.bytes.begin() + 6),
            bytesOf({0, 1, 0, 0, 2, 0}));
  EXPECT_EQ(buffers.eeprom.bytes, bytesOf({0, 0, 7}));
}

// Neither buffer has a source path, so there is nothing to read. That counts as success, and bytes
// entered by hand must survive.
TEST_F(LoaderFiles, ReloadSkipsBuffersWithoutAFile) {
  ImageBuffers buffers;
  buffers.code.bytes = run(4, 1);  // typed in the view, never loaded
  LoadResult reload = reloadFiles(buffers, limits_, BufferSettings{});
  EXPECT_TRUE(reload.loaded);
  EXPECT_TRUE(reload.messages.empty());
  EXPECT_EQ(buffers.code.bytes, run(4, 1));
}

// The download loader takes no settings object: it gets files, start addresses, limits and fill,
// and discards what the buffers held before.
TEST_F(LoaderFiles, DownloadFilesStartFromAFreshModel) {
  constexpr AreaLimits kFollowing{0x1000, 0x1000, 0x200, 0x200, 0x1000};
  // The data covers 0x0FFF to 0x1001. The first byte is the last one of the code area, and the
  // other two are the excess.
  std::string code = write("code.hex", dataRecord(0x0FFF, bytesOf({1, 2, 3})));
  std::string eeprom = write("data.bin", std::string("\x55\x66", 2));
  ImageBuffers buffers;
  // Old content in both buffers. The 0xFF expected at byte 0 below shows that none of it is kept.
  buffers.code.bytes = run(32, 1);
  buffers.eeprom.bytes = run(32, 1);
  DownloadFiles files{code, 0, eeprom, 0x1100};
  LoadResult result = loadDownloadFiles(buffers, files, kFollowing, 0xFF);
  EXPECT_TRUE(result.loaded);
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(result.messages[0].text.en, kMoved);
  EXPECT_EQ(buffers.code.bytes.size(), 0x1000u);
  EXPECT_EQ(buffers.code.bytes[0], 0xFF);
  EXPECT_EQ(buffers.code.bytes[0xFFF], 1);
  // The code file's excess went to the EEPROM start; the EEPROM file then rebuilt the buffer
  // (its clear box is checked after a model change) at 0x1100 - 0x1000.
  EXPECT_EQ(buffers.eeprom.bytes.size(), 0x102u);
  EXPECT_EQ(buffers.eeprom.bytes[0], 0xFF);
  EXPECT_EQ(buffers.eeprom.bytes[0x100], 0x55);

  // The code file is good but its start lies outside the area, and the EEPROM file does not exist.
  // The code is still placed, so its notice comes first and the error last.
  DownloadFiles missing{code, 0x5000, (dir_ / "none.bin").string(), 0};
  LoadResult failed = loadDownloadFiles(buffers, missing, kFollowing, 0xFF);
  EXPECT_FALSE(failed.loaded);
  ASSERT_FALSE(failed.messages.empty());
  EXPECT_EQ(failed.messages.back().kind, MessageKind::Error);
  ASSERT_EQ(failed.messages.size(), 2u);
  EXPECT_EQ(failed.messages[0].text.en, kMoved);
  // The start is clamped to 0x0FFF: only the file's first byte (a gap) fits there.
  EXPECT_EQ(buffers.code.bytes.size(), 0x1000u);
  EXPECT_EQ(buffers.code.bytes[0xFFF], 0xFF);
}

// SaveBuffer returns no value on success and a message on failure, hence the checks for an absent
// value.
TEST_F(LoaderFiles, SaveBufferWritesWholeFilesOnly) {
  std::string path = (dir_ / "saved.bin").string();
  std::vector<uint8_t> bytes = run(300, 7);
  EXPECT_FALSE(SaveBuffer(path, bytes).has_value());
  EXPECT_EQ(readBack(path), bytes);
  EXPECT_FALSE(SaveBuffer(path, bytesOf({1})).has_value());  // replaces
  EXPECT_EQ(readBack(path), bytesOf({1}));
  // A single entry shows that replacing the file left no temporary file next to it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);

  // The parent directory does not exist. Saving must report this and not create the directory.
  std::string bad = (dir_ / "no-such-dir" / "x.bin").string();
  std::optional<ImageMessage> failed = SaveBuffer(bad, bytes);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->kind, MessageKind::Error);
  EXPECT_EQ(failed->text.en, "Save file \"" + bad + "\" failed !\r\n");
  EXPECT_EQ(failed->text.zh, "保存文件 \"" + bad + "\" 失败 !\r\n");
}

// A write that runs out of room (here: the process's file-size limit, as a full disk would stop
// it) leaves the old file whole and no temporary file behind.
TEST_F(LoaderFiles, SaveBufferThatRunsOutOfRoomKeepsTheOldFile) {
  std::string path = (dir_ / "kept.bin").string();
  std::vector<uint8_t> old = run(100, 3);
  ASSERT_FALSE(SaveBuffer(path, old).has_value());
  struct rlimit before {};
  getrlimit(RLIMIT_FSIZE, &before);
  // By default SIGXFSZ ends the process when a write exceeds the limit. With the signal ignored,
  // the write fails with an error that SaveBuffer can report.
  auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = before;
  // Lowers the soft limit and leaves the hard one, so the process may raise it again. The 64 KB
  // written below is well over 4096 bytes.
  small.rlim_cur = 4096;
  setrlimit(RLIMIT_FSIZE, &small);
  std::optional<ImageMessage> failed = SaveBuffer(path, run(0x10000, 9));
  // Limit and handler are restored before the first assertion, because a failed ASSERT returns at
  // once and would leave them in force for the tests that follow.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, previousHandler);
  ASSERT_TRUE(failed.has_value());
  EXPECT_EQ(failed->text.en, "Save file \"" + path + "\" failed !\r\n");
  EXPECT_FALSE(failed->detail.empty());
  // The old 100 bytes must be intact, so the new data cannot have been written straight over the
  // file.
  EXPECT_EQ(readBack(path), old);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1);
}

}  // namespace
}  // namespace vor
