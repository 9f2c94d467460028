/*
 * Builds the count, failure and row queries for SQLite or PostgreSQL. Each builder joins fixed
 * text with the clause from whereClause, which appends the filter's values to the query's params
 * while it writes their placeholders, so numbers and values stay in step. The dialects differ in
 * placeholders, casts and time formatting; the columns come out in the same order for both.
 */
#include "production/RecordSql.h"

namespace vor {

namespace {

// The record time as the rows carry it: PostgreSQL keeps a timestamptz.
std::string timeText(SqlDialect d, const std::string& column) {
  // SQLite holds the time as text in the record's form already, so the column is used as it is.
  if (d == SqlDialect::Sqlite) return column;
  return "to_char(" + column + " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.MS\"Z\"')";
}

std::string keyColumn(SqlDialect d, StatsBy by) {
  switch (by) {
    case StatsBy::Port:
      return "port";
    case StatsBy::Station:
      return "station";
    case StatsBy::Cause:
      return "cause";
    case StatsBy::Hour:
      // The first 13 characters reach through the hour: "2026-05-04T10:11:12.345Z" gives
      // "2026-05-04T10".
      return d == SqlDialect::Sqlite ? "substr(time, 1, 13)"
                                     : "to_char(time AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24')";
    case StatsBy::None:
      break;
  }
  // An empty key tells countRowsSql to leave out the key column and the grouping.
  return {};
}

// " WHERE …" for the filled fields of the filter (and extra), the values in params.
std::string whereClause(SqlDialect d, const RecordFilter& f, std::vector<std::string>& params,
                        const std::string& extra = {}) {
  std::string where;
  auto add = [&](const char* condition, const std::string& value, const char* cast = "") {
    if (value.empty()) return;
    params.push_back(value);
    // Taken after the push, so it is the value's position counted from 1. With just until and
    // station filled, PostgreSQL gets "time < $1::timestamptz AND station = $2".
    const std::string n = std::to_string(params.size());
    where += std::string(where.empty() ? " WHERE " : " AND ") + condition +
             (d == SqlDialect::Sqlite ? "?" + n : "$" + n + cast);
  };
  // SQLite compares the text, so a prefix picks its hour; PostgreSQL reads an hour as a time
  // only with its minutes.
  auto time = [d](const std::string& t) {
    return d == SqlDialect::Postgres && t.size() == 13 && t[10] == 'T' ? t + ":00" : t;
  };
  // The lower bound is included and the upper one is not, so two adjoining ranges share no row.
  add("time >= ", time(f.since), "::timestamptz");
  add("time < ", time(f.until), "::timestamptz");
  add("station = ", f.station);
  add("port = ", f.port);
  add("result = ", f.result);
  add("cause = ", f.cause);
  if (!extra.empty()) where += (where.empty() ? " WHERE " : " AND ") + extra;
  return where;
}

}  // namespace

SqlQuery countRowsSql(SqlDialect d, const RecordFilter& filter, StatsBy by) {
  SqlQuery q;
  const std::string key = keyColumn(d, by);
  // The CASE has no ELSE and gives NULL for other results, which COUNT skips; that leaves the good
  // chips.
  q.text = "SELECT " + (key.empty() ? std::string() : key + ", ") +
           "COUNT(*), COUNT(CASE WHEN result = 'ok' THEN 1 END), " + timeText(d, "MIN(time)") +
           ", " + timeText(d, "MAX(time)") + " FROM production_record" +
           whereClause(d, filter, q.params);
  if (!key.empty()) q.text += " GROUP BY 1 ORDER BY 1";
  return q;
}

SqlQuery countFailuresSql(SqlDialect d, const RecordFilter& filter) {
  SqlQuery q;
  // Equal counts are ordered by stage and cause, so that the list does not change order between
  // calls.
  q.text = "SELECT stage, cause, COUNT(*) FROM production_record" +
           whereClause(d, filter, q.params, "result <> 'ok'") +
           " GROUP BY stage, cause ORDER BY 3 DESC, 1, 2";
  return q;
}

SqlQuery rowsSql(SqlDialect d, const RecordFilter& filter, size_t newest) {
  SqlQuery q;
  q.text = "SELECT " + timeText(d, "time") +
           ", station, port, model, chip_id, firmware, image_sha256, serials, result, stage,"
           " cause, duration_ms, data_sha256, data_exit FROM production_record" +
           whereClause(d, filter, q.params);
  // The id settles the order of rows with the same time. The limit can stand in the text because
  // it is a number, not text from the filter.
  q.text += newest > 0 ? " ORDER BY time DESC, id DESC LIMIT " + std::to_string(newest)
                       : std::string(" ORDER BY time, id");
  return q;
}

}  // namespace vor
