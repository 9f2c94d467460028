// The production record at the scale of a factory.
//
// BM_StatsMillionRows: a record of 1,000,000 rows (SQLite, the store's own schema and indexes)
// counted as `vorisp log --stats [--by …]` counts it, and as the window's statistics count it
// (recordStats in this process), each against the sqlite3 shell running the very same SQL
// (RecordSql.h) on the same file. Goal: both within 3 times the shell's time.
//
// BM_AppendWhileEightPortsProgram: eight paced `vorisp-sim` chips programmed by the run layer's
// PortsRun in repeat mode for 60 s, every chip numbered from the store's series and recorded;
// the time of each append (ProductionLine::record) and each reservation. Goal: append p99 under
// 5 ms. Beside it the disk's own commit time (a counter change alone), which a reservation
// waits for and an append does not.
// BM_AppendFlatOut does the same against in-process chips on virtual time, so the eight ports
// append as fast as the store lets them (a worst case, reported, no goal).
//
// BM_PostgresReservations: 32 processes of 8 ports each (one store connection per process, as
// one vorisp gang has) reserve numbers from one series on one PostgreSQL server
// (VOR_BENCH_PG or VOR_TEST_PG: `scripts/pg-test-server start` gives one), settling each as a
// chip does: most succeed, some fail after a program block (the number is spent, the record
// row holds it), some before (the number goes back). Every number is checked afterwards: none
// twice, and every number the series issued is in a row of the record (no gap the record does
// not explain). Reported: reservations per second.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <set>
#include <thread>

#include "BenchProcess.h"
#include "image/ImageBuffer.h"
#include "model/ModelTable.h"
#include "production/ProductionStore.h"
#include "production/RecordSql.h"
#include "production/RecordStats.h"
#include "run/PortsRun.h"
#include "run/ProductionLine.h"
#include "run/RunSettings.h"
#include "run/SerialSeries.h"
#include "sim/SimulatedPort.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace vor;
using vor::bench::readFile;
using vor::bench::spawn;

constexpr const char* kModel = "M8-6K-E2K";
constexpr long kRows = 1000000;
constexpr double kStatsLimit = 3.0;
constexpr double kAppendP99LimitMs = 5.0;

const fs::path& workDir() {
  return vor::bench::workDir("record");
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Runs a program to its end; its exit status, its output in out.
int runProgram(std::vector<std::string> args, std::string* out = nullptr) {
  const fs::path log = workDir() / "program.out";
  const pid_t pid = spawn(std::move(args), log);
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  if (out) *out = readFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// --- a million rows ---

// Eight ports of four stations over 35 days, one chip every 3 s; every 37th chip failed at one
// of four stages.
const fs::path& millionRowRecord() {
  static const fs::path path = [] {
    const fs::path p = workDir() / "million.sqlite";
    std::string error;
    // The store makes its own schema and indexes, as a station's first download does.
    if (!openSqliteStore(p.string(), error)) return fs::path();
    const std::string sql =
        "PRAGMA synchronous=OFF; BEGIN;"
        " WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(kRows - 1) +
        ") INSERT INTO production_record (time, station, port, model, chip_id, firmware,"
        " image_sha256, serials, result, stage, cause, duration_ms)"
        " SELECT strftime('%Y-%m-%dT%H:%M:%f', '2026-03-01', '+' || (i * 3) || ' seconds') || 'Z',"
        " 'station-' || (i % 4), '/dev/ttyUSB' || (i % 8), 'M8-6K-E2K', printf('%014X', i * 7919),"
        " '7.2.5T', 'a5b4c3d2e1f0a5b4c3d2e1f0a5b4c3d2e1f0a5b4c3d2e1f0a5b4c3d2e1f0abcd',"
        " 'code=' || i, CASE WHEN i % 37 = 0 THEN 'failed' ELSE 'ok' END,"
        " CASE WHEN i % 37 <> 0 THEN 'done' ELSE"
        "  CASE i % 4 WHEN 0 THEN 'handshake' WHEN 1 THEN 'programming' WHEN 2 THEN 'baud-switch'"
        "  ELSE 'trimming' END END,"
        " CASE WHEN i % 37 <> 0 THEN 'none' ELSE"
        "  CASE i % 3 WHEN 0 THEN 'timeout' WHEN 1 THEN 'wrong-answer' ELSE 'port-lost' END END,"
        " 700 + i % 500 FROM n; COMMIT; ANALYZE;";
    if (runProgram({"/usr/bin/sqlite3", p.string(), sql}) != 0) return fs::path();
    return p;
  }();
  return path;
}

// The SQL the store runs for the figures, as one script for the sqlite3 shell: each statement
// with its parameters set first.
std::string shellScript(const RecordFilter& filter, StatsBy by) {
  std::vector<SqlQuery> queries = {countRowsSql(SqlDialect::Sqlite, filter, StatsBy::None),
                                   countFailuresSql(SqlDialect::Sqlite, filter)};
  if (by != StatsBy::None) queries.push_back(countRowsSql(SqlDialect::Sqlite, filter, by));
  std::string script;
  for (const SqlQuery& q : queries) {
    script += ".parameter clear\n";
    for (size_t i = 0; i < q.params.size(); ++i)
      // The shell reads the value as SQL: quoted twice, it stays text (no value here holds a
      // quote).
      script += ".parameter set ?" + std::to_string(i + 1) + " \"'" + q.params[i] + "'\"\n";
    script += q.text + ";\n";
  }
  return script;
}

template <class F>
double medianSeconds(int runs, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    if (!f()) return -1;
    times.push_back(seconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// range(0): the breakdown (StatsBy), range(1): 1 for the last week only (--since).
void BM_StatsMillionRows(benchmark::State& state) {
  const fs::path& db = millionRowRecord();
  if (db.empty()) {
    state.SkipWithError("the million-row record could not be made");
    return;
  }
  const auto by = static_cast<StatsBy>(state.range(0));
  RecordFilter filter;
  if (state.range(1)) filter.since = "2026-03-28";
  const fs::path script = workDir() / "stats.sql";
  std::ofstream(script) << shellScript(filter, by);
  std::vector<std::string> cli = {VOR_ISP_PROGRAM, "--json", "log", "--db", db.string(), "--stats"};
  if (by != StatsBy::None) cli.insert(cli.end(), {"--by", statsByKey(by)});
  if (!filter.since.empty()) cli.insert(cli.end(), {"--since", filter.since});
  // The first runs bring the file into the page cache, for all three alike.
  std::string out;
  runProgram(cli, &out);
  runProgram({"/usr/bin/sqlite3", db.string(), ".read " + script.string()});
  if (out.find(filter.since.empty() ? "{\"chips\":1000000," : "{\"chips\":") != 0) {
    state.SkipWithError(("vorisp log --stats said: " + out).c_str());
    return;
  }
  double cliS = 0, windowS = 0, shellS = 0;
  for (auto _ : state) {
    shellS = medianSeconds(5, [&] {
      return runProgram({"/usr/bin/sqlite3", db.string(), ".read " + script.string()}) == 0;
    });
    cliS = medianSeconds(5, [&] { return runProgram(cli) == 0; });
    windowS = medianSeconds(5, [&] {
      std::string error;
      auto store = openSqliteStore(db.string(), error);
      RecordStats stats;
      return store && recordStats(*store, filter, by, stats, error) && stats.total.chips > 0;
    });
    state.SetIterationTime(cliS);
  }
  state.counters["sqlite3_ms"] = shellS * 1000;
  state.counters["vorisp_ms"] = cliS * 1000;
  state.counters["window_ms"] = windowS * 1000;
  state.counters["vorisp_vs_sqlite3"] = cliS / shellS;
  state.counters["window_vs_sqlite3"] = windowS / shellS;
  if (cliS < 0 || windowS < 0 || shellS < 0) state.SkipWithError("a run failed");
  if (cliS / shellS > kStatsLimit || windowS / shellS > kStatsLimit)
    state.SkipWithError("more than 3 times the sqlite3 shell's time");
}
BENCHMARK(BM_StatsMillionRows)
    ->ArgsProduct({{0, 1, 2, 3, 4}, {0}})
    ->Args({4, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// --- appends while eight ports program ---

class QuietLog final : public LogSink {
 public:
  void append(std::string_view) override {}
  void clear() override {}
};

class QuietSinks final : public run::PortSinks {
 public:
  explicit QuietSinks(PortOpener open) : open_(std::move(open)) {}
  run::PortFrontEnd frontEnd() override {
    run::PortFrontEnd f;
    f.log = &log_;
    f.progress = &progress_;
    f.sound = &sound_;
    f.notice = &notice_;
    f.openPort = open_;
    return f;
  }

 private:
  PortOpener open_;
  QuietLog log_;
  NullProgress progress_;
  NullSound sound_;
  NullNotice notice_;
};

struct Latencies {
  std::mutex mutex;
  std::vector<double> appendMs, reserveMs;
  void add(std::vector<double>& to, std::chrono::steady_clock::time_point since) {
    const double ms = seconds(std::chrono::steady_clock::now() - since) * 1000;
    std::lock_guard lock(mutex);
    to.push_back(ms);
  }
};

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Eight ports in repeat mode for the given time, each chip numbered and recorded in one SQLite
// store; ports are the sessions' port names, open how they open.
bool runEightPorts(const std::vector<std::string>& ports, PortOpener open, Clock& clock,
                   std::chrono::seconds duration, const std::string& db, Latencies& lat,
                   int& chips) {
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord& model = *table.findByName(kModel);
  run::GlobalOptions global;
  global.quiet = true;
  global.timeoutS = 20;
  DownloadSettings base;
  if (!run::applyOptionArguments(model, {}, base, Language::English)) return false;
  std::vector<uint8_t> code(4096);
  std::mt19937 rng(7);
  for (uint8_t& b : code) b = static_cast<uint8_t>(rng());
  base.codeImage = joinDownloadImage(code, {}, model.codeSize, 0xFF);
  base.operation = Operation::RepeatedDownload;
  auto record =
      std::make_shared<run::ProductionLine>(run::ProductionArgs{db, "bench"}, Language::English);
  std::vector<run::PortJob> jobs;
  for (const std::string& port : ports) {
    run::PortJob job{port, base, {}};
    run::SerialArgs serial;
    serial.code = "17f0:4:dec";
    serial.sharedCounters = record->counters();
    serial.sharedName = db;
    serial.output = [](bool, const std::string&) {};
    if (!run::prepareSerialNumbers(serial, model, global, job.settings, job.hooks) ||
        !run::prepareSettings(global, table, model, port, job.settings))
      return false;
    job.hooks.reserveSerials = [&lat, inner = job.hooks.reserveSerials](
                                   const ModelRecord& m, const HardwareOptions& o,
                                   std::array<SerialField, 2>& f, OwnedMessage& why) {
      const auto start = std::chrono::steady_clock::now();
      const bool ok = inner(m, o, f, why);
      lat.add(lat.reserveMs, start);
      return ok;
    };
    job.hooks.recordChip = [&lat, record](const run::ChipRecord& chip) {
      std::string warning;
      const auto start = std::chrono::steady_clock::now();
      record->record(chip, warning);
      lat.add(lat.appendMs, start);
    };
    jobs.push_back(std::move(job));
  }
  run::PortsRun gang;
  std::atomic<bool> over{false};
  std::thread timer([&] {
    const auto until = std::chrono::steady_clock::now() + duration;
    while (!over && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(10ms);
    gang.stopAll();
  });
  const auto outcomes = gang.run(
      jobs, table, true, 0, [&](size_t) { return std::make_unique<QuietSinks>(open); }, {}, clock);
  over = true;
  timer.join();
  chips = 0;
  for (const auto& o : outcomes) chips += o.chips;
  return true;
}

void reportAppends(benchmark::State& state, const char* name, Latencies& lat, int chips,
                   bool goal) {
  const double p99 = percentile(lat.appendMs, 0.99);
  state.counters["chips"] = chips;
  state.counters["appends"] = static_cast<double>(lat.appendMs.size());
  state.counters["append_p50_ms"] = percentile(lat.appendMs, 0.5);
  state.counters["append_p99_ms"] = p99;
  state.counters["append_max_ms"] = percentile(lat.appendMs, 1.0);
  state.counters["reserve_p99_ms"] = percentile(lat.reserveMs, 0.99);
  // An error hides the counters: the figures go to stderr as well.
  std::fprintf(stderr, "%s: %d chips, %zu appends, p50 %.2f ms, p99 %.2f ms, max %.2f ms\n", name,
               chips, lat.appendMs.size(), percentile(lat.appendMs, 0.5), p99,
               percentile(lat.appendMs, 1.0));
  if (lat.appendMs.empty()) state.SkipWithError("no chip was recorded");
  if (goal && p99 > kAppendP99LimitMs) state.SkipWithError("append p99 over 5 ms");
}

// The disk's own time: one counter change at a time (a commit that waits for the disk, as each
// reservation does) into a store of its own, nothing else running.
double diskCommitP99Ms() {
  const std::string db = (workDir() / "bare.sqlite").string();
  fs::remove(db);
  std::string error;
  auto store = openSqliteStore(db, error);
  if (!store) return -1;
  std::vector<double> ms;
  for (int i = 0; i < 200; ++i) {
    const auto start = std::chrono::steady_clock::now();
    store->updateCounters(
        {"code"},
        [i](CounterMap& c) {
          c["code"] = {"0", std::to_string(i + 1)};
          return true;
        },
        error);
    ms.push_back(seconds(std::chrono::steady_clock::now() - start) * 1000);
    std::this_thread::sleep_for(20ms);
  }
  return percentile(ms, 0.99);
}

void BM_AppendWhileEightPortsProgram(benchmark::State& state) {
  for (auto _ : state) {
    const double diskP99 = diskCommitP99Ms();
    state.counters["disk_commit_p99_ms"] = diskP99;
    std::fprintf(stderr, "a counter change alone (the disk's commit): p99 %.2f ms\n", diskP99);
    std::vector<std::unique_ptr<vor::bench::Simulator>> chips;
    std::vector<std::string> ports;
    for (int i = 0; i < 8; ++i) {
      chips.push_back(std::make_unique<vor::bench::Simulator>(
          std::vector<std::string>{VOR_SIM_PROGRAM, "--pace", "--model", kModel, "--seed",
                                   std::to_string(i + 1)},
          workDir() / ("sim" + std::to_string(i) + ".log")));
      if (chips.back()->pty().empty()) return state.SkipWithError("vorisp-sim did not start");
      ports.push_back(chips.back()->pty());
    }
    const std::string db = (workDir() / "paced.sqlite").string();
    fs::remove(db);
    Latencies lat;
    int programmed = 0;
    if (!runEightPorts(ports, {}, SystemClock::instance(), 60s, db, lat, programmed))
      return state.SkipWithError("the ports could not be prepared");
    state.SetIterationTime(60);
    reportAppends(state, "eight paced ports", lat, programmed, true);
  }
}
BENCHMARK(BM_AppendWhileEightPortsProgram)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

void BM_AppendFlatOut(benchmark::State& state) {
  const ModelRecord& model = *ModelTable::shipped().findByName(kModel);
  for (auto _ : state) {
    struct Socket {
      explicit Socket(const ModelRecord& m)
          : chip(m, sim::FirmwareVersion::defaultFor(m.family())) {}
      sim::SimulatedChip chip;
      VirtualClock time;
    };
    std::vector<std::unique_ptr<Socket>> sockets;
    std::vector<std::string> ports;
    for (int i = 0; i < 8; ++i) {
      sockets.push_back(std::make_unique<Socket>(model));
      ports.push_back("/dev/ttyS" + std::to_string(20 + i));
    }
    PortOpener open = [&](const std::string& path, std::string&) -> std::unique_ptr<SerialDevice> {
      Socket& s = *sockets[static_cast<size_t>(std::stoi(path.substr(9)) - 20)];
      PerThreadClock::use(s.time);
      return std::make_unique<sim::SimulatedPort>(s.chip, s.time);
    };
    PerThreadClock clock;
    const std::string db = (workDir() / "flat.sqlite").string();
    fs::remove(db);
    Latencies lat;
    int programmed = 0;
    if (!runEightPorts(ports, open, clock, 10s, db, lat, programmed))
      return state.SkipWithError("the ports could not be prepared");
    state.SetIterationTime(10);
    reportAppends(state, "eight ports flat out", lat, programmed, false);
  }
}
BENCHMARK(BM_AppendFlatOut)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- 32 processes x 8 ports on one PostgreSQL server ---

constexpr int kProcesses = 32;
constexpr int kPortsPerProcess = 8;
constexpr int kChipsPerPort = 60;

std::string benchPostgres() {
  for (const char* name : {"VOR_BENCH_PG", "VOR_TEST_PG"})
    if (const char* url = std::getenv(name); url && *url) return url;
  return {};
}

// One station: a store connection for its eight ports, each reserving and settling chips as a
// download does (9 of 10 succeed, 1 in 20 fails after a program block and spends its number,
// 1 in 20 fails before and gives it back), each chip with its record row. The exit status is
// the number of errors.
int station(const std::string& url, const std::string& series, int index) {
  const ModelRecord& model = *ModelTable::shipped().findByName(kModel);
  auto record = std::make_shared<run::ProductionLine>(
      run::ProductionArgs{url, "bench-" + series + "-" + std::to_string(index)}, Language::English);
  std::atomic<int> errors{0};
  std::vector<std::thread> ports;
  for (int p = 0; p < kPortsPerProcess; ++p) {
    ports.emplace_back([&, p] {
      run::GlobalOptions global;
      global.quiet = true;
      DownloadSettings settings;
      run::applyOptionArguments(model, {}, settings, Language::English);
      settings.port = "/dev/ttyUSB" + std::to_string(p);
      settings.codeImage.assign(512, 0x5A);
      run::ChipHooks hooks;
      run::SerialArgs serial;
      serial.code = "17f0:4:dec";
      serial.series = series;
      serial.sharedCounters = record->counters();
      serial.sharedName = "bench";
      serial.output = [](bool, const std::string&) {};
      if (!run::prepareSerialNumbers(serial, model, global, settings, hooks)) {
        ++errors;
        return;
      }
      std::mt19937 rng(static_cast<unsigned>(index * 100 + p));
      for (int chip = 0; chip < kChipsPerPort; ++chip) {
        std::array<SerialField, 2> fields = settings.serials;
        OwnedMessage why;
        if (!hooks.reserveSerials(model, settings.options, fields, why)) {
          ++errors;
          continue;
        }
        const auto roll = rng() % 20;
        const bool ok = roll >= 2, blocksSent = roll != 0;
        SessionReport report;
        report.stage = ok ? SessionStage::Done : SessionStage::Programming;
        report.cause = ok ? FailureCause::None : FailureCause::Timeout;
        TargetInfo target;
        // As the chip loop: settled first, the row names every number the chip used up.
        const std::string serials = hooks.afterChip(ok, blocksSent);
        std::string warning;
        if (!record->record({report, target, settings, 0.5, serials, {}, -1}, warning)) ++errors;
      }
    });
  }
  for (auto& t : ports) t.join();
  return errors.load();
}

void BM_PostgresReservations(benchmark::State& state) {
  const std::string url = benchPostgres();
  if (url.empty())
    return state.SkipWithError("no PostgreSQL server: set VOR_BENCH_PG (scripts/pg-test-server)");
  for (auto _ : state) {
    const std::string series =
        "s" + std::to_string(::getpid()) + "x" +
        std::to_string(std::chrono::steady_clock::now().time_since_epoch().count() % 100000);
    {
      // The series' tables exist before the stations come.
      std::string error;
      if (!openPostgresStore(url, error)) return state.SkipWithError(error.c_str());
    }
    const auto start = std::chrono::steady_clock::now();
    std::vector<pid_t> children;
    for (int i = 0; i < kProcesses; ++i) {
      const pid_t pid = ::fork();
      if (pid == 0) _exit(std::min(station(url, series, i), 100));
      children.push_back(pid);
    }
    int failed = 0;
    for (pid_t pid : children) {
      int status = 0;
      ::waitpid(pid, &status, 0);
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
    const double wallS = seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(wallS);
    // Every number: once, and in the record.
    std::string error;
    auto store = openPostgresStore(url, error);
    std::vector<ProductionRow> rows;
    RecordFilter mine;
    if (!store) return state.SkipWithError(error.c_str());
    visitRecord(
        *store, mine, 0,
        [&](const ProductionRow& r) {
          if (r.station.rfind("bench-" + series + "-", 0) == 0) rows.push_back(r);
          return true;
        },
        error);
    std::map<long, int> held;
    for (const ProductionRow& r : rows)
      if (r.serials.rfind("code=", 0) == 0) ++held[std::stol(r.serials.substr(5))];
    std::string next;
    store->updateCounters(
        {series + "/code"},
        [&](CounterMap& c) {
          next = c.count(series + "/code") ? c[series + "/code"].next : "";
          return false;
        },
        error);
    long duplicates = 0, unexplained = 0;
    for (const auto& [number, count] : held) duplicates += count - 1;
    const long issuedEnd = next.empty() ? 0 : std::stol(next);
    const long first = held.empty() ? 0 : held.begin()->first;
    for (long n = first; n < issuedEnd; ++n)
      if (!held.count(n)) ++unexplained;
    const long reservations = static_cast<long>(rows.size());
    state.counters["processes"] = kProcesses;
    state.counters["ports"] = kProcesses * kPortsPerProcess;
    state.counters["reservations"] = static_cast<double>(reservations);
    state.counters["reservations_per_s"] = static_cast<double>(reservations) / wallS;
    state.counters["numbers_issued"] = static_cast<double>(issuedEnd - first);
    state.counters["duplicates"] = static_cast<double>(duplicates);
    state.counters["unexplained_gaps"] = static_cast<double>(unexplained);
    std::fprintf(stderr,
                 "%d processes x %d ports: %ld reservations in %.1f s (%.0f per second), %ld "
                 "numbers issued, %ld twice, %ld gaps the record does not explain\n",
                 kProcesses, kPortsPerProcess, reservations, wallS,
                 static_cast<double>(reservations) / wallS, issuedEnd - first, duplicates,
                 unexplained);
    if (failed) state.SkipWithError((std::to_string(failed) + " stations failed").c_str());
    if (reservations != kProcesses * kPortsPerProcess * kChipsPerPort)
      state.SkipWithError("a chip has no row");
    if (duplicates || unexplained) state.SkipWithError("a number twice or a gap");
  }
}
BENCHMARK(BM_PostgresReservations)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
