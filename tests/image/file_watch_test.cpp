// The file watch: a change reloads only after the file has kept its size and write time for the
// settle time and reads whole; first sight, a missing file and a running download do nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/FileWatch.h"
#include "image/HexText.h"

namespace vor {
namespace {

using test::dataRecord;
using test::kEndRecord;

// One tick: when, what the file looks like, whether a download runs, whether it reads whole.
struct Tick {
  int64_t atMs;
  FileStamp file;
  bool busy = false;
  bool whole = true;
};
// What the ticks did: 'R' reload and download, 'i' told incomplete, 's' settling (fast tick),
// '.' nothing.
std::string run(WatchState& state, const std::vector<Tick>& ticks, int* checks = nullptr) {
  std::string out;
  for (const Tick& t : ticks) {
    const WatchStep step = watchTick(state, t.file, t.atMs, t.busy, [&] {
      if (checks) ++*checks;
      return t.whole;
    });
    out += step.reloadAndDownload                  ? 'R'
           : step.incomplete                       ? 'i'
           : step.nextTickMs == kWatchSettlePollMs ? 's'
                                                   : '.';
  }
  return out;
}

TEST(FileWatch, AChangeReloadsOnlyOnceItHasSettled) {
  const FileStamp a{100, 10}, b{200, 20}, c{300, 30}, sameTimeLonger{200, 40};
  const FileStamp gone{};
  const int64_t settle = kWatchSettleMs;
  struct Case {
    const char* name;
    FileStamp recorded;
    std::vector<Tick> ticks;
    std::string expected;
    FileStamp recordedAfter;
  } cases[] = {
      {"unchanged", a, {{0, a}, {1000, a}}, "..", a},
      {"first sight is only recorded", gone, {{0, b}, {1000, b}, {2000, b}}, "...", b},
      {"a change settles, then reloads once",
       a,
       {{0, b}, {100, b}, {settle, b}, {settle + 100, b}},
       "ssR.",
       b},
      {"a file still growing waits for its last write",
       a,
       {{0, b},
        {100, c},
        {200, sameTimeLonger},
        {200 + settle - 1, sameTimeLonger},
        {200 + settle, sameTimeLonger}},
       "ssssR",
       sameTimeLonger},
      {"a missing file does nothing and restarts the settling",
       a,
       {{0, b}, {100, gone}, {settle, b}, {settle + 100, b}, {2 * settle, b}},
       "s.ssR",
       b},
      {"nothing while a download runs",
       a,
       {{0, b, true}, {settle, b, true}, {2 * settle, b}, {3 * settle, b}},
       "..sR",
       b},
      {"back to the recorded file before it settled", a, {{0, b}, {100, a}, {settle, a}}, "s..", a},
  };
  for (const Case& one : cases) {
    SCOPED_TRACE(one.name);
    WatchState state;
    state.recorded = one.recorded;
    EXPECT_EQ(run(state, one.ticks), one.expected);
    EXPECT_EQ(state.recorded, one.recordedAfter);
  }
}

TEST(FileWatch, ASettledFileThatDoesNotReadWholeWaitsAndIsSaidOnce) {
  const FileStamp a{100, 10}, b{200, 20}, c{300, 30};
  WatchState state;
  state.recorded = a;
  int checks = 0;
  // b never reads whole (the compiler stopped mid-file): told once, never reloaded, asked on
  // every later tick in case it was only slow.
  EXPECT_EQ(run(state,
                {{0, b},
                 {kWatchSettleMs, b, false, false},
                 {1500, b, false, false},
                 {2500, b, false, false}},
                &checks),
            "si..");
  EXPECT_EQ(checks, 3);
  EXPECT_EQ(state.recorded, a);
  // The next build writes c whole.
  EXPECT_EQ(run(state, {{3000, c}, {3000 + kWatchSettleMs, c}}), "sR");
  EXPECT_EQ(state.recorded, c);
}

class WholeFiles : public ::testing::Test {
 protected:
  std::filesystem::path dir_ =
      std::filesystem::temp_directory_path() / ("vor_watch_" + std::to_string(::getpid()));
  void SetUp() override { std::filesystem::create_directories(dir_); }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string write(const std::string& name, const std::string& text) {
    const std::string path = (dir_ / name).string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
};

TEST_F(WholeFiles, OnlyFinishedFilesReadWhole) {
  const std::string records = dataRecord(0, {0x02, 0x00, 0x08}) + dataRecord(3, {0x80, 0xFE});
  std::string badChecksum = records;
  badChecksum[badChecksum.find('\n') - 1] ^= 1;
  struct Case {
    const char* name;
    std::string text;
    bool whole;
  } cases[] = {
      {"app.hex", records + kEndRecord, true},
      {"sdcc.ihx", records + kEndRecord, true},  // HEX by its content
      {"no-end.hex", records, false},
      {"cut-mid-line.hex", records.substr(0, records.size() - 7), false},
      {"bad-checksum.hex", badChecksum + kEndRecord, false},
      {"app.bin", std::string("\x02\x00\x08\x80\xFE", 5), true},
      {"empty.bin", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fileParsesWhole(write(c.name, c.text)), c.whole) << c.name;
  }
  EXPECT_FALSE(fileParsesWhole((dir_ / "missing.hex").string()));
  EXPECT_FALSE(fileParsesWhole(dir_.string()));
  // A FIFO is no code file; asking must not block.
  const std::string fifo = (dir_ / "pipe.hex").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(fileParsesWhole(fifo));
}

TEST_F(WholeFiles, StampsFollowSizeAndWriteTime) {
  EXPECT_FALSE(fileStamp((dir_ / "missing").string()).exists());
  const std::string path = write("code.bin", "abc");
  const FileStamp first = fileStamp(path);
  EXPECT_TRUE(first.exists());
  EXPECT_EQ(first.size, 3);
  std::ofstream(path, std::ios::app) << "d";
  EXPECT_EQ(fileStamp(path).size, 4);
}

}  // namespace
}  // namespace vor
