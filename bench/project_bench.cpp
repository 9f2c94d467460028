// Opening and saving a project with a 64 KB code buffer and an 8 KB EEPROM buffer: the reader
// and the writer on bytes in memory, and the whole file operations (the save with its flush and
// rename). Each must stay under 5 ms; a run above that fails.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "project/ProjectFile.h"

namespace {

namespace fs = std::filesystem;

constexpr double kLimitMs = 5.0;

vor::ProjectData makeProject() {
  vor::ProjectData p;
  p.code.bytes.resize(64 * 1024);
  p.eeprom.bytes.resize(8 * 1024);
  for (size_t i = 0; i < p.code.bytes.size(); ++i) p.code.bytes[i] = static_cast<uint8_t>(i * 13);
  for (size_t i = 0; i < p.eeprom.bytes.size(); ++i) p.eeprom.bytes[i] = static_cast<uint8_t>(i);
  p.passwords = {"bench", "bench"};
  p.serialNumbers.code.enabled = true;
  return p;
}

std::string benchPath() {
  return (fs::temp_directory_path() / ("vor_project_bench_" + std::to_string(::getpid()) + ".vor"))
      .string();
}

// Runs op once per iteration, reports the mean in milliseconds and fails above the limit.
template <typename Op>
void timed(benchmark::State& state, Op op) {
  double totalMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (!op()) {
      state.SkipWithError("the operation failed");
      return;
    }
    totalMs +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  const double meanMs = totalMs / static_cast<double>(state.iterations());
  state.counters["mean_ms"] = meanMs;
  if (meanMs > kLimitMs) state.SkipWithError("slower than the 5 ms target");
}

void BM_ReadProject(benchmark::State& state) {
  const std::vector<uint8_t> bytes = vor::writeProject(makeProject());
  vor::ModelTable::shipped();  // loaded once, outside the timing
  timed(state, [&] {
    const vor::ProjectReadResult r = vor::readProject(bytes);
    benchmark::DoNotOptimize(r.data.code.bytes.data());
    return r.ok();
  });
}
BENCHMARK(BM_ReadProject);

void BM_WriteProject(benchmark::State& state) {
  const vor::ProjectData p = makeProject();
  timed(state, [&] {
    const std::vector<uint8_t> bytes = vor::writeProject(p);
    benchmark::DoNotOptimize(bytes.data());
    return !bytes.empty();
  });
}
BENCHMARK(BM_WriteProject);

void BM_OpenProjectFile(benchmark::State& state) {
  const std::string path = benchPath();
  if (vor::saveProject(path, makeProject())) {
    state.SkipWithError("could not write the project");
    return;
  }
  timed(state, [&] { return vor::loadProjectFile(path).ok(); });
  fs::remove(path);
}
BENCHMARK(BM_OpenProjectFile);

void BM_SaveProjectFile(benchmark::State& state) {
  const std::string path = benchPath();
  const vor::ProjectData p = makeProject();
  timed(state, [&] { return !vor::saveProject(path, p).has_value(); });
  fs::remove(path);
}
BENCHMARK(BM_SaveProjectFile);

}  // namespace
