// The window's start as a user sees it: from starting vorisp-gui to its first paint, against an
// empty Qt window of the same size started the same way (both on Qt's offscreen platform, so no
// display server takes part). The goal is at most 1.2 times the empty window. The resident memory
// of vorisp-gui one second after its first paint, idle, is reported beside it (rss_idle_kb).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kAgainstEmptyLimit = 1.2;

struct Start {
  double firstPaintS = -1;  // -1: it never painted
  long rssKb = -1;
};

long residentKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = -1;
      status >> kb;
      return kb;
    }
    status.ignore(1 << 12, '\n');
  }
  return -1;
}

// Starts the program with its own settings folder, waits for its "first paint" line, optionally
// lets it idle for a second to read its memory, then ends it.
Start startOnce(const std::string& program, bool measureMemory) {
  static const fs::path home =
      fs::temp_directory_path() / ("vor_gui_bench_" + std::to_string(getpid()));
  fs::create_directories(home);
  int out[2];
  if (pipe(out) != 0) return {};
  auto started = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, STDERR_FILENO);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("VORISP_REPORT_FIRST_PAINT", "1", 1);
    setenv("XDG_CONFIG_HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  Start s;
  std::string seen;
  auto deadline = started + 20s;
  while (std::chrono::steady_clock::now() < deadline &&
         seen.find("first paint") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[256];
    ssize_t k = read(out[0], buf, sizeof buf);
    if (k <= 0) break;
    seen.append(buf, static_cast<size_t>(k));
  }
  if (seen.find("first paint") != std::string::npos) {
    s.firstPaintS =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (measureMemory) {
      std::this_thread::sleep_for(1s);
      s.rssKb = residentKb(pid);
    }
  }
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return s;
}

double gEmptyS = 0;

void BM_EmptyQtWindow(benchmark::State& state) {
  double total = 0;
  for (auto _ : state) {
    Start s = startOnce(VOR_EMPTY_WINDOW_PROGRAM, false);
    if (s.firstPaintS < 0) {
      state.SkipWithError("the empty window never painted");
      return;
    }
    state.SetIterationTime(s.firstPaintS);
    total += s.firstPaintS;
  }
  gEmptyS = total / static_cast<double>(state.iterations());
}
BENCHMARK(BM_EmptyQtWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowFirstPaint(benchmark::State& state) {
  double total = 0;
  long rss = -1;
  for (auto _ : state) {
    Start s = startOnce(VOR_GUI_PROGRAM, rss < 0);
    if (s.firstPaintS < 0) {
      state.SkipWithError("vorisp-gui never painted");
      return;
    }
    if (s.rssKb > 0) rss = s.rssKb;
    state.SetIterationTime(s.firstPaintS);
    total += s.firstPaintS;
  }
  const double mean = total / static_cast<double>(state.iterations());
  state.counters["rss_idle_kb"] = static_cast<double>(rss);
  if (gEmptyS <= 0) return;
  const double ratio = mean / gEmptyS;
  state.counters["times_empty_window"] = ratio;
  if (ratio > kAgainstEmptyLimit) {
    std::string text =
        std::to_string(ratio) + " times the empty window's start (at most 1.2 wanted)";
    state.SkipWithError(text.c_str());
  }
}
BENCHMARK(BM_WindowFirstPaint)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
