// The window's start as a user sees it: from starting vorisp-gui to the first window on the
// screen (its splash) and to the main window's first paint, against an empty Qt window of the
// main window's size started the same way, and against that window with one line of text (both
// on Qt's offscreen platform, so no display server takes part). The goal: the first window on
// the screen within 1.2 times the empty window. The main window's ratios to both references are
// reported beside it (window_times_empty, window_times_label): a window that shows any text pays
// for the font database, glyphs and shaping, which the empty window never does. The resident
// memory of vorisp-gui one second after its first paint, idle, is reported too (rss_idle_kb).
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
  double splashS = -1;      // vorisp-gui's splash; -1 for the references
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
    if (s.splashS < 0 && seen.find("splash paint") != std::string::npos)
      s.splashS = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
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
double gLabelS = 0;

// The mean time to the first paint of a reference program, or a negative value when it never
// painted.
double referenceStart(benchmark::State& state, const char* program) {
  double total = 0;
  for (auto _ : state) {
    Start s = startOnce(program, false);
    if (s.firstPaintS < 0) {
      state.SkipWithError("the reference window never painted");
      return -1;
    }
    state.SetIterationTime(s.firstPaintS);
    total += s.firstPaintS;
  }
  return total / static_cast<double>(state.iterations());
}

void BM_EmptyQtWindow(benchmark::State& state) {
  gEmptyS = referenceStart(state, VOR_EMPTY_WINDOW_PROGRAM);
}
BENCHMARK(BM_EmptyQtWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LabelQtWindow(benchmark::State& state) {
  gLabelS = referenceStart(state, VOR_LABEL_WINDOW_PROGRAM);
  if (gLabelS > 0 && gEmptyS > 0) state.counters["times_empty"] = gLabelS / gEmptyS;
}
BENCHMARK(BM_LabelQtWindow)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WindowFirstPaint(benchmark::State& state) {
  double total = 0;
  double splashTotal = 0;
  long rss = -1;
  for (auto _ : state) {
    Start s = startOnce(VOR_GUI_PROGRAM, rss < 0);
    if (s.firstPaintS < 0 || s.splashS < 0) {
      state.SkipWithError("vorisp-gui never painted its splash and window");
      return;
    }
    if (s.rssKb > 0) rss = s.rssKb;
    state.SetIterationTime(s.firstPaintS);
    total += s.firstPaintS;
    splashTotal += s.splashS;
  }
  const auto runs = static_cast<double>(state.iterations());
  const double mean = total / runs;
  const double splash = splashTotal / runs;
  state.counters["splash_ms"] = splash * 1000;
  state.counters["rss_idle_kb"] = static_cast<double>(rss);
  if (gLabelS > 0) state.counters["window_times_label"] = mean / gLabelS;
  if (gEmptyS <= 0) return;
  state.counters["window_times_empty"] = mean / gEmptyS;
  const double ratio = splash / gEmptyS;
  state.counters["splash_times_empty"] = ratio;
  if (ratio > kAgainstEmptyLimit) {
    std::string text = "the first window on the screen took " + std::to_string(ratio) +
                       " times the empty window's start (at most 1.2 wanted)";
    state.SkipWithError(text.c_str());
  }
}
BENCHMARK(BM_WindowFirstPaint)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
