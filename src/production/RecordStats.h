#pragma once
// The record at a glance: the rows a filter picks, and the figures a line asks for all day:
// chips per hour, yield, the failures by stage and cause, by port, station or hour. The store
// counts in its own SQL (one pass over an index that holds every column the figures need), so
// a record of a million rows answers as fast as the database itself can; `vorisp log --stats`
// and the window's statistics take their figures from here and so always agree.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vor {

class ProductionStore;
struct ProductionRow;

// Which rows: every field empty picks them all. Values are compared exactly and travel as
// query parameters.
struct RecordFilter {
  std::string since;  // at or after this time (the record's form, or a prefix: "2026-05-04")
  std::string until;  // before this time
  std::string station, port;
  std::string result;  // "ok" or "failed"
  std::string cause;   // a cause key: "timeout", "wrong-answer", …

  friend bool operator==(const RecordFilter&, const RecordFilter&) = default;
};

// What the lines of a breakdown stand for.
enum class StatsBy { None, Port, Station, Cause, Hour };

// "port", "station", "cause", "hour"; the parse gives false for anything else.
const char* statsByKey(StatsBy by);
bool parseStatsBy(const std::string& text, StatsBy& by);

struct StatsLine {
  std::string key;  // the port, station, cause or hour ("2026-05-04T10"); empty for the total
  int64_t chips = 0, ok = 0;
  std::string first, last;  // the times of the first and the last row

  int64_t failed() const { return chips - ok; }
  // The good chips in percent of all; 0 without chips.
  double yieldPercent() const;
  // The chips over the time from the first row to the last; an hour's line is that hour's
  // count. 0 while the span is under a second (one chip says nothing of a rate).
  double chipsPerHour() const;
};

struct FailureCount {
  std::string stage, cause;
  int64_t chips = 0;
};

struct RecordStats {
  StatsLine total;
  std::vector<FailureCount> failures;  // by stage and cause, most first
  StatsBy by = StatsBy::None;
  std::vector<StatsLine> lines;  // the breakdown by `by`, in the key's order
};

// Counts the filtered record: the total, the failures and, unless by is None, the breakdown.
// False with the reason when the store failed.
bool recordStats(ProductionStore& store, const RecordFilter& filter, StatsBy by, RecordStats& stats,
                 std::string& error);

// The rows the filter picks, oldest first, or (newest > 0) the newest ones, newest first; each
// row goes to each until it returns false. False with the reason when the store failed.
bool visitRecord(ProductionStore& store, const RecordFilter& filter, size_t newest,
                 const std::function<bool(const ProductionRow&)>& each, std::string& error);

// The record's time form for what a person typed: a UTC time YYYY-MM-DD[THH[:MM[:SS]]] (a space
// for the T, a Z at the end allowed) or an age before nowS (seconds since 1970): 30m, 8h, 7d.
// Empty stays empty; false for anything else.
// impossible, when given, says that a text of a time's form names none (2026-13-45).
bool recordTimeFrom(const std::string& text, int64_t nowS, std::string& time,
                    bool* impossible = nullptr);

// The milliseconds since 1970 of a record time ("2026-05-04T10:11:12.345Z", or a prefix of
// it); -1 when it is none.
int64_t recordTimeMs(const std::string& time);

}  // namespace vor
