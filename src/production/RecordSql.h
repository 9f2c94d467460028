#pragma once
// The SQL of the record's queries, for both databases. Only fixed text goes into a statement;
// every value of a filter is a parameter. The benchmarks run the very same text in the sqlite3
// shell, so that the store's speed is measured against the database's own.
#include <string>
#include <vector>

#include "production/RecordStats.h"

namespace vor {

enum class SqlDialect { Sqlite, Postgres };

struct SqlQuery {
  std::string text;
  std::vector<std::string> params;  // $1/?1 onwards
};

// key, chips, ok, first, last: one line (no key column) for StatsBy::None, else one per key.
SqlQuery countRowsSql(SqlDialect dialect, const RecordFilter& filter, StatsBy by);
// stage, cause, chips of the failed rows, most first.
SqlQuery countFailuresSql(SqlDialect dialect, const RecordFilter& filter);
// The record's fourteen columns (a NULL exit status is empty text): oldest first, or (newest > 0)
// the newest rows, newest first.
SqlQuery rowsSql(SqlDialect dialect, const RecordFilter& filter, size_t newest);

}  // namespace vor
