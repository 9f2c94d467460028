// The record's figures against a record made for the test with known counts: the total, the
// yield and rate, the failures by stage and cause, every breakdown, the filters, the rows view
// and the time parse the rates stand on; on SQLite and, when scripts/test has started one
// (VOR_TEST_PG), on a database of its own on the throw-away PostgreSQL server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "TestDatabases.h"
#include "production/ProductionStore.h"
#include "production/RecordStats.h"

namespace vor {
namespace {

using test::StoreKind;

ProductionRow row(const char* time, const char* station, const char* port, bool ok,
                  const char* stage = "done", const char* cause = "none") {
  return {time,
          station,
          port,
          "M8-6K-E2K",
          "0102030405060A",
          "7.2.5T",
          std::string(64, 'a'),
          "",
          ok ? "ok" : "failed",
          ok ? "done" : stage,
          ok ? "none" : cause,
          900,
          "",
          -1};
}

// Station s1: p1 six chips 10:00..10:25 (the last one's handshake timed out), p2 four chips
// 10:02..10:17 (two failed programming with a wrong answer); station s2: p1 five chips
// 11:00..11:40 (the last one's handshake timed out). 15 chips, 11 ok, over 100 minutes.
std::vector<ProductionRow> knownRecord() {
  return {
      row("2026-05-04T10:00:00.000Z", "s1", "p1", true),
      row("2026-05-04T10:02:00.000Z", "s1", "p2", true),
      row("2026-05-04T10:05:00.000Z", "s1", "p1", true),
      row("2026-05-04T10:07:00.000Z", "s1", "p2", false, "programming", "wrong-answer"),
      row("2026-05-04T10:10:00.000Z", "s1", "p1", true),
      row("2026-05-04T10:12:00.000Z", "s1", "p2", false, "programming", "wrong-answer"),
      row("2026-05-04T10:15:00.000Z", "s1", "p1", true),
      row("2026-05-04T10:17:00.000Z", "s1", "p2", true),
      row("2026-05-04T10:20:00.000Z", "s1", "p1", true),
      row("2026-05-04T10:25:00.000Z", "s1", "p1", false, "handshake", "timeout"),
      row("2026-05-04T11:00:00.000Z", "s2", "p1", true),
      row("2026-05-04T11:10:00.000Z", "s2", "p1", true),
      row("2026-05-04T11:20:00.000Z", "s2", "p1", true),
      row("2026-05-04T11:30:00.000Z", "s2", "p1", true),
      row("2026-05-04T11:40:00.000Z", "s2", "p1", false, "handshake", "timeout"),
  };
}

class StatsTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    std::string url;
    if (GetParam().postgres) {
      url = test::freshPostgresDatabase("stats");
      if (url.empty()) GTEST_SKIP() << "VOR_TEST_PG is not set: no PostgreSQL server to test";
    } else {
      const auto dir = std::filesystem::path(::testing::TempDir()) /
                       ("stats-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::remove_all(dir);
      url = (dir / "production.sqlite").string();
    }
    std::string error;
    store_ = openProductionStore(url, error);
    ASSERT_TRUE(store_) << error;
    // Appended out of time order: the figures must not depend on the order rows came in.
    std::vector<ProductionRow> rows = knownRecord();
    std::swap(rows[0], rows[14]);
    for (const ProductionRow& r : rows) ASSERT_TRUE(store_->append(r, error)) << error;
  }
  RecordStats stats(const RecordFilter& filter, StatsBy by = StatsBy::None) {
    RecordStats s;
    std::string error;
    EXPECT_TRUE(recordStats(*store_, filter, by, s, error)) << error;
    return s;
  }
  std::unique_ptr<ProductionStore> store_;
};

TEST_P(StatsTest, TheTotalAndTheFailuresByStageAndCause) {
  const RecordStats s = stats({});
  EXPECT_EQ(s.total.chips, 15);
  EXPECT_EQ(s.total.ok, 11);
  EXPECT_EQ(s.total.failed(), 4);
  EXPECT_EQ(s.total.first, "2026-05-04T10:00:00.000Z");
  EXPECT_EQ(s.total.last, "2026-05-04T11:40:00.000Z");
  EXPECT_NEAR(s.total.yieldPercent(), 73.33, 0.01);
  EXPECT_NEAR(s.total.chipsPerHour(), 9.0, 1e-9);  // 15 chips in 100 minutes
  ASSERT_EQ(s.failures.size(), 2u);
  // Two of each: the stage's name decides.
  EXPECT_EQ(s.failures[0].stage, "handshake");
  EXPECT_EQ(s.failures[0].cause, "timeout");
  EXPECT_EQ(s.failures[0].chips, 2);
  EXPECT_EQ(s.failures[1].stage, "programming");
  EXPECT_EQ(s.failures[1].cause, "wrong-answer");
  EXPECT_EQ(s.failures[1].chips, 2);
  EXPECT_TRUE(s.lines.empty());
}

TEST_P(StatsTest, EveryBreakdownCountsItsLines) {
  struct Expected {
    std::string key;
    int64_t chips, ok;
    double perHour;
  };
  const struct {
    StatsBy by;
    std::vector<Expected> lines;
  } cases[] = {
      {StatsBy::Port, {{"p1", 11, 9, 6.6}, {"p2", 4, 2, 16.0}}},
      {StatsBy::Station, {{"s1", 10, 7, 24.0}, {"s2", 5, 4, 7.5}}},
      // An hour's rate is its count.
      {StatsBy::Hour, {{"2026-05-04T10", 10, 7, 10.0}, {"2026-05-04T11", 5, 4, 5.0}}},
      {StatsBy::Cause,
       {{"none", 11, 11, 11 * 60 / 90.0}, {"timeout", 2, 0, 1.6}, {"wrong-answer", 2, 0, 24.0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(statsByKey(c.by));
    const RecordStats s = stats({}, c.by);
    EXPECT_EQ(s.total.chips, 15);
    ASSERT_EQ(s.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(s.lines[i].key, c.lines[i].key);
      EXPECT_EQ(s.lines[i].chips, c.lines[i].chips);
      EXPECT_EQ(s.lines[i].ok, c.lines[i].ok);
      EXPECT_NEAR(s.lines[i].chipsPerHour(), c.lines[i].perHour, 1e-9) << c.lines[i].key;
    }
  }
}

TEST_P(StatsTest, FiltersPickTheirRows) {
  const struct {
    const char* what;
    RecordFilter filter;
    int64_t chips, ok;
  } cases[] = {
      {"since an hour", {"2026-05-04T11", "", "", "", "", ""}, 5, 4},
      {"until a minute", {"", "2026-05-04T10:10", "", "", "", ""}, 4, 3},
      {"a time span", {"2026-05-04T10:05", "2026-05-04T11:00", "", "", "", ""}, 8, 5},
      {"a station's failures", {"", "", "s1", "", "failed", ""}, 3, 0},
      {"a port and a cause", {"", "", "", "p2", "", "wrong-answer"}, 2, 0},
      {"a station and a port", {"", "", "s2", "p2", "", ""}, 0, 0},
      {"a value that is SQL", {"", "", "s1' OR '1'='1", "", "", ""}, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const RecordStats s = stats(c.filter, StatsBy::Port);
    EXPECT_EQ(s.total.chips, c.chips);
    EXPECT_EQ(s.total.ok, c.ok);
    int64_t failures = 0;
    for (const FailureCount& f : s.failures) failures += f.chips;
    EXPECT_EQ(failures, c.chips - c.ok);
  }
  // Nothing picked: no span, no rate, no lines.
  const RecordStats none = stats({"", "", "nobody", "", "", ""}, StatsBy::Hour);
  EXPECT_EQ(none.total.first, "");
  EXPECT_EQ(none.total.chipsPerHour(), 0);
  EXPECT_EQ(none.total.yieldPercent(), 0);
  EXPECT_TRUE(none.lines.empty());
}

TEST_P(StatsTest, TheRowsViewGivesTheNewestFirstOrAllOldestFirst) {
  std::vector<std::string> times;
  std::string error;
  auto collect = [&](const ProductionRow& r) {
    times.push_back(r.time);
    return true;
  };
  ASSERT_TRUE(visitRecord(*store_, {}, 3, collect, error)) << error;
  EXPECT_EQ(times, (std::vector<std::string>{"2026-05-04T11:40:00.000Z", "2026-05-04T11:30:00.000Z",
                                             "2026-05-04T11:20:00.000Z"}));
  times.clear();
  RecordFilter failed;
  failed.result = "failed";
  ASSERT_TRUE(visitRecord(*store_, failed, 0, collect, error)) << error;
  EXPECT_EQ(times,
            (std::vector<std::string>{"2026-05-04T10:07:00.000Z", "2026-05-04T10:12:00.000Z",
                                      "2026-05-04T10:25:00.000Z", "2026-05-04T11:40:00.000Z"}));
  // A visitor that has enough stops the query; the row comes back whole.
  std::vector<ProductionRow> first;
  ASSERT_TRUE(visitRecord(
      *store_, failed, 0,
      [&](const ProductionRow& r) {
        first.push_back(r);
        return false;
      },
      error));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], knownRecord()[3]);
}

INSTANTIATE_TEST_SUITE_P(Stores, StatsTest,
                         ::testing::Values(StoreKind{"Sqlite", false}, StoreKind{"Postgres", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(ProductionStats, RecordTimesAndBreakdownNames) {
  EXPECT_EQ(recordTimeMs("1970-01-01T00:00:01.5Z"), 1500);
  EXPECT_EQ(recordTimeMs("2026-05-04T10:00:00.000Z") - recordTimeMs("2026-05-04"), 36000000);
  EXPECT_EQ(recordTimeMs("2026-05-04T10"), recordTimeMs("2026-05-04T10:00:00Z"));
  EXPECT_EQ(recordTimeMs("yesterday"), -1);
  EXPECT_EQ(recordTimeMs(""), -1);
  for (StatsBy by : {StatsBy::Port, StatsBy::Station, StatsBy::Cause, StatsBy::Hour}) {
    StatsBy back = StatsBy::None;
    EXPECT_TRUE(parseStatsBy(statsByKey(by), back));
    EXPECT_EQ(back, by);
  }
  StatsBy by = StatsBy::Port;
  EXPECT_FALSE(parseStatsBy("model", by));
  EXPECT_FALSE(parseStatsBy("", by));
  // A single chip, or chips within one second, make no rate.
  StatsLine one{"", 1, 1, "2026-05-04T10:00:00.000Z", "2026-05-04T10:00:00.000Z"};
  EXPECT_EQ(one.chipsPerHour(), 0);
  StatsLine burst{"", 2, 2, "2026-05-04T10:00:00.000Z", "2026-05-04T10:00:00.900Z"};
  EXPECT_EQ(burst.chipsPerHour(), 0);
}

}  // namespace
}  // namespace vor
