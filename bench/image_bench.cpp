// The HEX reader on a 1 MB Intel HEX file, and `vorisp image` against srec_cat converting the
// same file to binary, each run as a program the way a build script would run it. The vorisp
// run reports how many times faster it is than srec_cat and fails below ten. `vorisp image FILE`
// (Code-Size and Checksum, no model) is also set against `cat FILE` into /dev/null: reading the
// file is the least any tool must do, and start-up plus parsing may add at most half of it.
// VORISP_EXE overrides where vorisp is looked for (default: ../src/vorisp beside this program).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "image/HexFile.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr size_t kTextBytes = size_t{1} << 20;
constexpr unsigned kRecordBytes = 32;

// About 1 MB of 32-byte data records, with an extended linear address record every 64 KB.
std::string makeHexText() {
  std::string text;
  text.reserve(kTextBytes + 128);
  char line[96];
  uint32_t address = 0;
  while (text.size() < kTextBytes) {
    if ((address & 0xFFFF) == 0) {
      unsigned upper = address >> 16;
      unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
      std::snprintf(line, sizeof line, ":02000004%04X%02X\n", upper, (0x100 - (sum & 0xFF)) & 0xFF);
      text += line;
    }
    unsigned sum = kRecordBytes + ((address >> 8) & 0xFF) + (address & 0xFF);
    int n = std::snprintf(line, sizeof line, ":%02X%04X00", kRecordBytes, address & 0xFFFF);
    for (unsigned i = 0; i < kRecordBytes; ++i) {
      unsigned byte = (address * 7 + i * 13) & 0xFF;
      sum += byte;
      n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X", byte);
    }
    std::snprintf(line + n, sizeof line - static_cast<size_t>(n), "%02X\n",
                  (0x100 - (sum & 0xFF)) & 0xFF);
    text += line;
    address += kRecordBytes;
  }
  text += ":00000001FF\n";
  return text;
}

const std::string& hexText() {
  static const std::string text = makeHexText();
  return text;
}

// A directory of its own for the input and both outputs, removed when the program ends.
struct WorkDir {
  fs::path path;
  WorkDir() : path(fs::temp_directory_path() / ("vor_image_bench_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
    std::ofstream(path / "input.hex", std::ios::binary) << hexText();
  }
  ~WorkDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
};

const fs::path& workDir() {
  static const WorkDir dir;
  return dir.path;
}

std::string vorispPath() {
  if (const char* env = std::getenv("VORISP_EXE")) return env;
  return (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "src" / "vorisp").string();
}

// Runs a program with its output thrown away; true when it exits with status 0.
// cpuSeconds, when given, receives the child's user + system time.
bool runQuiet(std::vector<std::string> args, double* cpuSeconds = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return false;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  if (cpuSeconds != nullptr) {
    auto seconds = [](const timeval& t) {
      return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    *cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Both programs write a fresh output file on every run: replacing an existing file by rename
// (as vorisp saves) makes ext4 flush the new file first, a cost of the file system and not of
// the conversion.
void removeOutputs() {
  fs::remove(workDir() / "vorisp.bin");
  fs::remove(workDir() / "srec.bin");
}
void removeOutputs(benchmark::State& state) {
  state.PauseTiming();
  removeOutputs();
  state.ResumeTiming();
}

std::vector<std::string> vorispCommand() {
  return {vorispPath(), "image", (workDir() / "input.hex").string(), "-o",
          (workDir() / "vorisp.bin").string()};
}

std::vector<std::string> srecCommand() {
  return {"srec_cat", (workDir() / "input.hex").string(), "-intel",
          "-o",       (workDir() / "srec.bin").string(),  "-binary"};
}

void BM_ParseHex1MB(benchmark::State& state) {
  const std::string& text = hexText();
  for (auto _ : state) {
    vor::HexImage image = vor::ParseHex(text, 0xFF);
    benchmark::DoNotOptimize(image.bytes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseHex1MB)->Unit(benchmark::kMillisecond);

// The same text when only the image's length and byte sum are kept (`vorisp image FILE`).
void BM_SumHex1MB(benchmark::State& state) {
  const std::string& text = hexText();
  for (auto _ : state) {
    vor::HexReader reader = vor::HexReader::summing(0xFF);
    reader.feed(text, true);
    std::optional<vor::HexSum> sum = reader.finishSum();
    benchmark::DoNotOptimize(sum);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SumHex1MB)->Unit(benchmark::kMillisecond);

struct RunTimes {
  double wall = 0;  // mean seconds per run
  double cpu = 0;   // mean user + system seconds per run
};

// srec_cat's times from its benchmark.
RunTimes gSrec;

// Runs the command once per iteration and returns its mean times.
RunTimes timeRuns(benchmark::State& state, const std::vector<std::string>& command) {
  RunTimes total;
  for (auto _ : state) {
    removeOutputs(state);
    double cpu = 0;
    auto start = std::chrono::steady_clock::now();
    if (!runQuiet(command, &cpu)) state.SkipWithError("the program failed");
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total.wall += wall;
    total.cpu += cpu;
    state.SetIterationTime(wall);
  }
  auto runs = static_cast<double>(std::max<int64_t>(state.iterations(), 1));
  return {total.wall / runs, total.cpu / runs};
}

void BM_SrecCat1MB(benchmark::State& state) {
  if (!runQuiet(srecCommand())) {
    state.SkipWithError("srec_cat is not installed");
    return;
  }
  gSrec = timeRuns(state, srecCommand());
  state.counters["cpu_ms"] = gSrec.cpu * 1000;
}
BENCHMARK(BM_SrecCat1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

// Runs right after srec_cat's benchmark, so both see the same machine. The check is on wall
// time, what a build script waits for; the processor-time ratio is shown beside it. Both are
// at the mercy of other load: a 3 ms program spends much of it being started.
void BM_VorispImage1MB(benchmark::State& state) {
  if (!runQuiet(vorispCommand())) {
    state.SkipWithError(("cannot run " + vorispPath() + " (build it, or set VORISP_EXE)").c_str());
    return;
  }
  RunTimes ours = timeRuns(state, vorispCommand());
  state.counters["cpu_ms"] = ours.cpu * 1000;
  if (gSrec.wall <= 0 || ours.wall <= 0) return;  // srec_cat did not run: nothing to compare
  double ratio = gSrec.wall / ours.wall;
  state.counters["times_faster"] = ratio;
  if (ours.cpu > 0) state.counters["cpu_times_faster"] = gSrec.cpu / ours.cpu;
  if (ratio < 10) {
    std::string text = "only " + std::to_string(ratio) + " times faster than srec_cat (10 wanted)";
    state.SkipWithError(text.c_str());
  }
}
BENCHMARK(BM_VorispImage1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_Cat1MB(benchmark::State& state) {
  timeRuns(state, {"cat", (workDir() / "input.hex").string()});
}
BENCHMARK(BM_Cat1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

constexpr double kAgainstCatLimit = 1.5;

// No model is named, so the model table is never loaded. cat and vorisp run in turns, on one
// processor, and the check is on the medians: a program of 1-2 ms is at the mercy of where the
// scheduler starts it (left free, whole runs of vorisp came out 15 % slower than others while
// cat did not), and one slow start must not decide.
double wallSeconds(const std::vector<std::string>& command) {
  auto start = std::chrono::steady_clock::now();
  if (!runQuiet(command)) return -1;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void BM_VorispImageSum1MB(benchmark::State& state) {
  const std::vector<std::string> command = {vorispPath(), "image",
                                            (workDir() / "input.hex").string()};
  const std::vector<std::string> cat = {"cat", (workDir() / "input.hex").string()};
  if (!runQuiet(command)) {
    state.SkipWithError(("cannot run " + vorispPath() + " (build it, or set VORISP_EXE)").c_str());
    return;
  }
  cpu_set_t before;
  sched_getaffinity(0, sizeof before, &before);
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(std::max(sched_getcpu(), 0), &one);
  sched_setaffinity(0, sizeof one, &one);  // the children inherit it
  struct Restore {
    cpu_set_t* set;
    ~Restore() { sched_setaffinity(0, sizeof *set, set); }
  } restore{&before};
  std::vector<double> ours;
  std::vector<double> theirs;
  for (auto _ : state) {
    const double c = wallSeconds(cat);
    const double v = wallSeconds(command);
    if (c < 0 || v < 0) {
      state.SkipWithError("a program failed");
      return;
    }
    theirs.push_back(c);
    ours.push_back(v);
    state.SetIterationTime(v);
  }
  const double ratio = median(ours) / median(theirs);
  state.counters["cat_ms"] = median(theirs) * 1000;
  state.counters["times_cat"] = ratio;
  if (ratio > kAgainstCatLimit) {
    std::string text = std::to_string(ratio) + " times the time of cat (at most 1.5 wanted)";
    state.SkipWithError(text.c_str());
  }
}
BENCHMARK(BM_VorispImageSum1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
