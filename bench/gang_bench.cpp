// Gang programming against paced chips: one `vorisp download` with 8 ports (-p eight times)
// against eight `vorisp-sim --pace` chips, next to the same download with one port. Every chip
// takes its real wire and flash time, so the ports can only run side by side if the tool never
// makes one wait for another. The run writes serial numbers from an SQLite store and a record
// row per chip, as a production line does.
//
// Goals: 8 ports take at most 1.1 times as long as one, and the tool's processor time (user +
// system) stays under 5 % of one core per port. A run that misses either, or exits with another
// status than 0, is reported as an error with its figures. Each benchmark runs three times and
// reports the median.
// Counters: wall_s the download's wall time (process start to exit); cpu_s the tool's processor
// time; cpu_per_port_pct cpu_s / wall_s / ports; vs_one_port the ratio of wall_s to the one-port
// run's (8 ports only).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProcess.h"

namespace {

namespace fs = std::filesystem;
using vor::bench::readFile;
using vor::bench::spawn;
using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";
constexpr size_t kImageBytes = 4096;
constexpr double kParallelLimit = 1.1;
constexpr double kCpuPerPortLimitPct = 5;

const fs::path& workDir() {
  return vor::bench::workDir("gang");
}

fs::path imageFile() {
  const fs::path path = workDir() / "image.bin";
  if (!fs::exists(path)) {
    std::mt19937 rng(0x6A46);
    std::string bytes(kImageBytes, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  return path;
}

// One paced chip, ended by its pid when the run is over.
class PacedChip : public vor::bench::Simulator {
 public:
  explicit PacedChip(int index)
      : Simulator(
            {VOR_SIM_PROGRAM, "--pace", "--model", kModel, "--seed", std::to_string(index + 1)},
            workDir() / ("sim" + std::to_string(index) + ".log")) {}
};

struct Run {
  int status = -1;
  double wallS = 0, cpuS = 0;
  std::string log;
};

Run runGang(const std::vector<std::unique_ptr<PacedChip>>& chips) {
  Run r;
  const fs::path log = workDir() / "vorisp.log";
  std::vector<std::string> args = {VOR_ISP_PROGRAM,
                                   "--quiet",
                                   "--timeout",
                                   "10",
                                   "download",
                                   "-m",
                                   kModel,
                                   "--serial",
                                   "17f0:4:dec",
                                   "--db",
                                   (workDir() / "record.sqlite").string()};
  for (const auto& c : chips) args.insert(args.end(), {"-p", c->pty()});
  args.push_back(imageFile().string());
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = spawn(args, log);
  if (pid <= 0) return r;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return r;
  r.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  r.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.log = readFile(log);
  return r;
}

double gOnePortWallS = 0;  // the one-port run's median, for the eight-port ratio

void BM_Gang(benchmark::State& state) {
  const int ports = static_cast<int>(state.range(0));
  std::vector<Run> runs;
  for (auto _ : state) {
    std::vector<std::unique_ptr<PacedChip>> chips;
    for (int i = 0; i < ports; ++i) {
      chips.push_back(std::make_unique<PacedChip>(i));
      if (chips.back()->pty().empty()) {
        state.SkipWithError("vorisp-sim did not start");
        return;
      }
    }
    Run r = runGang(chips);
    if (r.status != 0) {
      state.SkipWithError(
          ("vorisp exited with " + std::to_string(r.status) + ":\n" + r.log).c_str());
      return;
    }
    state.SetIterationTime(r.wallS);
    runs.push_back(std::move(r));
  }
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.wallS < b.wallS; });
  const Run& median = runs[runs.size() / 2];
  const double cpuPerPortPct = median.cpuS / median.wallS / ports * 100;
  state.counters["wall_s"] = median.wallS;
  state.counters["cpu_s"] = median.cpuS;
  state.counters["cpu_per_port_pct"] = cpuPerPortPct;
  std::string missed;
  if (ports == 1) gOnePortWallS = median.wallS;
  if (ports > 1 && gOnePortWallS > 0) {
    const double ratio = median.wallS / gOnePortWallS;
    state.counters["vs_one_port"] = ratio;
    if (ratio > kParallelLimit)
      missed += "8 ports took " + std::to_string(ratio) + " times as long as one; ";
  }
  if (cpuPerPortPct > kCpuPerPortLimitPct)
    missed += "processor time " + std::to_string(cpuPerPortPct) + " % of a core per port; ";
  if (!missed.empty()) state.SkipWithError(missed.c_str());
}

// The one-port run first: the eight-port run is measured against it.
BENCHMARK(BM_Gang)->Arg(1)->Arg(8)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
