// The record and the counters in PostgreSQL, shared by every station. A counter update locks
// the counters' rows (SELECT … FOR UPDATE) and writes them with UPDATE … RETURNING in one
// transaction, so no two stations ever take the same number. Every value travels as a query
// parameter; no SQL text is built from input.
#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "production/ProductionStore.h"
#include "support/SharedLibrary.h"

namespace vor {

namespace {

// libpq and the libraries it needs (TLS, Kerberos, LDAP) take longer to load than vorisp takes
// for most commands: they are loaded on the first PostgreSQL connection only.
struct LibPq {
  decltype(&::PQconnectdbParams) connectdbParams = nullptr;
  decltype(&::PQstatus) status = nullptr;
  decltype(&::PQerrorMessage) errorMessage = nullptr;
  decltype(&::PQfinish) finish = nullptr;
  decltype(&::PQreset) reset = nullptr;
  decltype(&::PQexecParams) execParams = nullptr;
  decltype(&::PQexec) exec = nullptr;
  decltype(&::PQresultStatus) resultStatus = nullptr;
  decltype(&::PQclear) clear = nullptr;
  decltype(&::PQntuples) ntuples = nullptr;
  decltype(&::PQgetvalue) getvalue = nullptr;
  decltype(&::PQgetisnull) getisnull = nullptr;
  decltype(&::PQnfields) nfields = nullptr;
  decltype(&::PQsetNoticeProcessor) setNoticeProcessor = nullptr;
};

LibPq gLibPq;

const LibPq& pq() {
  return gLibPq;
}

// False with the reason when the library is not there.
bool loadLibPq(std::string& error) {
  return bindOnce(
      gLibPq,
      [](LibPq& api) {
        static SharedLibrary lib("libpq.so.5", "libpq5");
        lib.bind(api.connectdbParams, "PQconnectdbParams");
        lib.bind(api.status, "PQstatus");
        lib.bind(api.errorMessage, "PQerrorMessage");
        lib.bind(api.finish, "PQfinish");
        lib.bind(api.reset, "PQreset");
        lib.bind(api.execParams, "PQexecParams");
        lib.bind(api.exec, "PQexec");
        lib.bind(api.resultStatus, "PQresultStatus");
        lib.bind(api.clear, "PQclear");
        lib.bind(api.ntuples, "PQntuples");
        lib.bind(api.getvalue, "PQgetvalue");
        lib.bind(api.getisnull, "PQgetisnull");
        lib.bind(api.nfields, "PQnfields");
        lib.bind(api.setNoticeProcessor, "PQsetNoticeProcessor");
        return lib.error();
      },
      &error);
}

// Times in UTC; a statement that waits longer than this (a lock another station holds, a
// server that hangs) fails, so a download waits for the record at most that long.
constexpr const char* kSessionSettings = "SET TIME ZONE 'UTC'; SET statement_timeout = '10s'";

// Serialises the creation of the tables: concurrent CREATE TABLE IF NOT EXISTS can collide.
constexpr const char* kSchemaLockKey = "80510018";
constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS production_record ("
    " id BIGSERIAL PRIMARY KEY, time TIMESTAMPTZ NOT NULL, station TEXT NOT NULL,"
    " port TEXT NOT NULL, model TEXT NOT NULL, chip_id TEXT NOT NULL, firmware TEXT NOT NULL,"
    " image_sha256 TEXT NOT NULL, serials TEXT NOT NULL, result TEXT NOT NULL,"
    " stage TEXT NOT NULL, cause TEXT NOT NULL, duration_ms BIGINT NOT NULL,"
    " data_sha256 TEXT NOT NULL DEFAULT '', data_exit INTEGER);"
    "CREATE INDEX IF NOT EXISTS production_record_time ON production_record (time);"
    // The statistics' columns in time order, so that their counts are an index-only scan.
    "CREATE INDEX IF NOT EXISTS production_record_stats ON production_record"
    " (time, result, stage, cause, port, station);"
    "CREATE TABLE IF NOT EXISTS serial_counter ("
    " name TEXT PRIMARY KEY, start NUMERIC(40, 0), next NUMERIC(40, 0));";

// A record made before it had every column. Its table is only altered when a column is missing:
// ALTER TABLE locks out every reader and writer of the record, and while it waits for a long
// query of another station, the appends of all stations would queue behind it.
constexpr const char* kAddedColumnsCount =
    "SELECT count(*) FROM pg_attribute WHERE attrelid = 'production_record'::regclass"
    " AND attname IN ('data_sha256', 'data_exit') AND attnum > 0 AND NOT attisdropped";
constexpr int kAddedColumns = 2;
constexpr const char* kAddColumns =
    "ALTER TABLE production_record ADD COLUMN IF NOT EXISTS data_sha256 TEXT NOT NULL DEFAULT '',"
    " ADD COLUMN IF NOT EXISTS data_exit INTEGER";

struct ResultFree {
  void operator()(PGresult* r) const { pq().clear(r); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// libpq's message on one line, as every message of ours is.
std::string trimmed(const char* message) {
  std::string s;
  for (const char* c = message ? message : ""; *c; ++c) {
    if (*c == '\t') continue;
    s += *c == '\n' ? ' ' : *c;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

class PostgresStore final : public ProductionStore {
 public:
  PostgresStore(PGconn* conn, std::string url)
      : conn_(conn), url_(std::move(url)), shown_(maskedUrl(url_)) {}
  ~PostgresStore() override { pq().finish(conn_); }

  bool prepare(std::string& error) {
    std::lock_guard lock(mutex_);
    if (!command(kSessionSettings, {}, error) || !command("BEGIN", {}, error)) return false;
    if (!query("SELECT pg_advisory_xact_lock($1::bigint)", {kSchemaLockKey}, error) ||
        !command(kSchema, {}, error))
      return rollback(error);
    // Under the same lock: a second station that opens the old record at the same moment
    // counts the columns after the first one added them.
    Result have = query(kAddedColumnsCount, {}, error);
    if (!have || pq().ntuples(have.get()) != 1) return rollback(error);
    if (std::atoi(pq().getvalue(have.get(), 0, 0)) < kAddedColumns &&
        !command(kAddColumns, {}, error))
      return rollback(error);
    if (!command("COMMIT", {}, error)) return rollback(error);
    return true;
  }

  bool append(const ProductionRow& r, std::string& error) override {
    std::lock_guard lock(mutex_);
    if (!connected(error)) return false;
    const std::string duration = std::to_string(r.durationMs);
    const std::string dataExit = std::to_string(r.dataExit);
    return command(
        "INSERT INTO production_record (time, station, port, model, chip_id, firmware,"
        " image_sha256, serials, result, stage, cause, duration_ms, data_sha256, data_exit)"
        " VALUES ($1::timestamptz, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12::bigint, $13,"
        " $14::integer)",
        {r.time.c_str(), r.station.c_str(), r.port.c_str(), r.model.c_str(), r.chipId.c_str(),
         r.firmware.c_str(), r.imageSha256.c_str(), r.serials.c_str(), r.result.c_str(),
         r.stage.c_str(), r.cause.c_str(), duration.c_str(), r.dataSha256.c_str(),
         r.dataExit < 0 ? nullptr : dataExit.c_str()},  // no command ran: NULL
        error);
  }

  bool updateCounters(const std::vector<std::string>& names,
                      const std::function<bool(CounterMap&)>& change, std::string& error) override {
    std::lock_guard lock(mutex_);
    if (!connected(error) || !command("BEGIN", {}, error)) return false;
    // Rows are locked in name order, so two stations never wait for each other in a circle.
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    CounterMap counters;
    for (const std::string& name : sorted) {
      if (!command("INSERT INTO serial_counter (name) VALUES ($1) ON CONFLICT (name) DO NOTHING",
                   {name.c_str()}, error))
        return rollback(error);
      Result r =
          query("SELECT start::text, next::text FROM serial_counter WHERE name = $1 FOR UPDATE",
                {name.c_str()}, error);
      if (!r || pq().ntuples(r.get()) != 1) return rollback(error);
      if (!pq().getisnull(r.get(), 0, 0) && !pq().getisnull(r.get(), 0, 1))
        counters[name] = {pq().getvalue(r.get(), 0, 0), pq().getvalue(r.get(), 0, 1)};
    }
    if (!change(counters)) {
      std::string ignored;
      command("ROLLBACK", {}, ignored);
      return true;
    }
    for (const auto& [name, series] : counters) {
      Result r = query(
          "UPDATE serial_counter SET start = $2::numeric, next = $3::numeric WHERE name = $1"
          " RETURNING next::text",
          {name.c_str(), series.start.c_str(), series.next.c_str()}, error);
      if (!r || pq().ntuples(r.get()) != 1) {
        if (r) error = shown_ + ": counter \"" + name + "\" was not locked";
        return rollback(error);
      }
    }
    if (!command("COMMIT", {}, error)) return rollback(error);
    return true;
  }

  SqlDialect dialect() const override { return SqlDialect::Postgres; }

  bool select(const SqlQuery& q, const std::function<bool(const std::vector<std::string>&)>& each,
              std::string& error) override {
    std::lock_guard lock(mutex_);
    if (!connected(error)) return false;
    std::vector<const char*> params;
    for (const std::string& p : q.params) params.push_back(p.c_str());
    Result r = query(q.text.c_str(), params, error);
    if (!r) return false;
    std::vector<std::string> columns(static_cast<size_t>(pq().nfields(r.get())));
    for (int row = 0; row < pq().ntuples(r.get()); ++row) {
      for (size_t i = 0; i < columns.size(); ++i)
        columns[i] = pq().getvalue(r.get(), row, static_cast<int>(i));
      if (!each(columns)) break;
    }
    return true;
  }

 private:
  // A connection the server dropped is tried once more, so a restarted server is found again.
  bool connected(std::string& error) {
    if (pq().status(conn_) == CONNECTION_OK) return true;
    pq().reset(conn_);
    if (pq().status(conn_) == CONNECTION_OK) {
      std::string ignored;
      command(kSessionSettings, {}, ignored);
      return true;
    }
    error = shown_ + ": " + libraryText();
    return false;
  }

  Result query(const char* sql, const std::vector<const char*>& params, std::string& error) {
    Result r(pq().execParams(conn_, sql, static_cast<int>(params.size()), nullptr, params.data(),
                             nullptr, nullptr, 0));
    const ExecStatusType status = r ? pq().resultStatus(r.get()) : PGRES_FATAL_ERROR;
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return r;
    error = shown_ + ": " + libraryText();
    return nullptr;
  }
  bool command(const char* sql, const std::vector<const char*>& params, std::string& error) {
    if (params.empty()) {
      // Several statements in one text (the schema) go through the simple protocol.
      Result r(pq().exec(conn_, sql));
      const ExecStatusType status = r ? pq().resultStatus(r.get()) : PGRES_FATAL_ERROR;
      if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return true;
      error = shown_ + ": " + libraryText();
      return false;
    }
    return query(sql, params, error) != nullptr;
  }
  bool rollback(std::string& error) {
    if (error.empty()) error = shown_ + ": " + libraryText();
    if (pq().status(conn_) == CONNECTION_OK) {
      std::string ignored;
      command("ROLLBACK", {}, ignored);
    }
    return false;
  }

  // Whatever libpq says may quote the URL it was given: masked like the URL itself.
  std::string libraryText() const {
    return maskedStoreText(trimmed(pq().errorMessage(conn_)), url_);
  }

  std::mutex mutex_;
  PGconn* conn_;
  std::string url_;
  std::string shown_;
};

}  // namespace

std::unique_ptr<ProductionStore> openPostgresStore(const std::string& url, std::string& error) {
  if (!loadLibPq(error)) {
    error = maskedUrl(url) + ": " + error;
    return nullptr;
  }
  // "postgresql:" alone leaves host, database and user to PGHOST, PGSERVICE and the rest.
  const std::string conninfo = url == "postgresql:" || url == "postgres:" ? "" : url;
  // A server that does not answer must not hold up a download for long.
  std::vector<const char*> keys, values;
  if (!std::getenv("PGCONNECT_TIMEOUT")) {
    keys.push_back("connect_timeout");
    values.push_back("5");
  }
  // Nor may a connection whose server vanished from the network (unanswered data fails after
  // 10 s instead of the system's many minutes).
  keys.push_back("tcp_user_timeout");
  values.push_back("10000");
  keys.push_back("dbname");
  values.push_back(conninfo.c_str());
  keys.push_back(nullptr);
  values.push_back(nullptr);
  PGconn* conn = pq().connectdbParams(keys.data(), values.data(), 1);
  const std::string shown = maskedUrl(url);
  if (!conn || pq().status(conn) != CONNECTION_OK) {
    error = shown + ": " +
            (conn ? maskedStoreText(trimmed(pq().errorMessage(conn)), url) : "out of memory");
    pq().finish(conn);
    return nullptr;
  }
  // The server's notices ("relation … already exists, skipping") are no news to a user.
  pq().setNoticeProcessor(
      conn, [](void*, const char*) {}, nullptr);
  auto store = std::make_unique<PostgresStore>(conn, url);
  if (!store->prepare(error)) return nullptr;
  return store;
}

}  // namespace vor
