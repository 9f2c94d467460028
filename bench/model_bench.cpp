// Loading and indexing the model table (start-up) and one search-list filter (every keystroke in
// the model box). Targets: load under 1 ms, filter under 50 us.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "model/ModelLists.h"
#include "model/ModelTable.h"

namespace {

// A file that cannot be opened gives an empty string, not an error, so a wrong path shows up only
// in what loadText makes of it.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buf;
  buf << in.rdbuf();
  return buf.str();
}

void BM_LoadModelTable(benchmark::State& state) {
  // Both files are read ahead of the loop, which keeps disk time out of the result: only the work
  // of loadText on text in memory is timed.
  const std::string models = readFile(VOR_SOURCE_DIR "/data/models.csv");
  const std::string families = readFile(VOR_SOURCE_DIR "/data/families.csv");
  for (auto _ : state) {
    vor::ModelLoadResult table = vor::ModelTable::loadText(models, families);
    if (!std::holds_alternative<vor::ModelTable>(table)) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(table);
  }
}
BENCHMARK(BM_LoadModelTable)->Unit(benchmark::kMicrosecond);

void BM_SearchFilter(benchmark::State& state, const char* typed) {
  // Fetched before the loop so that any loading done by the first call does not count as filter
  // time.
  const vor::ModelTable& table = vor::ModelTable::shipped();
  // Nothing uses the search result, so DoNotOptimize keeps the compiler from dropping the call.
  for (auto _ : state) benchmark::DoNotOptimize(vor::searchModels(table, typed));
}
BENCHMARK_CAPTURE(BM_SearchFilter, one_letter, "k")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFilter, prefix, "M6A-")->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SearchFilter, no_match, "m8-99k")->Unit(benchmark::kMicrosecond);

}  // namespace
