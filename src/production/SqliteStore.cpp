// The record and the counters in an SQLite file: WAL so that readers never wait for a writer,
// a busy time-out so that several processes take turns, and BEGIN IMMEDIATE around a counter
// update so that two processes never read the same next number.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <random>
#include <thread>

#include "production/ProductionStore.h"
#include "support/SharedLibrary.h"

namespace vor {

namespace {

// Each commit waits for the disk (synchronous=FULL: a counter change that was acknowledged must
// survive a power cut, or a number could be issued twice). Sixteen ports of four stations on a
// loaded machine took longer than 5 s to get their turn: a port waits its turn rather than
// stopping, and only a lock held this long (a hung process) stops it.
constexpr int kBusyTimeoutMs = 30000;

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS production_record ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, time TEXT NOT NULL, station TEXT NOT NULL,"
    " port TEXT NOT NULL, model TEXT NOT NULL, chip_id TEXT NOT NULL, firmware TEXT NOT NULL,"
    " image_sha256 TEXT NOT NULL, serials TEXT NOT NULL, result TEXT NOT NULL,"
    " stage TEXT NOT NULL, cause TEXT NOT NULL, duration_ms INTEGER NOT NULL,"
    " data_sha256 TEXT NOT NULL DEFAULT '', data_exit INTEGER);"
    "CREATE INDEX IF NOT EXISTS production_record_time ON production_record (time);"
    // Every column the statistics count, in time order: their queries read this index alone,
    // a third of the table's bytes, and a time filter reads only its range of it.
    "CREATE INDEX IF NOT EXISTS production_record_stats ON production_record"
    " (time, result, stage, cause, port, station);"
    "CREATE TABLE IF NOT EXISTS serial_counter ("
    " name TEXT PRIMARY KEY, start TEXT NOT NULL, next TEXT NOT NULL);";

// The columns added since the first form of the record, and how a store that lacks them gets
// them: its rows keep "no data" (empty hash, NULL exit status).
constexpr struct {
  const char *name, *add;
} kAddedColumns[] = {
    {"data_sha256",
     "ALTER TABLE production_record ADD COLUMN data_sha256 TEXT NOT NULL DEFAULT ''"},
    {"data_exit", "ALTER TABLE production_record ADD COLUMN data_exit INTEGER"},
};

// SQLite is opened on the first use of the record, so that the commands that keep none do not
// load it at start.
struct LibSqlite {
  decltype(&::sqlite3_prepare_v2) prepare_v2 = nullptr;
  decltype(&::sqlite3_finalize) finalize = nullptr;
  decltype(&::sqlite3_bind_text) bind_text = nullptr;
  decltype(&::sqlite3_bind_int64) bind_int64 = nullptr;
  decltype(&::sqlite3_bind_null) bind_null = nullptr;
  decltype(&::sqlite3_step) step = nullptr;
  decltype(&::sqlite3_reset) reset = nullptr;
  decltype(&::sqlite3_column_text) column_text = nullptr;
  decltype(&::sqlite3_column_int64) column_int64 = nullptr;
  decltype(&::sqlite3_column_count) column_count = nullptr;
  decltype(&::sqlite3_close) close = nullptr;
  decltype(&::sqlite3_exec) exec = nullptr;
  decltype(&::sqlite3_errmsg) errmsg = nullptr;
  decltype(&::sqlite3_free) free = nullptr;
  decltype(&::sqlite3_open_v2) open_v2 = nullptr;
  decltype(&::sqlite3_busy_handler) busy_handler = nullptr;
  decltype(&::sqlite3_errcode) errcode = nullptr;
};

LibSqlite gLibSqlite;

const LibSqlite& lite() {
  return gLibSqlite;
}

bool loadLibSqlite(std::string& error) {
  return bindOnce(
      gLibSqlite,
      [](LibSqlite& api) {
        static SharedLibrary lib("libsqlite3.so.0", "libsqlite3-0");
        lib.bind(api.prepare_v2, "sqlite3_prepare_v2");
        lib.bind(api.finalize, "sqlite3_finalize");
        lib.bind(api.bind_text, "sqlite3_bind_text");
        lib.bind(api.bind_int64, "sqlite3_bind_int64");
        lib.bind(api.bind_null, "sqlite3_bind_null");
        lib.bind(api.step, "sqlite3_step");
        lib.bind(api.reset, "sqlite3_reset");
        lib.bind(api.column_text, "sqlite3_column_text");
        lib.bind(api.column_int64, "sqlite3_column_int64");
        lib.bind(api.column_count, "sqlite3_column_count");
        lib.bind(api.close, "sqlite3_close");
        lib.bind(api.exec, "sqlite3_exec");
        lib.bind(api.errmsg, "sqlite3_errmsg");
        lib.bind(api.free, "sqlite3_free");
        lib.bind(api.open_v2, "sqlite3_open_v2");
        lib.bind(api.busy_handler, "sqlite3_busy_handler");
        lib.bind(api.errcode, "sqlite3_errcode");
        return lib.error();
      },
      &error);
}

// SQLite's own busy time-out sleeps longer and longer between tries; with many ports waiting, one
// that sleeps 100 ms keeps missing the moments the lock is free while the others take it. Short
// waits with a little jitter let every waiter have its turn, up to kBusyTimeoutMs.
void pauseBriefly() {
  thread_local std::minstd_rand jitter{std::random_device{}()};
  std::this_thread::sleep_for(std::chrono::microseconds(500 + jitter() % 2500));
}

int waitForTurn(void*, int attempt) {
  thread_local std::chrono::steady_clock::time_point since;
  const auto now = std::chrono::steady_clock::now();
  if (attempt == 0) since = now;
  if (now - since > std::chrono::milliseconds(kBusyTimeoutMs)) return 0;
  pauseBriefly();
  return 1;
}

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) { lite().prepare_v2(db, sql, -1, &stmt_, nullptr); }
  ~Statement() { lite().finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  bool ok() const { return stmt_ != nullptr; }
  void bind(int index, const std::string& text) {
    lite().bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void bind(int index, int64_t value) { lite().bind_int64(stmt_, index, value); }
  void bindNull(int index) { lite().bind_null(stmt_, index); }
  int step() { return lite().step(stmt_); }
  void reset() { lite().reset(stmt_); }
  std::string text(int column) const {
    const unsigned char* t = lite().column_text(stmt_, column);
    return t ? reinterpret_cast<const char*>(t) : "";
  }
  int64_t integer(int column) const { return lite().column_int64(stmt_, column); }
  int columns() const { return lite().column_count(stmt_); }

 private:
  sqlite3_stmt* stmt_ = nullptr;
};

class SqliteStore final : public ProductionStore {
 public:
  explicit SqliteStore(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}
  ~SqliteStore() override { lite().close(db_); }

  // Rows that come together (the ports of a gang finish their chips at the same moment) are
  // written in one transaction: one wait for the disk instead of one per row. The first port to
  // come writes what is queued; the others wait for their rows' outcome.
  bool append(const ProductionRow& r, std::string& error) override {
    Pending mine{&r, false, false, {}};
    std::unique_lock queue(queueMutex_);
    queue_.push_back(&mine);
    while (!mine.done) {
      if (writing_) {
        written_.wait(queue);
        continue;
      }
      writing_ = true;
      std::vector<Pending*> batch;
      batch.swap(queue_);
      queue.unlock();
      writeBatch(batch);
      queue.lock();
      // Marked under the queue's lock, which the waiting ports read it under.
      for (Pending* p : batch) p->done = true;
      writing_ = false;
      written_.notify_all();
    }
    if (!mine.ok) error = mine.error;
    return mine.ok;
  }

  bool updateCounters(const std::vector<std::string>& names,
                      const std::function<bool(CounterMap&)>& change, std::string& error) override {
    std::lock_guard lock(mutex_);
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    CounterMap counters;
    {
      Statement read(db_, "SELECT start, next FROM serial_counter WHERE name = ?1");
      if (!read.ok()) return rollback(error);
      for (const std::string& name : names) {
        read.bind(1, name);
        int rc = read.step();
        if (rc == SQLITE_ROW)
          counters[name] = {read.text(0), read.text(1)};
        else if (rc != SQLITE_DONE)
          return rollback(error);
        read.reset();
      }
    }
    if (!change(counters)) {
      std::string ignored;
      exec("ROLLBACK", ignored);
      return true;
    }
    {
      Statement write(db_,
                      "INSERT INTO serial_counter (name, start, next) VALUES (?1, ?2, ?3)"
                      " ON CONFLICT (name) DO UPDATE SET start = excluded.start,"
                      " next = excluded.next");
      if (!write.ok()) return rollback(error);
      for (const auto& [name, series] : counters) {
        write.bind(1, name);
        write.bind(2, series.start);
        write.bind(3, series.next);
        if (write.step() != SQLITE_DONE) return rollback(error);
        write.reset();
      }
    }
    if (!exec("COMMIT", error)) return rollback(error);
    return true;
  }

  SqlDialect dialect() const override { return SqlDialect::Sqlite; }

  bool select(const SqlQuery& query,
              const std::function<bool(const std::vector<std::string>&)>& each,
              std::string& error) override {
    std::lock_guard lock(mutex_);
    Statement s(db_, query.text.c_str());
    if (!s.ok()) return failed(error);
    for (size_t i = 0; i < query.params.size(); ++i)
      s.bind(static_cast<int>(i + 1), query.params[i]);
    std::vector<std::string> columns(static_cast<size_t>(s.columns()));
    int rc;
    while ((rc = s.step()) == SQLITE_ROW) {
      for (size_t i = 0; i < columns.size(); ++i) columns[i] = s.text(static_cast<int>(i));
      if (!each(columns)) return true;
    }
    return rc == SQLITE_DONE || failed(error);
  }

  bool exec(const char* sql, std::string& error) {
    char* message = nullptr;
    if (lite().exec(db_, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = path_ + ": " + (message ? message : lite().errmsg(db_));
    lite().free(message);
    return false;
  }

  // A store made before the record had all its columns gets the missing ones. Called inside
  // the schema's write transaction, so two processes that open the old store together take
  // turns, and the second finds the columns there.
  bool addMissingColumns(std::string& error) {
    std::vector<std::string> have;
    {
      Statement info(db_, "PRAGMA table_info(production_record)");
      if (!info.ok()) return failed(error);
      int rc;
      while ((rc = info.step()) == SQLITE_ROW) have.push_back(info.text(1));
      if (rc != SQLITE_DONE) return failed(error);
    }
    for (const auto& column : kAddedColumns)
      if (std::find(have.begin(), have.end(), column.name) == have.end() &&
          !exec(column.add, error))
        return false;
    return true;
  }

 private:
  struct Pending {
    const ProductionRow* row;
    bool done = false, ok = false;
    std::string error;
  };

  bool insert(Statement& s, const ProductionRow& r, std::string& error) {
    int i = 1;
    for (const std::string* t : {&r.time, &r.station, &r.port, &r.model, &r.chipId, &r.firmware,
                                 &r.imageSha256, &r.serials, &r.result, &r.stage, &r.cause})
      s.bind(i++, *t);
    s.bind(i++, r.durationMs);
    s.bind(i++, r.dataSha256);
    // Bound every time: a reused statement keeps the previous row's values.
    if (r.dataExit < 0)
      s.bindNull(i);
    else
      s.bind(i, static_cast<int64_t>(r.dataExit));
    const bool ok = s.step() == SQLITE_DONE || failed(error);
    s.reset();
    return ok;
  }

  void writeBatch(std::vector<Pending*>& batch) {
    std::lock_guard lock(mutex_);
    // Rows wait for the disk like counter changes: a chip whose row was acknowledged keeps it
    // through a power cut. Rows that come together share one commit, so a gang pays one wait.
    std::string ignored;
    Statement s(db_,
                "INSERT INTO production_record (time, station, port, model, chip_id, firmware,"
                " image_sha256, serials, result, stage, cause, duration_ms, data_sha256,"
                " data_exit) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14)");
    std::string error;
    bool together = s.ok() && batch.size() > 1 && exec("BEGIN IMMEDIATE", error);
    if (together) {
      for (Pending* p : batch) together = together && insert(s, *p->row, error);
      together = together && exec("COMMIT", error);
      if (!together) exec("ROLLBACK", ignored);
    }
    for (Pending* p : batch) {
      // Alone, or again one by one after a failed batch, so that one bad row fails only itself.
      if (together)
        p->ok = true;
      else if (!s.ok())
        p->ok = failed(p->error);
      else
        p->ok = insert(s, *p->row, p->error);
    }
  }

  bool failed(std::string& error) const {
    error = path_ + ": " + lite().errmsg(db_);
    return false;
  }
  bool rollback(std::string& error) {
    if (error.empty()) failed(error);
    std::string ignored;
    exec("ROLLBACK", ignored);
    return false;
  }

  std::mutex mutex_;  // one connection, shared by the ports of a gang
  std::mutex queueMutex_;
  std::condition_variable written_;
  std::vector<Pending*> queue_;  // rows waiting for the next write
  bool writing_ = false;
  sqlite3* db_;
  std::string path_;
};

}  // namespace

std::unique_ptr<ProductionStore> openSqliteStore(const std::string& path, std::string& error) {
  std::error_code ignored;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) std::filesystem::create_directories(parent, ignored);
  if (!loadLibSqlite(error)) return nullptr;
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (lite().open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    error = path + ": " + (db ? lite().errmsg(db) : "cannot open");
    lite().close(db);
    return nullptr;
  }
  lite().busy_handler(db, waitForTurn, nullptr);
  auto store = std::make_unique<SqliteStore>(db, path);
  // Switching a new file to WAL takes it for itself, and SQLite answers "database is locked" at
  // once, without its busy handler, to the stations that open the file in that moment.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
  while (!store->exec("PRAGMA journal_mode=WAL", error)) {
    if (lite().errcode(db) != SQLITE_BUSY || std::chrono::steady_clock::now() > giveUp)
      return nullptr;
    pauseBriefly();
  }
  if (!store->exec("PRAGMA synchronous=FULL", error)) return nullptr;
  // The schema in a write transaction from its start: a statement that begins as a reader and
  // then wants to write gets "database is locked" at once, without waiting, when another process
  // wrote in between (SQLite's deadlock rule), as four stations opening together showed.
  if (!store->exec("BEGIN IMMEDIATE", error)) return nullptr;
  if (!store->exec(kSchema, error) || !store->addMissingColumns(error)) {
    std::string rollbackError;
    store->exec("ROLLBACK", rollbackError);
    return nullptr;
  }
  if (!store->exec("COMMIT", error)) return nullptr;
  return store;
}

}  // namespace vor
