// The HEX reader on a 1 MB Intel HEX file, and `vorisp image` against srec_cat converting the
// same file to binary, each run as a program the way a build script would run it. The vorisp
// run reports how many times faster it is than srec_cat and fails below ten.
// VORISP_EXE overrides where vorisp is looked for (default: ../src/vorisp beside this program).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

const fs::path& workDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("vor_image_bench_" + std::to_string(::getpid()));
    fs::create_directories(d);
    std::ofstream(d / "input.hex", std::ios::binary) << hexText();
    return d;
  }();
  return dir;
}

std::string vorispPath() {
  if (const char* env = std::getenv("VORISP_EXE")) return env;
  return (fs::read_symlink("/proc/self/exe").parent_path() / ".." / "src" / "vorisp").string();
}

// Runs a program with its output thrown away; true when it exits with status 0.
bool runQuiet(std::vector<std::string> args) {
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
  waitpid(pid, &status, 0);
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

// Median wall time of a few runs, in seconds; negative when the program does not run.
double medianSeconds(const std::vector<std::string>& command, int runs) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    removeOutputs();
    auto start = std::chrono::steady_clock::now();
    if (!runQuiet(command)) return -1;
    times.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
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

// Mean seconds of one srec_cat run, from its benchmark (0 until it has run).
double gSrecSeconds = 0;

// Runs the command once per iteration and returns the mean wall time of the runs.
double timeRuns(benchmark::State& state, const std::vector<std::string>& command) {
  double total = 0;
  for (auto _ : state) {
    removeOutputs(state);
    auto start = std::chrono::steady_clock::now();
    if (!runQuiet(command)) state.SkipWithError("the program failed");
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    total += seconds;
    state.SetIterationTime(seconds);
  }
  return total / static_cast<double>(std::max<int64_t>(state.iterations(), 1));
}

void BM_SrecCat1MB(benchmark::State& state) {
  if (!runQuiet(srecCommand())) {
    state.SkipWithError("srec_cat is not installed");
    return;
  }
  gSrecSeconds = timeRuns(state, srecCommand());
}
BENCHMARK(BM_SrecCat1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

// Runs right after srec_cat's benchmark, so both see the same machine.
void BM_VorispImage1MB(benchmark::State& state) {
  if (!runQuiet(vorispCommand())) {
    state.SkipWithError(("cannot run " + vorispPath() + " (build it, or set VORISP_EXE)").c_str());
    return;
  }
  double ours = timeRuns(state, vorispCommand());
  if (gSrecSeconds <= 0) gSrecSeconds = medianSeconds(srecCommand(), 5);
  if (gSrecSeconds <= 0 || ours <= 0) return;  // no srec_cat to compare with
  double ratio = gSrecSeconds / ours;
  state.counters["times_faster_than_srec_cat"] = ratio;
  if (ratio < 10) {
    std::string text = "only " + std::to_string(ratio) + " times faster than srec_cat (10 wanted)";
    state.SkipWithError(text.c_str());
  }
}
BENCHMARK(BM_VorispImage1MB)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
