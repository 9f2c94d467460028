#pragma once
// The production record and the shared serial counters of a production line: one row per
// programmed (or failed) chip, and counters from which every station and port takes its serial
// numbers without ever sharing one. An SQLite file serves the processes of one machine, a
// PostgreSQL database any number of stations.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "production/RecordSql.h"

namespace vor {

// One session of one chip, as the record keeps it.
struct ProductionRow {
  std::string time;  // UTC, "2026-05-04T10:11:12.345Z"
  std::string station, port, model, chipId, firmware, imageSha256;
  std::string serials;  // "code=1234 eeprom=256", empty without serial numbers
  std::string result;   // "ok" or "failed"
  std::string stage, cause;
  int64_t durationMs = 0;
  std::string dataSha256;  // SHA-256 (hex) of the bytes the chip-data command placed; empty: none
  int dataExit = -1;  // the chip-data command's exit status (128+signal when killed); -1: none ran

  friend bool operator==(const ProductionRow&, const ProductionRow&) = default;
};

// A counter's series: the first number and the next one to issue, in decimal (up to 128 bits).
struct CounterSeries {
  std::string start, next;
  friend bool operator==(const CounterSeries&, const CounterSeries&) = default;
};
using CounterMap = std::map<std::string, CounterSeries>;

class ProductionStore {
 public:
  virtual ~ProductionStore() = default;

  // Appends one row. False with the reason in error.
  virtual bool append(const ProductionRow& row, std::string& error) = 0;

  // Runs change on the named counters (those that exist are in the map; change may add and
  // alter entries) while no other process can read or change them, and stores what change left
  // when it returns true; false leaves every counter as it was. False (with the reason in
  // error) only when the store failed, in which case nothing was changed.
  virtual bool updateCounters(const std::vector<std::string>& names,
                              const std::function<bool(CounterMap&)>& change,
                              std::string& error) = 0;

  // The rows whose time is at or after since (same form as ProductionRow::time, or a prefix
  // such as "2026-05-04"; empty: all), oldest first: the query every view of the record reads.
  bool rowsSince(const std::string& since, std::vector<ProductionRow>& rows, std::string& error);

  // The SQL the queries of RecordSql.h are written in for this store.
  virtual SqlDialect dialect() const = 0;
  // Runs one of those queries and hands each row's columns as text (NULL as empty) to each,
  // until it returns false; each must not use the store. False with the reason in error.
  virtual bool select(const SqlQuery& query,
                      const std::function<bool(const std::vector<std::string>& columns)>& each,
                      std::string& error) = 0;
};

// "postgresql://…" or "postgres://…" (also a bare "postgresql:" that leaves everything to the
// libpq environment and service files); anything else is an SQLite file path.
bool isPostgresUrl(const std::string& url);

// The connection text with any password replaced by "***", for logs and messages.
std::string maskedUrl(const std::string& url);

// Where a PostgreSQL URL's user information holds a password ("u:PASSWORD@host"): [first, last)
// of url; none when it holds none there or url is no PostgreSQL URL.
std::optional<std::pair<size_t, size_t>> userInfoPassword(const std::string& url);

// A text of the database library about url with every password of url masked: the URL itself,
// any quoted piece that reaches into a password, and the password wherever else it appears.
// libpq repeats what it could not read of a URL, password included.
std::string maskedStoreText(const std::string& text, const std::string& url);

// Opens (and creates the tables of) the store the URL names. Null with the reason in error;
// the reason never holds the password.
std::unique_ptr<ProductionStore> openProductionStore(const std::string& url, std::string& error);

std::unique_ptr<ProductionStore> openSqliteStore(const std::string& path, std::string& error);
std::unique_ptr<ProductionStore> openPostgresStore(const std::string& url, std::string& error);

// The current time in the record's form.
std::string recordTimeNow();

}  // namespace vor
