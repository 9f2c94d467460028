// `vorisp log --stats` on a record made for the test with known counts: the figures as a
// person reads them (both languages), as JSON, by each breakdown, from a time on, and what it
// refuses; a record that is not there has no chips and is not made.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "CliRun.h"
#include "production/ProductionStore.h"

namespace vor::test {
namespace {

std::string statsPath(const std::string& name) {
  return test::tempPath("stats_" + name);
}

// Port A: three chips 08:00..08:20, the second one's handshake timed out; port B: two chips
// 09:00 and 09:30, the last one failed programming with a wrong answer.
std::string knownRecord() {
  const std::string path = statsPath("record.sqlite");
  // The store is only ever appended to here, so rows left in the file by an earlier call or run
  // would be counted with the five below and shift each expected figure.
  std::filesystem::remove(path);
  std::string error;
  auto store = openSqliteStore(path, error);
  // A fatal ASSERT cannot be used in a function that returns a value, so the test runs on after a
  // failed open; the loop below therefore checks the store again before it appends.
  EXPECT_TRUE(store) << error;
  // The result is derived from the cause, so the two cannot disagree: "none" gives "ok", and
  // everything else gives "failed". The rows carry no chip data, which is the empty hash and the
  // exit status -1.
  auto row = [](const char* time, const char* port, const char* stage, const char* cause) {
    const bool ok = std::string(cause) == "none";
    return ProductionRow{time,  "bench", port, "M8-6K-E2K", "", "", "", "", ok ? "ok" : "failed",
                         stage, cause,   700,  "",          -1};
  };
  // The gaps between these times decide the expected rates, so a changed time changes the figures
  // in the test below.
  for (const ProductionRow& r :
       {row("2026-05-04T08:00:00.000Z", "A", "done", "none"),
        row("2026-05-04T08:10:00.000Z", "A", "handshake", "timeout"),
        row("2026-05-04T08:20:00.000Z", "A", "done", "none"),
        row("2026-05-04T09:00:00.000Z", "B", "done", "none"),
        row("2026-05-04T09:30:00.000Z", "B", "programming", "wrong-answer")})
    EXPECT_TRUE(store && store->append(r, error)) << error;
  return path;
}

TEST(ProductionCli, LogStatsPrintsTheRecordsFigures) {
  const std::string db = knownRecord();
  // Rates divide the chips by the time from the first to the last: 5 in 90 minutes are 3.3 per
  // hour, port A's 3 in 20 minutes are 9.0, port B's 2 in 30 minutes are 4.0. By hour the divisor
  // is the whole hour, so the same three chips of port A give 3.0 there. The time given to --since
  // is included: the chip of 09:00 sharp counts, which leaves 2 chips and a yield of 50.0.
  const struct {
    std::vector<std::string> args;
    // Pieces of the output, each looked for on its own, so their order is not checked. The JSON
    // pieces stop at a comma where more fields follow.
    std::vector<const char*> has;
  } cases[] = {
      {{"log", "--db", db, "--stats"},
       {"chips 5, ok 3, failed 2, yield 60.0 %, 3.3 chips per hour "
        "(2026-05-04T08:00:00.000Z to 2026-05-04T09:30:00.000Z)\n",
        "failures by stage and cause:\n", "  handshake    timeout       1\n",
        "  programming  wrong-answer  1\n"}},
      {{"--lang", "zh", "log", "--db", db, "--stats", "--by", "port"},
       {"芯片 5 片, 成功 3, 失败 2, 良率 60.0 %, 每小时 3.3 片", "按端口:\n",
        "  端口  片数  成功  失败  良率    片/小时\n", "  A     3     2     1     66.7 %  9.0\n",
        "  B     2     1     1     50.0 %  4.0\n"}},
      {{"log", "--db", db, "--by", "hour"},  // --by alone asks for the figures too
       {"by hour (UTC):\n", "  2026-05-04T08  3      2   1       66.7 %  3.0\n",
        "  2026-05-04T09  2      1   1       50.0 %  2.0\n"}},
      {{"--json", "log", "--db", db, "--stats", "--since", "2026-05-04T09:00", "--by", "cause"},
       {"{\"ok\":true,\"exit\":0,\"chips\":2,\"good\":1,\"failed\":1,"
        "\"first\":\"2026-05-04T09:00:00.000Z\","
        "\"last\":\"2026-05-04T09:30:00.000Z\",\"yield\":50.0,\"chipsPerHour\":4.0,"
        "\"failures\":[{\"stage\":\"programming\",\"cause\":\"wrong-answer\",\"chips\":1}],"
        "\"by\":\"cause\",\"lines\":[{\"key\":\"none\",\"chips\":1,\"good\":1,\"failed\":0,",
        "{\"key\":\"wrong-answer\",\"chips\":1,\"good\":0,\"failed\":1,"}},
      {{"log", "--db", db, "--stats", "--since", "2999-01-01"},
       {"chips 0, ok 0, failed 0, yield 0.0 %, 0.0 chips per hour\nno failures\n"}},
  };
  for (const auto& c : cases) {
    const CliOutcome r = runCli(VORISP_EXE, c.args, statsPath("run.err"));
    EXPECT_EQ(r.status, 0) << r.err;
    for (const char* text : c.has)
      EXPECT_NE(r.out.find(text), std::string::npos) << "missing: " << text << "\nin:\n" << r.out;
  }
}

TEST(ProductionCli, LogStatsRefusesAnUnknownBreakdownAndMakesNoRecord) {
  const std::string db = knownRecord();
  const CliOutcome bad =
      runCli(VORISP_EXE, {"log", "--db", db, "--stats", "--by", "model"}, statsPath("bad.err"));
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--by model: expected port, station, cause or hour"), std::string::npos)
      << bad.err;
  const CliOutcome late =
      runCli(VORISP_EXE, {"log", "--db", db, "--stats", "--since", "soon"}, statsPath("bad.err"));
  EXPECT_EQ(late.status, 2);
  // Nothing in this test creates this path, so a file found there at the end would have been made
  // by the command.
  const std::string none = statsPath("none.sqlite");
  const CliOutcome empty =
      runCli(VORISP_EXE, {"--json", "log", "--db", none, "--stats"}, statsPath("none.err"));
  EXPECT_EQ(empty.status, 0) << empty.err;
  // Searching backwards from position 0 can match only at the start, so this is a prefix test: the
  // result must be the first thing printed.
  EXPECT_EQ(empty.out.rfind("{\"ok\":true,\"exit\":0,\"chips\":0,\"good\":0,\"failed\":0,", 0), 0u)
      << empty.out;
  EXPECT_FALSE(std::filesystem::exists(none));
}

// The rows as scripts read them carry the chip data: its hash and the command's exit status
// (0, a signal's 137), or none.
TEST(ProductionCli, LogExportsTheChipDataOfEachRow) {
  const std::string path = statsPath("data.sqlite");
  std::filesystem::remove(path);
  std::string error;
  {
    // The inner block destroys the store before vorisp opens the same file.
    auto store = openSqliteStore(path, error);
    ASSERT_TRUE(store) << error;
    const std::string sha(64, 'f');
    // One row for each form of chip data: a hash with status 0, no hash with 137, and neither,
    // where -1 stands for no status.
    for (const ProductionRow& r :
         {ProductionRow{"2026-05-04T08:00:00.000Z", "bench", "A", "M8-6K-E2K", "", "", "", "", "ok",
                        "done", "none", 700, sha, 0},
          ProductionRow{"2026-05-04T08:01:00.000Z", "bench", "A", "M8-6K-E2K", "", "", "", "",
                        "failed", "chip-data", "timeout", 700, "", 137},
          ProductionRow{"2026-05-04T08:02:00.000Z", "bench", "A", "M8-6K-E2K", "", "", "", "", "ok",
                        "done", "none", 700, "", -1}})
      ASSERT_TRUE(store->append(r, error)) << error;
  }
  const CliOutcome json = runCli(VORISP_EXE, {"--json", "log", "--db", path}, statsPath("d.err"));
  ASSERT_EQ(json.status, 0) << json.err;
  // The closing brace and line end in each piece hold data_exit to the last place in its object.
  // The -1 comes out as null, so a script cannot take it for a real exit status.
  for (const std::string& line :
       {"\"duration_ms\":700,\"data_sha256\":\"" + std::string(64, 'f') + "\",\"data_exit\":0}\n",
        std::string("\"data_sha256\":\"\",\"data_exit\":137}\n"),
        std::string("\"data_sha256\":\"\",\"data_exit\":null}\n")})
    EXPECT_NE(json.out.find(line), std::string::npos) << line << "\nin:\n" << json.out;
  const CliOutcome csv = runCli(VORISP_EXE, {"log", "--db", path, "--csv"}, statsPath("d.err"));
  ASSERT_EQ(csv.status, 0) << csv.err;
  // In CSV a missing status is an empty field: ",700,,\r\n" matches only the row without one,
  // since 137 would stand before the line end.
  for (const char* text : {",duration_ms,data_sha256,data_exit\r\n", ",700,,137\r\n", ",700,,\r\n"})
    EXPECT_NE(csv.out.find(text), std::string::npos) << text << "\nin:\n" << csv.out;
}

}  // namespace
}  // namespace vor::test
