// A record written by the earlier form of the store (without the chip data's columns) is
// upgraded in place when opened, by several stations at the same moment, and keeps its rows;
// on SQLite and, when scripts/test has started one (VOR_TEST_PG), on a database of its own on
// the throw-away PostgreSQL server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "TestDatabases.h"
#include "production/ProductionStore.h"
#include "production/RecordStats.h"

namespace vor {
namespace {

using test::StoreKind;

// The table as the earlier store made it, with one chip of its.
constexpr const char* kOldTable =
    "CREATE TABLE production_record ("
    " id %s PRIMARY KEY%s, time %s NOT NULL, station TEXT NOT NULL,"
    " port TEXT NOT NULL, model TEXT NOT NULL, chip_id TEXT NOT NULL, firmware TEXT NOT NULL,"
    " image_sha256 TEXT NOT NULL, serials TEXT NOT NULL, result TEXT NOT NULL,"
    " stage TEXT NOT NULL, cause TEXT NOT NULL, duration_ms %s NOT NULL);\n"
    "CREATE INDEX production_record_time ON production_record (time);\n"
    "INSERT INTO production_record (time, station, port, model, chip_id, firmware,"
    " image_sha256, serials, result, stage, cause, duration_ms) VALUES"
    " ('2031-05-04T10:11:12.345Z', 'old', 'ttyUSB0', 'M8-6K-E2K', '0102030405060A', '7.2.5T',"
    " 'ab', 'code=7', 'ok', 'done', 'none', 812);\n";

ProductionRow oldRow() {
  return {"2031-05-04T10:11:12.345Z",
          "old",
          "ttyUSB0",
          "M8-6K-E2K",
          "0102030405060A",
          "7.2.5T",
          "ab",
          "code=7",
          "ok",
          "done",
          "none",
          812,
          "",
          -1};
}

std::string scratch(const std::string& name) {
  return ::testing::TempDir() + "upgrade-" + std::to_string(::getpid()) + "-" + name;
}

int runSql(const std::string& program, const std::string& sql) {
  const std::string file = scratch("old.sql");
  std::ofstream(file) << sql;
  return std::system((program + " <'" + file + "' >/dev/null").c_str());
}

class UpgradeTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    char table[1024];
    if (GetParam().postgres) {
      const char* base = std::getenv("VOR_TEST_PG");
      if (!base || !*base) GTEST_SKIP() << "VOR_TEST_PG is not set: no PostgreSQL server to test";
      // A database of its own: the other tests' record already has the new columns.
      url_ = test::freshPostgresDatabase("upgrade");
      ASSERT_FALSE(url_.empty()) << "no database of its own on " << base;
      std::snprintf(table, sizeof table, kOldTable, "BIGSERIAL", "", "TIMESTAMPTZ", "BIGINT");
      ASSERT_EQ(runSql("psql -q -v ON_ERROR_STOP=1 '" + url_ + "'", table), 0);
    } else {
      if (::access("/usr/bin/sqlite3", X_OK) != 0) GTEST_SKIP() << "no sqlite3 shell";
      url_ = scratch("record.sqlite");
      std::filesystem::remove(url_);
      std::snprintf(table, sizeof table, kOldTable, "INTEGER", " AUTOINCREMENT", "TEXT", "INTEGER");
      ASSERT_EQ(runSql("/usr/bin/sqlite3 -bail '" + url_ + "'", table), 0);
    }
  }

  std::string url_;
};

TEST_P(UpgradeTest, StationsOpeningAnOldRecordTogetherAllGetItUpgraded) {
  constexpr int kStations = 6;
  std::vector<std::unique_ptr<ProductionStore>> stores(kStations);
  std::vector<std::string> errors(kStations);
  std::atomic<int> ready{0};
  std::vector<std::thread> stations;
  for (int i = 0; i < kStations; ++i) {
    stations.emplace_back([&, i] {
      ++ready;
      while (ready.load() < kStations) std::this_thread::yield();
      stores[i] = openProductionStore(url_, errors[i]);
    });
  }
  for (auto& t : stations) t.join();
  for (int i = 0; i < kStations; ++i) ASSERT_TRUE(stores[i]) << errors[i];

  ProductionRow fresh = oldRow();
  fresh.time = "2031-05-04T10:11:13.000Z";
  fresh.station = "new";
  fresh.dataSha256 = std::string(64, 'e');
  fresh.dataExit = 0;
  std::string error;
  ASSERT_TRUE(stores[1]->append(fresh, error)) << error;

  // Both reading paths: the rows of a time and the record's view.
  const std::vector<ProductionRow> expected{oldRow(), fresh};
  std::vector<ProductionRow> rows;
  ASSERT_TRUE(stores[0]->rowsSince("", rows, error)) << error;
  EXPECT_EQ(rows, expected);
  rows.clear();
  ASSERT_TRUE(visitRecord(
      *stores[kStations - 1], {}, 0,
      [&](const ProductionRow& r) {
        rows.push_back(r);
        return true;
      },
      error))
      << error;
  EXPECT_EQ(rows, expected);

  // Opened once more, the upgraded record is taken as it is.
  stores.clear();
  auto again = openProductionStore(url_, error);
  ASSERT_TRUE(again) << error;
  ASSERT_TRUE(again->rowsSince("", rows, error)) << error;
  EXPECT_EQ(rows, expected);
}

INSTANTIATE_TEST_SUITE_P(Stores, UpgradeTest,
                         ::testing::Values(StoreKind{"Sqlite", false}, StoreKind{"Postgres", true}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace vor
