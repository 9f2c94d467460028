// The production stores against real databases: an SQLite file in a temporary folder and, when
// scripts/test has started one (VOR_TEST_PG), a throw-away PostgreSQL server.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <thread>

#include "TestDatabases.h"
#include "production/ProductionStore.h"
#include "production/RecordExport.h"

namespace vor {
namespace {

using test::StoreKind;

class StoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (GetParam().postgres) {
      const char* url = std::getenv("VOR_TEST_PG");
      if (!url || !*url) GTEST_SKIP() << "VOR_TEST_PG is not set: no PostgreSQL server to test";
      url_ = url;
    } else {
      const auto dir = std::filesystem::path(::testing::TempDir()) /
                       ("store-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
      std::filesystem::remove_all(dir);
      url_ = (dir / "sub" / "production.sqlite").string();  // the folder is made on open
    }
    // Names of this run only: the PostgreSQL tests share one database.
    tag_ = std::to_string(::getpid()) + "-" + std::to_string(std::rand());
  }
  std::unique_ptr<ProductionStore> open() {
    std::string error;
    auto store = openProductionStore(url_, error);
    EXPECT_TRUE(store) << error;
    return store;
  }
  ProductionRow row(const std::string& time, const std::string& port) const {
    return {time,
            "station-" + tag_,
            port,
            "M8-6K-E2K",
            "0102030405060A",
            "7.2.5T",
            std::string(64, 'a'),
            "code=1234",
            "ok",
            "done",
            "none",
            812,
            "",
            -1};
  }
  std::vector<ProductionRow> rowsOfThisTest(ProductionStore& store, const std::string& since) {
    std::vector<ProductionRow> all, mine;
    std::string error;
    EXPECT_TRUE(store.rowsSince(since, all, error)) << error;
    for (const auto& r : all)
      if (r.station == "station-" + tag_) mine.push_back(r);
    return mine;
  }

  std::string url_, tag_;
};

TEST_P(StoreTest, AppendedRowsComeBackInTimeOrderFromTheirStart) {
  auto store = open();
  ASSERT_TRUE(store);
  std::string error;
  ProductionRow late = row("2031-05-04T10:11:12.345Z", "ttyUSB1");
  late.dataSha256 = std::string(64, 'd');
  late.dataExit = 0;
  ProductionRow early = row("2031-05-03T23:59:59.999Z", "ttyUSB0");
  early.result = "failed";
  early.stage = "handshake";
  early.cause = "timeout";
  early.serials = "";
  early.chipId = "";
  early.dataExit = 137;  // the chip-data command was killed and placed nothing
  ASSERT_TRUE(store->append(late, error)) << error;
  ASSERT_TRUE(store->append(early, error)) << error;
  EXPECT_EQ(rowsOfThisTest(*store, ""), (std::vector<ProductionRow>{early, late}));
  EXPECT_EQ(rowsOfThisTest(*store, "2031-05-04"), (std::vector<ProductionRow>{late}));
  EXPECT_EQ(rowsOfThisTest(*store, "2031-05-04T10:11:13.000Z"), std::vector<ProductionRow>{});
  // A second connection (another process) sees the same rows.
  auto other = open();
  ASSERT_TRUE(other);
  EXPECT_EQ(rowsOfThisTest(*other, ""), (std::vector<ProductionRow>{early, late}));
}

TEST_P(StoreTest, ACounterChangeIsStoredOnlyWhenAccepted) {
  auto store = open();
  ASSERT_TRUE(store);
  const std::string name = "code-" + tag_;
  std::string error;
  ASSERT_TRUE(store->updateCounters(
      {name},
      [&](CounterMap& c) {
        EXPECT_EQ(c.count(name), 0u);                                // a new counter
        c[name] = {"340282366920938463463374607431768211455", "7"};  // 2^128 - 1 fits
        return true;
      },
      error))
      << error;
  ASSERT_TRUE(store->updateCounters(
      {name},
      [&](CounterMap& c) {
        c[name].next = "999";
        return false;  // declined: nothing changes
      },
      error))
      << error;
  CounterMap seen;
  ASSERT_TRUE(store->updateCounters(
      {name, "other-" + tag_},
      [&](CounterMap& c) {
        seen = c;
        return false;
      },
      error))
      << error;
  EXPECT_EQ(seen, (CounterMap{{name, {"340282366920938463463374607431768211455", "7"}}}));
}

// The eight ports of a gang share one store and end their chips together: every row lands once,
// with its own fields, whether the store writes it alone or in one commit with others. Rows with
// and without chip data alternate, so that a row written after another keeps nothing of it.
TEST_P(StoreTest, RowsAppendedTogetherAllLandOnce) {
  constexpr int kPorts = 8, kEach = 40;
  auto store = open();
  ASSERT_TRUE(store);
  std::vector<std::thread> ports;
  std::atomic<int> failures{0};
  for (int p = 0; p < kPorts; ++p) {
    ports.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        ProductionRow r = row(recordTimeNow(), "port" + std::to_string(p));
        r.serials = "code=" + std::to_string(p * 1000 + i);
        if (i % 2 == 0) {
          r.dataSha256 = r.serials;
          r.dataExit = i;
        }
        std::string error;
        if (!store->append(r, error)) ++failures;
      }
    });
  }
  for (auto& t : ports) t.join();
  EXPECT_EQ(failures.load(), 0);
  std::set<std::string> serials;
  for (const ProductionRow& r : rowsOfThisTest(*store, "")) {
    EXPECT_TRUE(serials.insert(r.serials).second) << "twice: " << r.serials;
    const int number = std::stoi(r.serials.substr(5));
    EXPECT_EQ(r.port, "port" + std::to_string(number / 1000));
    const bool withData = number % 2 == 0;
    EXPECT_EQ(r.dataSha256, withData ? r.serials : "") << r.serials;
    EXPECT_EQ(r.dataExit, withData ? number % 1000 : -1) << r.serials;
  }
  EXPECT_EQ(serials.size(), static_cast<size_t>(kPorts * kEach));
}

// Eight connections (as eight processes or stations would hold) take 200 numbers from one
// counter at the same time: each number once, none skipped.
TEST_P(StoreTest, ConcurrentReservationsNeverShareANumber) {
  constexpr int kConnections = 8, kEach = 25;
  const std::string name = "shared-" + tag_;
  std::vector<std::vector<long>> taken(kConnections);
  std::vector<std::thread> threads;
  std::vector<std::unique_ptr<ProductionStore>> stores;
  for (int i = 0; i < kConnections; ++i) {
    stores.push_back(open());
    ASSERT_TRUE(stores.back());
  }
  for (int i = 0; i < kConnections; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < kEach; ++n) {
        std::string error;
        long value = -1;
        const bool ok = stores[i]->updateCounters(
            {name},
            [&](CounterMap& c) {
              auto& s = c[name];
              if (s.next.empty()) s = {"1", "1"};
              value = std::stol(s.next);
              s.next = std::to_string(value + 1);
              return true;
            },
            error);
        if (ok)
          taken[i].push_back(value);
        else
          ADD_FAILURE() << error;
      }
    });
  }
  for (auto& t : threads) t.join();
  std::set<long> all;
  for (const auto& t : taken)
    for (long v : t) EXPECT_TRUE(all.insert(v).second) << "issued twice: " << v;
  ASSERT_EQ(all.size(), static_cast<size_t>(kConnections * kEach));
  EXPECT_EQ(*all.begin(), 1);
  EXPECT_EQ(*all.rbegin(), kConnections * kEach);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreTest,
                         ::testing::Values(StoreKind{"Sqlite", false}, StoreKind{"Postgres", true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(SqliteStore, AFolderThatCannotBeMadeIsAClearError) {
  std::string error;
  EXPECT_FALSE(openSqliteStore("/proc/version/production.sqlite", error));
  EXPECT_NE(error.find("/proc/version/production.sqlite"), std::string::npos) << error;
}

TEST(PostgresStore, AServerThatIsNotThereIsAnErrorWithoutThePassword) {
  std::string error;
  const std::string dir = ::testing::TempDir() + "no-server-here";
  std::filesystem::create_directories(dir);
  auto store = openPostgresStore("postgresql://line:s3cret@/db?host=" + dir, error);
  EXPECT_FALSE(store);
  EXPECT_NE(error.find("postgresql://line:***@/db"), std::string::npos) << error;
  EXPECT_EQ(error.find("s3cret"), std::string::npos) << error;
}

TEST(StoreUrl, PasswordsAreMaskedInEveryForm) {
  struct Case {
    const char *url, *shown;
  } cases[] = {
      {"postgresql://line:s3cret@db.example/production",
       "postgresql://line:***@db.example/production"},
      {"postgres://line@db/production", "postgres://line@db/production"},
      {"postgresql://line:p@ss@db/p?sslmode=require", "postgresql://line:***@db/p?sslmode=require"},
      {"postgresql:///p?host=/run/pg&password=s3cret&user=x",
       "postgresql:///p?host=/run/pg&password=***&user=x"},
      {"postgresql:", "postgresql:"},
      {"host=db user=line password='s3 cret' dbname=p", "host=db user=line password=*** dbname=p"},
      {"/var/lib/vorisp/production.sqlite", "/var/lib/vorisp/production.sqlite"},
  };
  for (const Case& c : cases) EXPECT_EQ(maskedUrl(c.url), c.shown) << c.url;
  EXPECT_TRUE(isPostgresUrl("postgresql://x"));
  EXPECT_TRUE(isPostgresUrl("postgres://x"));
  EXPECT_FALSE(isPostgresUrl("./postgresql.sqlite"));
}

// libpq's own words about a URL it could not read, as it says them: the URL, the piece it
// stopped at (which it may cut elsewhere than the URL's own rules do) or the password alone.
TEST(StoreUrl, LibraryTextsKeepNoPassword) {
  struct Case {
    const char *url, *text, *shown;
  } cases[] = {
      {"postgresql://line:s3cret@[::1/p",
       "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
       "\"postgresql://line:s3cret@[::1/p\"",
       "end of string reached when looking for matching \"]\" in IPv6 host address in URI: "
       "\"postgresql://line:***@[::1/p\""},
      {"postgresql://line:s%zzcret@db/p", "invalid percent-encoded token: \"s%zzcret\"",
       "invalid percent-encoded token: \"***\""},
      {"postgresql://u:a/b@host/db", "invalid integer value \"a\" for connection option \"port\"",
       "invalid integer value \"***\" for connection option \"port\""},
      {"postgresql://line:p@ss@db/p", "could not translate host name \"ss@db\" to address",
       "could not translate host name \"***\" to address"},
      {"postgresql://line:p%40ss@db/p", "password p@ss was refused", "password *** was refused"},
      {"postgresql:///p?host=/run&password=zz9&port=x",
       "invalid integer value \"x\" for connection option \"port\" (password zz9)",
       "invalid integer value \"x\" for connection option \"port\" (password ***)"},
      // Nothing to hide: the text stays as it is.
      {"postgresql://line@db/p", "invalid URI query parameter: \"foo\"",
       "invalid URI query parameter: \"foo\""},
      {"postgresql://line:s3cret@db/p?foo=1", "invalid URI query parameter: \"foo\"",
       "invalid URI query parameter: \"foo\""},
  };
  for (const Case& c : cases) EXPECT_EQ(maskedStoreText(c.text, c.url), c.shown) << c.url;
}

TEST(PostgresStore, AMalformedUrlIsRefusedWithoutItsPassword) {
  const char* const urls[] = {
      "postgresql://line:s3cret@[::1/p",       "postgresql://line:s3cr%zzet@db/p",
      "postgresql://line:s3cret@db:port/p",    "postgresql://line:s3cret@db/p?sslmode=bogus",
      "postgresql://line:s3cret@db/p?bogus=1", "postgresql:///p?host=%&password=s3cret",
      "postgresql://line:s3/cret@db/p",
  };
  for (const char* url : urls) {
    std::string error;
    EXPECT_FALSE(openPostgresStore(url, error)) << url;
    EXPECT_FALSE(error.empty()) << url;
    EXPECT_EQ(error.find("s3"), std::string::npos) << url << ": " << error;
    EXPECT_EQ(error.find("cret"), std::string::npos) << url << ": " << error;
  }
}

TEST(RecordExport, CsvQuotesWhatNeedsQuotingAndJsonKeepsNumbers) {
  ProductionRow r{"2031-05-04T10:11:12.345Z",
                  "line \"A\", left",
                  "ttyUSB0",
                  "M8-6K-E2K",
                  "",
                  "7.2.5T",
                  "ab",
                  "code=1 eeprom=2",
                  "failed",
                  "programming",
                  "port-lost",
                  42,
                  "",
                  -1};
  const std::string csv = recordAsCsv({r});
  EXPECT_EQ(csv.substr(0, csv.find("\r\n")),
            "time,station,port,model,chip_id,firmware,image_sha256,serials,result,stage,cause,"
            "duration_ms,data_sha256,data_exit");
  EXPECT_NE(csv.find("\r\n2031-05-04T10:11:12.345Z,\"line \"\"A\"\", left\",ttyUSB0,M8-6K-E2K,,"
                     "7.2.5T,ab,code=1 eeprom=2,failed,programming,port-lost,42,,\r\n"),
            std::string::npos)
      << csv;
  const std::string json = recordRowJson(r);
  EXPECT_NE(json.find("\"station\":\"line \\\"A\\\", left\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"duration_ms\":42,"), std::string::npos) << json;
  EXPECT_EQ(json.find('\n'), std::string::npos);  // one line
}

// The chip data's two columns come last: empty (CSV) or "" and null (JSON) when no command ran,
// and an exit status of 0 is a number, not "none".
TEST(RecordExport, ChipDataComesLastAndNoneIsEmptyOrNull) {
  const struct {
    const char* sha;
    int exit;
    const char *csvEnd, *jsonEnd;
  } cases[] = {
      {"", -1, ",812,,\r\n", "\"duration_ms\":812,\"data_sha256\":\"\",\"data_exit\":null}"},
      {"5e1f", 0, ",812,5e1f,0\r\n",
       "\"duration_ms\":812,\"data_sha256\":\"5e1f\",\"data_exit\":0}"},
      {"", 137, ",812,,137\r\n", "\"data_sha256\":\"\",\"data_exit\":137}"},
  };
  for (const auto& c : cases) {
    ProductionRow r;
    r.time = "2031-05-04T10:11:12.345Z";
    r.durationMs = 812;
    r.dataSha256 = c.sha;
    r.dataExit = c.exit;
    const std::string line = recordCsvLine(r), json = recordRowJson(r);
    EXPECT_TRUE(line.ends_with(c.csvEnd)) << c.exit << ": " << line;
    EXPECT_TRUE(json.ends_with(c.jsonEnd)) << c.exit << ": " << json;
    // The table keeps its width: the data is for the exports.
    EXPECT_EQ(recordAsTable({r}).find("data_"), std::string::npos);
  }
}

}  // namespace
}  // namespace vor
