/*
 * Checks the two programs a production line can hook into a download: one that supplies data for
 * each chip, and one that is told the result. The tests go from the parts to the whole: splitting
 * a command line into words, parsing the printed lines into pieces, hashing those pieces, then
 * running real programs. Facts about the chip reach a program as VORISP_ environment variables,
 * and its output comes back as data or as the reason for a refusal. A failing data program refuses
 * the chip, while a failing result program yields only a warning. The commands run here need a
 * POSIX shell and its usual tools.
 */
#include "run/LineCommands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace vor::run {
namespace {

TEST(CommandWords, SplitsLikeAShellWithoutOne) {
  struct Case {
    const char* line;
    std::vector<std::string> words;
  };
  // Quotes and backslashes only group characters and are removed: the third line's last word
  // arrives as and "three", with its inner quotes kept. An empty pair of quotes still makes a
  // word, so the last line gives two.
  const Case cases[] = {
      {"mes-mac --port 3", {"mes-mac", "--port", "3"}},
      {"  a\t b  ", {"a", "b"}},
      {"tool 'two words' \"and \\\"three\\\"\"", {"tool", "two words", "and \"three\""}},
      {"tool a\\ b", {"tool", "a b"}},
      // Nothing a shell would expand is special: the program gets it as typed.
      {"echo $HOME *.hex a|b >out ;x", {"echo", "$HOME", "*.hex", "a|b", ">out", ";x"}},
      {"sh -c 'echo code 0 $VORISP_PORT'", {"sh", "-c", "echo code 0 $VORISP_PORT"}},
      {"x ''", {"x", ""}},
  };
  for (const Case& c : cases) {
    OwnedMessage why;
    auto words = commandWords(c.line, why);
    ASSERT_TRUE(words) << c.line << ": " << why.en;
    EXPECT_EQ(*words, c.words) << c.line;
  }
  // A line without any word has no program to start, and a quote still open at the end leaves the
  // last word undecided. Both are refused with a message.
  for (const char* bad : {"", "   ", "tool 'open", "tool \"open"}) {
    OwnedMessage why;
    EXPECT_FALSE(commandWords(bad, why)) << bad;
    EXPECT_FALSE(why.en.empty());
  }
}

TEST(ChipDataOutput, LinesBecomePieces) {
  OwnedMessage why;
  // Comment lines, blank lines, leading spaces and a carriage return at the line's end are passed
  // over. An address without 0x is decimal, so "eeprom 16" means 16 and not 0x16.
  auto data = parseChipData(
      "# MAC for this chip\n\ncode 0x1F00 0011223344AA\r\neeprom 16 ff\n  code 0X10 0a0B\n", why);
  ASSERT_TRUE(data) << why.en;
  const std::vector<ChipData> expected{
      {ChipDataArea::Code, 0x1F00, {0x00, 0x11, 0x22, 0x33, 0x44, 0xAA}},
      {ChipDataArea::Eeprom, 16, {0xFF}},
      {ChipDataArea::Code, 0x10, {0x0A, 0x0B}}};
  EXPECT_EQ(*data, expected);
  // No output is a valid answer with no pieces, not a refusal.
  EXPECT_TRUE(parseChipData("", why)->empty());
}

TEST(ChipDataOutput, RefusesWhatItCannotRead) {
  struct Case {
    const char* output;
    const char* says;
  };
  // Line numbers in the message count from 1. Hex digits need the 0x prefix, so 12ab is no
  // address, and 0x100000000 is one past the largest 32-bit value. The data must be one word with
  // an even number of digits: abc has three, and "00 11" makes a fourth word.
  const Case cases[] = {
      {"flash 0 00\n", "line 1"},           {"code 0 00\ncode 1\n", "line 2"},
      {"code 0x 00\n", "address"},          {"code 12ab 00\n", "address"},
      {"code 0x100000000 00\n", "address"}, {"code 0 abc\n", "hexadecimal"},
      {"code 0 zz\n", "hexadecimal"},       {"code 0 00 11\n", "AREA ADDR HEXBYTES"},
  };
  for (const Case& c : cases) {
    OwnedMessage why;
    EXPECT_FALSE(parseChipData(c.output, why)) << c.output;
    EXPECT_NE(why.en.find(c.says), std::string::npos) << c.output << " -> " << why.en;
  }
}

TEST(ChipDataOutput, DigestIsOfTheCanonicalLines) {
  const std::vector<ChipData> a{{ChipDataArea::Code, 0x1F00, {0xAB}}};
  // The same data written otherwise by the program gives the same digest.
  OwnedMessage why;
  // 7936 is 0x1F00, and the bytes are in lower case here; neither changes the digest. The area
  // does, as the next check shows.
  EXPECT_EQ(chipDataSha256(a), chipDataSha256(*parseChipData("code 7936 ab\n", why)));
  EXPECT_NE(chipDataSha256(a), chipDataSha256({{ChipDataArea::Eeprom, 0x1F00, {0xAB}}}));
  // sha256 of "code 0x001F00 AB\n"
  EXPECT_EQ(chipDataSha256(a).size(), 64u);
}

ChipFacts facts() {
  // The chip ID has twelve hex digits, so a command can print it unchanged as six bytes of chip
  // data.
  return {"/dev/ttyS9", "M8F-44", "F10203040506", "7.3", "line-2", "code=1234", "abcd"};
}

TEST(ChipDataCommand, TakesWhatTheProgramPrints) {
  LineCommands c;
  // The script prints a comment line, the chip ID as code bytes and the station name as EEPROM
  // bytes. od turns "line-2" into hex pairs and tr removes the spaces and newline between them,
  // since the data must be a single word.
  c.chipData =
      "sh -c 'echo \"# for $VORISP_CHIP_ID\"; echo code 0x10 $VORISP_CHIP_ID; "
      "echo \"eeprom 0 $(printf %s \"$VORISP_STATION\" | od -An -tx1 | tr -d \" \\n\")\"'";
  ChipDataOutcome got = fetchChipData(c, facts(), {});
  ASSERT_TRUE(got.ok) << got.refusal.en;
  EXPECT_EQ(got.exitStatus, 0);
  ASSERT_EQ(got.data.size(), 2u);
  EXPECT_EQ(got.data[0].bytes, (std::vector<uint8_t>{0xF1, 0x02, 0x03, 0x04, 0x05, 0x06}));
  EXPECT_EQ(got.data[1].bytes, (std::vector<uint8_t>{'l', 'i', 'n', 'e', '-', '2'}));
  EXPECT_EQ(got.sha256, chipDataSha256(got.data));
}

TEST(ChipDataCommand, EachFailureStopsTheChipWithItsReason) {
  struct Case {
    const char* command;
    int timeout;
    const char* says;
    int exit;
  };
  // A program ended by a signal reports 128 plus its number: 143 for SIGTERM (15), 137 for the
  // SIGKILL (9) that ends one running too long or printing too much. -1 means it never started.
  // Unreadable output keeps the program's own status, 0. The one that times out has already
  // printed a valid line, which does not save it.
  const Case cases[] = {
      {"sh -c 'echo no MAC left >&2; exit 3'", 10, "exit status 3 (it said: no MAC left)", 3},
      {"sh -c 'echo code 0 0; sleep 5'", 1, "did not end within 1 s", 137},
      {"sh -c 'echo nonsense'", 10, "line 1 of its output", 0},
      {"vorisp-no-such-program-here", 10, "could not be started", -1},
      {"sh -c 'kill -TERM $$'", 10, "exit status 143", 143},
      {"sh -c 'yes code 0 00'", 10, "more than 65536 bytes", 137},
  };
  for (const Case& c : cases) {
    LineCommands commands;
    commands.chipData = c.command;
    commands.timeoutSeconds = c.timeout;
    ChipDataOutcome got = fetchChipData(commands, facts(), {});
    EXPECT_FALSE(got.ok) << c.command;
    EXPECT_NE(got.refusal.en.find(c.says), std::string::npos)
        << c.command << " -> " << got.refusal.en;
    EXPECT_FALSE(got.refusal.zh.empty());
    EXPECT_EQ(got.exitStatus, c.exit) << c.command;
  }
}

TEST(ChipDataCommand, StderrIsBoundedAndTamedForTheLog) {
  LineCommands c;
  c.chipData =
      "sh -c 'i=0; while [ $i -lt 3000 ]; do echo \"line $i\" >&2; i=$((i+1)); done; "
      "printf \"\\033[2Jlast\\n\" >&2; exit 1'";
  ChipDataOutcome got = fetchChipData(c, facts(), {});
  ASSERT_FALSE(got.ok);
  // Of the 3000 lines only the end is kept, joined with " / ". The escape byte is removed but the
  // rest of its sequence stays as plain text, so it cannot clear a terminal showing the log.
  EXPECT_LT(got.refusal.en.size(), 800u);
  EXPECT_EQ(got.refusal.en.find('\033'), std::string::npos);
  EXPECT_NE(got.refusal.en.find("line 2999 / [2Jlast"), std::string::npos) << got.refusal.en;
}

TEST(ChipDataCommand, AStopEndsItAtOnce) {
  LineCommands c;
  c.chipData = "sleep 30";
  std::atomic<int> polls{0};
  // The stop check answers false three times and true from the fourth call on, so the program is
  // already being waited for when the stop comes.
  ChipDataOutcome got = fetchChipData(c, facts(), [&] { return ++polls > 3; });
  EXPECT_FALSE(got.ok);
  EXPECT_TRUE(got.stopped);
}

TEST(ResultCommand, IsToldTheOutcomeAndOnlyWarns) {
  const std::string file = testing::TempDir() + "/on_result_env.txt";
  LineCommands c;
  c.onResult = "sh -c 'env | grep ^VORISP_ | sort > " + file + "'";
  ChipResultFacts f{facts(), false, "erase", "timeout", 1.25, "feed"};
  // No value returned means there is nothing to warn about. The false in the facts above becomes
  // "failed", and 1.25 is written with three decimals as 1.250.
  EXPECT_FALSE(reportChipResult(c, f, {}));
  std::string seen;
  if (FILE* in = std::fopen(file.c_str(), "r")) {
    char buffer[4096];
    seen.assign(buffer, std::fread(buffer, 1, sizeof buffer, in));
    std::fclose(in);
  }
  for (const char* line :
       {"VORISP_CAUSE=timeout\n", "VORISP_CHIP_ID=F10203040506\n", "VORISP_DATA_SHA256=feed\n",
        "VORISP_DURATION=1.250\n", "VORISP_MODEL=M8F-44\n", "VORISP_PORT=/dev/ttyS9\n",
        "VORISP_RESULT=failed\n", "VORISP_SERIALS=code=1234\n", "VORISP_STAGE=erase\n",
        "VORISP_STATION=line-2\n"})
    EXPECT_NE(seen.find(line), std::string::npos) << line << " in\n" << seen;

  c.onResult = "sh -c 'echo MES down >&2; exit 2'";
  auto warning = reportChipResult(c, f, {});
  ASSERT_TRUE(warning);
  EXPECT_NE(warning->en.find("Warning: the on-result command failed with exit status 2 (it "
                             "said: MES down)"),
            std::string::npos)
      << warning->en;
}

}  // namespace
}  // namespace vor::run
