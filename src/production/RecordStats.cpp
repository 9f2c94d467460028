/*
 * Reads and checks record times, and turns query results into statistics and rows. recordStats
 * runs up to three queries from RecordSql.h through the store's select and converts their text
 * columns to figures; visitRecord does the same for whole rows, and rowsSince collects what it
 * visits. The time functions serve both ends: recordTimeFrom prepares typed text for a filter, and
 * recordTimeMs gives StatsLine the span for its rate.
 */
#include "production/RecordStats.h"

#include <ctime>
#include <regex>

#include "production/ProductionStore.h"

namespace vor {

namespace {

// Indexed by the value of StatsBy, so the order has to follow the enum. The empty entry stands for
// None, and parseStatsBy starts after it, so empty text is no key.
constexpr const char* kByKeys[] = {"", "port", "station", "cause", "hour"};

int64_t number(const std::string& text) {
  // A NULL column arrives as empty text and counts as 0.
  return text.empty() ? 0 : std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

const char* statsByKey(StatsBy by) {
  return kByKeys[static_cast<int>(by)];
}

bool parseStatsBy(const std::string& text, StatsBy& by) {
  for (int i = 1; i < 5; ++i) {
    if (text == kByKeys[i]) {
      by = static_cast<StatsBy>(i);
      return true;
    }
  }
  return false;
}

int64_t recordTimeMs(const std::string& time) {
  // The nested optional groups let the time stop after the day, hour, minute or second, but a
  // fraction needs the seconds before it.
  static const std::regex form(
      R"((\d{4})-(\d{2})-(\d{2})(?:T(\d{2})(?::(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?)?Z?)");
  std::smatch m;
  if (!std::regex_match(time, m, form)) return -1;
  // Parts that were left out count as 0, so "2026-05-04T10" means 10:00:00.000.
  auto field = [&](int i) { return m[i].matched ? std::stoi(m[i]) : 0; };
  std::tm utc{};
  // std::tm counts years from 1900 and months from 0.
  utc.tm_year = field(1) - 1900;
  utc.tm_mon = field(2) - 1;
  utc.tm_mday = field(3);
  utc.tm_hour = field(4);
  utc.tm_min = field(5);
  utc.tm_sec = field(6);
  int ms = 0;
  if (m[7].matched) {
    std::string digits = m[7];
    // The digits are a decimal fraction, so they are filled up on the right: ".5" is 500 ms, not
    // 5.
    digits.resize(3, '0');
    ms = std::stoi(digits);
  }
  // timegm reads the fields as UTC; mktime would shift them by the machine's time zone.
  return static_cast<int64_t>(timegm(&utc)) * 1000 + ms;
}

namespace {

// Whether the fields of a YYYY-MM-DD[THH[:MM[:SS]]] text name a time that exists: the store
// compares texts, so 2026-13-45 would quietly select by a date no row can have.
bool realTime(const std::string& t) {
  const auto field = [&t](size_t at, size_t n) { return std::stoi(t.substr(at, n)); };
  const int year = field(0, 4), month = field(5, 2), day = field(8, 2);
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February has 29 days in the table, and the leap rule then refuses the 29th in other years:
  // 2000 has one, 2100 does not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  if (day > kDays[month - 1] || (month == 2 && day == 29 && !leap)) return false;
  // The length tells which fields are there: 13 characters reach through the hour, 16 through the
  // minutes, 19 through the seconds. A closing Z adds one and does not reach the next step.
  if (t.size() >= 13 && field(11, 2) > 23) return false;
  if (t.size() >= 16 && field(14, 2) > 59) return false;
  return t.size() < 19 || field(17, 2) <= 59;
}

}  // namespace

bool recordTimeFrom(const std::string& text, int64_t nowS, std::string& time, bool* impossible) {
  if (impossible) *impossible = false;
  static const std::regex age(R"((\d{1,6})([smhd]))");
  static const std::regex when(R"(\d{4}-\d{2}-\d{2}([T ]\d{2}(:\d{2}(:\d{2}(\.\d{1,3})?)?)?)?Z?)");
  std::smatch m;
  time.clear();
  if (text.empty()) return true;
  if (std::regex_match(text, m, age)) {
    const long n = std::stol(m[1]);
    // 8h gives 8 * 3600, that is 28800 seconds before nowS.
    const long unit = m[2] == "s" ? 1 : m[2] == "m" ? 60 : m[2] == "h" ? 3600 : 86400;
    const std::time_t at = static_cast<std::time_t>(nowS - n * unit);
    std::tm utc{};
    gmtime_r(&at, &utc);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &utc);
    time = buf;
    return true;
  }
  if (!std::regex_match(text, when)) return false;
  // Called after the pattern has matched, because realTime converts digits at fixed positions
  // without checking them.
  if (!realTime(text)) {
    if (impossible) *impossible = true;
    return false;
  }
  // Stored times are UTC with a "T": compare like with like.
  time = text;
  if (time.size() > 10) time[10] = 'T';
  // In a text comparison "10:11:12Z" sorts after "10:11:12.345Z", since Z is greater than the dot,
  // and would miss rows of that second. Without the Z it is a prefix and sorts before them.
  if (time.back() == 'Z') time.pop_back();
  return true;
}

double StatsLine::yieldPercent() const {
  return chips > 0 ? 100.0 * static_cast<double>(ok) / static_cast<double>(chips) : 0;
}

double StatsLine::chipsPerHour() const {
  // An hour's line is that hour's count, however its chips were spread in it.
  if (key.size() == 13 && key[10] == 'T' && recordTimeMs(key) >= 0)
    return static_cast<double>(chips);
  const int64_t from = recordTimeMs(first), to = recordTimeMs(last);
  // An unreadable first time gives -1. An unreadable last one makes the difference negative, which
  // the same test for a second catches.
  if (from < 0 || to - from < 1000) return 0;
  // The span is in milliseconds: 30 chips in 1800000 ms make 60 an hour.
  return static_cast<double>(chips) * 3600000.0 / static_cast<double>(to - from);
}

bool recordStats(ProductionStore& store, const RecordFilter& filter, StatsBy by, RecordStats& stats,
                 std::string& error) {
  // Cleared first, so a failed call leaves no figures of an earlier one.
  stats = {};
  stats.by = by;
  const SqlDialect d = store.dialect();
  // at is where the four figures begin: 0 for the total, 1 where the key column comes first.
  auto lineOf = [](const std::vector<std::string>& c, size_t at) {
    StatsLine line;
    line.chips = number(c[at]);
    line.ok = number(c[at + 1]);
    line.first = c[at + 2];
    line.last = c[at + 3];
    return line;
  };
  // Counting without a group gives one row even when nothing matches, so the total then has 0
  // chips and empty times.
  bool ok = store.select(
      countRowsSql(d, filter, StatsBy::None),
      [&](const std::vector<std::string>& c) {
        if (c.size() >= 4) stats.total = lineOf(c, 0);
        return true;
      },
      error);
  // Skipped once a query has failed, which keeps the first error.
  ok = ok && store.select(
                 countFailuresSql(d, filter),
                 [&](const std::vector<std::string>& c) {
                   if (c.size() >= 3) stats.failures.push_back({c[0], c[1], number(c[2])});
                   return true;
                 },
                 error);
  if (ok && by != StatsBy::None) {
    ok = store.select(
        countRowsSql(d, filter, by),
        [&](const std::vector<std::string>& c) {
          if (c.size() < 5) return true;
          StatsLine line = lineOf(c, 1);
          line.key = c[0];
          stats.lines.push_back(std::move(line));
          return true;
        },
        error);
  }
  return ok;
}

bool visitRecord(ProductionStore& store, const RecordFilter& filter, size_t newest,
                 const std::function<bool(const ProductionRow&)>& each, std::string& error) {
  return store.select(
      rowsSql(store.dialect(), filter, newest),
      [&](const std::vector<std::string>& c) {
        if (c.size() < 14) return true;
        // A NULL exit status (no command ran) comes as empty text.
        const int dataExit = c[13].empty() ? -1 : static_cast<int>(number(c[13]));
        // Filled by position: the columns of rowsSql and the members of ProductionRow must keep
        // the same order.
        const ProductionRow r{c[0], c[1], c[2], c[3],  c[4],          c[5],  c[6],
                              c[7], c[8], c[9], c[10], number(c[11]), c[12], dataExit};
        return each(r);
      },
      error);
}

bool ProductionStore::rowsSince(const std::string& since, std::vector<ProductionRow>& rows,
                                std::string& error) {
  // Emptied before the query; if the store fails midway, the rows read until then stay in it.
  rows.clear();
  RecordFilter filter;
  filter.since = since;
  return visitRecord(
      *this, filter, 0,
      [&rows](const ProductionRow& row) {
        rows.push_back(row);
        return true;
      },
      error);
}

}  // namespace vor
