// Serial numbers shared by several stations through one store, and what happens when the store
// goes away: four vorisp processes with four ports each program chips from one counter, and the
// record holds every chip that was written.
#include <algorithm>
#include <csignal>
#include <filesystem>

#include "ProductionLine.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
using namespace vor::test;

class SharedStoreCli : public ::testing::TestWithParam<StoreKind> {};

// Adds the comparison as 0 or 1, so rows of failed or interrupted downloads are left out of the
// count.
int okRows(const std::vector<RecordRow>& rows) {
  int n = 0;
  for (const RecordRow& r : rows) n += r.result == "ok";
  return n;
}

// The four processes have nothing in common but the store, so unique numbers depend on its counter
// alone. The record and the chips are then compared in both directions: a held number must be
// recorded, and a number recorded as ok must be held.
TEST_P(SharedStoreCli, FourStationsOfFourPortsNeverShareASerial) {
  constexpr int kStations = 4, kPortsEach = 4;
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr int kTarget = 64;  // the checked builds run several times slower
#else
  // Spread over 16 ports, 200 chips means about 12 downloads for each port, and the smaller target
  // of 64 means 4, enough for the stations to compete for numbers repeatedly.
  constexpr int kTarget = 200;
#endif
  std::string db;
  if (GetParam().postgres) {
    db = freshPostgresDatabase("gang_shared");
    if (db.empty()) GTEST_SKIP() << "VOR_TEST_PG is not set: no PostgreSQL server to test";
  } else {
    db = linePath("shared.sqlite");
    std::remove(db.c_str());
  }
  const std::string project = lineProject("shared", 1);
  std::vector<std::unique_ptr<LineChip>> chips;
  for (int i = 0; i < kStations * kPortsEach; ++i) {
    chips.push_back(std::make_unique<LineChip>(i + 1));
    ASSERT_FALSE(chips.back()->pty.empty());
  }
  std::vector<std::unique_ptr<Process>> stations;
  for (int s = 0; s < kStations; ++s) {
    std::vector<std::string> argv = {VORISP_EXE,  "-q",        "download",
                                     "--project", project,     "--db",
                                     db,          "--station", "station-" + std::to_string(s),
                                     "--repeat"};
    // Gives each station its own block of four chips: station 2 takes indexes 8 to 11, so its port
    // 1 is chip 9. No pty is opened by two stations.
    for (int p = 0; p < kPortsEach; ++p)
      argv.insert(argv.end(), {"-p", chips[s * kPortsEach + p]->pty});
    stations.push_back(std::make_unique<Process>(argv));
  }
  // Until the record holds the target (or the time is up), then Ctrl-C for every station.
  const auto deadline = std::chrono::steady_clock::now() + 40s;
  // Progress is read from the record itself, not from the stations' output. If the time runs out
  // first, the stations are still stopped in the normal way and the count check below reports the
  // shortfall.
  while (okRows(recordRows(db)) < kTarget && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(500ms);
  // All stations are signalled before the first one is waited for, so they wind down side by side
  // and do not go on programming while another one ends.
  for (auto& s : stations) s->signal(SIGINT);
  for (auto& s : stations) {
    // The output is drained and dropped so that a station cannot block on it while it is stopping.
    s->readAll(8000ms);
    EXPECT_EQ(s->wait(2000ms), 3);
  }

  const std::vector<RecordRow> rows = recordRows(db);
  // At least, not exactly: stations keep programming during the half-second pauses between polls
  // and until the signal reaches them.
  EXPECT_GE(okRows(rows), kTarget);
  // Every number the record issued names one chip, and every chip's number is in the record.
  std::map<std::string, std::set<std::string>> recordedByPort;
  // Numbers from rows that are not ok count here too. A number reserved for a download that failed
  // is used up and must not turn up again in another row.
  std::multiset<std::string> recorded;
  for (const RecordRow& r : rows) {
    if (r.serials.empty()) continue;
    recorded.insert(fieldOf(r.serials));
    // Only ok rows promise that the chip holds the number; after a failed download it may or may
    // not have been written.
    if (r.result == "ok") recordedByPort[r.port].insert(fieldOf(r.serials));
  }
  for (const std::string& n : recorded) EXPECT_EQ(recorded.count(n), 1u) << "issued twice: " << n;
  std::multiset<std::string> held;
  letChipsSettle();
  for (auto& c : chips) {
    const auto h = c->held();
    for (const std::string& n : h.serials) {
      held.insert(n);
      // A count of 0 means that a chip was written without a record, and 2 means that the number
      // was issued twice.
      EXPECT_EQ(recorded.count(n), 1u) << c->pty << " holds " << n << ", not in the record";
    }
    for (const std::string& n : recordedByPort[c->pty])
      EXPECT_NE(std::find(h.serials.begin(), h.serials.end(), n), h.serials.end())
          << "the record says " << c->pty << " programmed " << n;
  }
  for (const std::string& n : held) EXPECT_EQ(held.count(n), 1u) << "two chips hold " << n;
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedStoreCli,
                         ::testing::Values(StoreKind{"Sqlite", false}, StoreKind{"Postgres", true}),
                         [](const auto& param) { return std::string(param.param.name); });

// A server of the test's own, stopped in the middle of a run.
struct OwnServer {
  // The script prints the server's folder on one line and its URL on the next. On a failing exit
  // status the URL is cleared, which is how callers see the failure, but the folder is kept so
  // that stop() still runs for it.
  OwnServer() {
    Process start({"/bin/sh", "-c", std::string(VOR_SOURCE_DIR) + "/scripts/pg-test-server start"});
    dir = start.readLine(30000ms);
    url = start.readLine(5000ms);
    if (start.wait(10000ms) != 0) url.clear();
  }
  ~OwnServer() { stop(); }
  // Can be called repeatedly: the folder is cleared after the first stop, so the destructor does
  // nothing once the test has stopped the server itself.
  void stop() {
    if (dir.empty()) return;
    Process p(
        {"/bin/sh", "-c", std::string(VOR_SOURCE_DIR) + "/scripts/pg-test-server stop " + dir});
    p.wait(20000ms);
    dir.clear();
  }
  std::string dir, url;
};

TEST(ProductionCli, AStoreThatGoesAwayStopsSerialPortsAndOnlyWarnsTheOthers) {
  if (!std::getenv("VOR_TEST_PG")) GTEST_SKIP() << "VOR_TEST_PG is not set: no PostgreSQL server";
  OwnServer server;
  if (server.url.empty()) GTEST_SKIP() << "scripts/pg-test-server could not start a server";
  LineChip numbered(1), plain(2);
  ASSERT_FALSE(numbered.pty.empty());
  ASSERT_FALSE(plain.pty.empty());
  const std::string project = lineProject("away", 700);
  const std::string code = lineCodeFile("away");
  const std::string numberedErr = linePath("away-numbered.err"),
                    plainErr = linePath("away-plain.err");
  Process withSerials({"/bin/sh", "-c",
                       "exec '" + std::string(VORISP_EXE) + "' download --project '" + project +
                           "' -p " + numbered.pty + " --db '" + server.url + "' --repeat 2>" +
                           numberedErr});
  Process recordOnly({"/bin/sh", "-c",
                      "exec '" + std::string(VORISP_EXE) + "' download -m " + kLineModel + " -p " +
                          plain.pty + " --db '" + server.url + "' --repeat '" + code + "' 2>" +
                          plainErr});
  // Two chips each with the store there, then it goes away.
  auto countChips = [](Process& p, const char* start, int count) {
    int n = 0;
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (n < count && std::chrono::steady_clock::now() < deadline)
      if (p.readLine(5000ms).rfind(start, 0) == 0) ++n;
    return n;
  };
  const int numberedChips = countChips(withSerials, "serial number ", 2);
  const int plainChips = countChips(recordOnly, "chip ", 2);
  ASSERT_EQ(numberedChips, 2);
  ASSERT_GE(plainChips, 2);
  server.stop();

  // The port that needs numbers stops at its next chip, with the reason.
  const std::string numberedOut = withSerials.readAll(15000ms);
  EXPECT_EQ(withSerials.wait(5000ms), 1) << numberedOut;  // a failed download, not bad input
  const std::string numberedText = slurp(numberedErr);
  EXPECT_NE(numberedText.find("the serial numbers could not be reserved"), std::string::npos)
      << numberedText;
  EXPECT_NE(numberedText.find("nothing was written to the chip"), std::string::npos);
  letChipsSettle();
  EXPECT_EQ(numbered.held().serials, (std::vector<std::string>{"00000700", "00000701"}));

  // The port without numbers goes on programming; its record writes are warnings.
  EXPECT_EQ(countChips(recordOnly, "chip ", 2), 2);
  recordOnly.signal(SIGINT);
  recordOnly.readAll(5000ms);
  EXPECT_EQ(recordOnly.wait(3000ms), 3);
  const std::string plainText = slurp(plainErr);
  EXPECT_NE(plainText.find("warning: the production record was not written"), std::string::npos)
      << plainText;
  EXPECT_NE(plainText.find("the download's result stands"), std::string::npos);
}

// A store that cannot give the chip its number is an outage: the download failed (exit 1, not
// the status of bad input), names the store and leaves the chip unwritten.
TEST(ProductionCli, AnUnusableStoreFailsTheDownloadBeforeTheChip) {
  const std::string db = linePath("damaged.sqlite");
  std::ofstream(db, std::ios::binary | std::ios::trunc) << std::string(4096, 'x');
  LineChip chip(4);
  ASSERT_FALSE(chip.pty.empty());
  const CliOutcome r = runCli(VORISP_EXE,
                              {"--timeout", "10", "download", "--project",
                               lineProject("damaged", 1), "-p", chip.pty, "--db", db},
                              linePath("damaged.err"));
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("the serial numbers could not be reserved"), std::string::npos) << r.err;
  EXPECT_TRUE(chip.held().serials.empty());
  std::remove(db.c_str());
}

TEST(ProductionCli, LogFiltersByTimeAndRefusesWhatIsNoTime) {
  const std::string db = linePath("log.sqlite");
  std::remove(db.c_str());
  LineChip chip(3);
  ASSERT_FALSE(chip.pty.empty());
  const std::string project = lineProject("log", 1);
  const CliOutcome run = runCli(VORISP_EXE,
                                {"download", "--project", project, "-p", chip.pty, "--db", db,
                                 "--serial-state", linePath("log.state")},
                                linePath("logrun.err"));
  // --serial-state with --db is refused; without it the record's counter numbers the chip.
  EXPECT_EQ(run.status, 2) << run.err;
  const CliOutcome ok =
      runCli(VORISP_EXE,
             {"download", "--project", project, "-p", chip.pty, "--db", db, "--station", "a,\"b\""},
             linePath("logrun.err"));
  ASSERT_EQ(ok.status, 0) << ok.err;
  struct Case {
    std::vector<std::string> args;
    int status;
    const char* has;
  } cases[] = {
      {{"log", "--db", db, "--csv"}, 0, "\r\n2"},  // a header, then the row
      {{"log", "--db", db, "--csv", "--since", "1h"}, 0, ",\"a,\"\"b\"\"\","},
      {{"log", "--db", db, "--since", "2999-01-01"}, 0, "time "},  // only the header
      {{"--json", "log", "--db", db, "--since", "2000-01-01 00:00"}, 0, "\"serials\":\"code=1\""},
      {{"log", "--db", db, "--since", "yesterday"}, 2, ""},
      {{"--json", "log", "--db", linePath("none.sqlite")},
       0,
       "{\"ok\":true,\"exit\":0,\"rows\":0}"},
  };
  for (const Case& c : cases) {
    const CliOutcome r = runCli(VORISP_EXE, c.args, linePath("log.err"));
    EXPECT_EQ(r.status, c.status) << c.args.back() << r.err;
    EXPECT_NE(r.out.find(c.has), std::string::npos) << c.args.back() << "\n" << r.out;
  }
  const CliOutcome late =
      runCli(VORISP_EXE, {"log", "--db", db, "--since", "2999-01-01"}, linePath("log.err"));
  EXPECT_EQ(late.out.find("M8-6K"), std::string::npos) << late.out;
  EXPECT_FALSE(std::filesystem::exists(linePath("none.sqlite")));

  // A server that is not there: the reason, without the password.
  const CliOutcome away = runCli(
      VORISP_EXE, {"log", "--db", "postgresql://line:s3cret@/p?host=" + linePath("no-server")},
      linePath("log.err"));
  EXPECT_EQ(away.status, 2);
  EXPECT_NE(away.err.find("postgresql://line:***@/p"), std::string::npos) << away.err;
  EXPECT_EQ(away.err.find("s3cret"), std::string::npos) << away.err;
}

}  // namespace
}  // namespace vor
