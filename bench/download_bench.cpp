// A whole download as a user runs it: `vorisp download` as its own process against `vorisp-sim
// --pace` on a pseudo-terminal, at 115200 and at 921600 baud (handshake and download at that
// rate). The image is 63481 random bytes for M8-62K-IAP: its 63488-byte code area less the
// 7 bytes the chip ID takes, the largest image a model takes (no model's code and EEPROM add up
// to 64 KB), so close to 64 KB.
//
// The simulator's state file says how long the session had to take: every byte on the wire at
// its rate and framing, plus the chip's busy time (erase, flash writes, answer delays), counted
// once where they overlap. Against the download's wall time (process start to exit) that gives
// the tool's own overhead; it must stay under 5 % of that minimum, and the tool's processor time
// (user + system) under 5 % of its wall time. A run that misses either, or a download that does
// not exit with status 0, is reported as an error with its figures.
//
// Each benchmark downloads three times and reports the run with the median overhead (the worst
// one mostly shows what else the machine was doing; overhead_worst_pct says how bad).
// Counters (seconds, percent): total_s wall time of the download; minimum_s the simulator's
// minimum; wire_s and chip_busy_s its parts; host_idle_s time inside the session in which the
// chip waited for the host, host_pauses_s the part of it in waits of 5 ms or more (the engine's
// fixed pauses before its steps), the rest being its reaction to each answer through the
// pseudo-terminal, reaction_us per answer (a bare pty round trip takes about 0.1 ms); outside_s
// time before the first and after the last byte (start-up, opening the port, the closing report,
// exit); overhead_pct (total - minimum) / minimum; cpu_s and cpu_pct the tool's processor time and
// its share of the wall time. program_s is the program phase alone (first block's first byte to
// the last block's answer), program_min_s the part of it the line or the flash was busy (the
// chip's own accounting of wire and write time) and program_ratio their ratio: the per-block
// round trip the host adds. Goal: at most 1.03 at 115200 baud and 1.05 at 921600.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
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
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "BenchProcess.h"
#include "support/Sha256.h"

namespace {

namespace fs = std::filesystem;
using vor::bench::readFile;
using vor::bench::spawn;
using namespace std::chrono_literals;

constexpr const char* kModel = "M8-62K-IAP";
constexpr size_t kImageBytes = 63488 - 7;
constexpr double kOverheadLimitPct = 5;
constexpr double kCpuLimitPct = 5;
double programRatioGoal(uint32_t baud) {
  return baud <= 115200 ? 1.03 : 1.05;
}

const fs::path& workDir() {
  return vor::bench::workDir("download");
}

// Random code from a fixed seed, so every run downloads the same image.
const std::vector<uint8_t>& image() {
  static const std::vector<uint8_t> bytes = [] {
    std::mt19937 rng(0x5EED);
    std::vector<uint8_t> b(kImageBytes);
    for (auto& v : b) v = static_cast<uint8_t>(rng());
    return b;
  }();
  return bytes;
}

fs::path imageFile() {
  fs::path path = workDir() / "image.bin";
  if (!fs::exists(path)) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image().data()),
              static_cast<std::streamsize>(image().size()));
  }
  return path;
}

// The last lines of a log, for an error message.
std::string tail(const std::string& text, size_t lines) {
  size_t at = text.size();
  while (lines-- > 0 && at > 0) {
    at = text.rfind('\n', at - 1);
    if (at == std::string::npos) return text;
  }
  return text.substr(at + 1);
}

// vorisp-sim for one benchmark run, keeping its state in a file.
class Simulator : public vor::bench::Simulator {
 public:
  explicit Simulator(const fs::path& state)
      : vor::bench::Simulator(
            {VOR_SIM_PROGRAM, "--pace", "--model", kModel, "--state", state.string()},
            workDir() / "sim.log") {}
};

struct Download {
  int status = -1;  // exit status, or 128 + signal
  double wallS = 0;
  double cpuS = 0;  // user + system
  std::string log;
};

Download runDownload(const std::string& pty, uint32_t baud, uint32_t handshakeBaud) {
  Download d;
  fs::path log = workDir() / "download.log";
  auto start = std::chrono::steady_clock::now();
  pid_t pid = spawn({VOR_ISP_PROGRAM, "--quiet", "--json", "--timeout", "10", "download", "-p", pty,
                     "-m", kModel, imageFile().string(), "--min-baud",
                     std::to_string(handshakeBaud), "--max-baud", std::to_string(baud)},
                    log);
  if (pid <= 0) return d;
  int status = 0;
  struct rusage usage {};
  if (::wait4(pid, &status, 0, &usage) != pid) return d;
  d.wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  auto seconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  d.cpuS = seconds(usage.ru_utime) + seconds(usage.ru_stime);
  d.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  d.log = readFile(log);
  return d;
}

// The simulator writes its state file shortly after the session's last byte.
std::optional<std::string> awaitState(const fs::path& path) {
  auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) return readFile(path);
    std::this_thread::sleep_for(5ms);
  }
  return std::nullopt;
}

// A number or word after "key": in the state file's JSON (its keys are unique where used here;
// from, when given, starts the search after that text).
std::string field(const std::string& json, const std::string& key, const std::string& from = "") {
  size_t at = from.empty() ? 0 : json.find(from);
  if (at == std::string::npos) return {};
  at = json.find("\"" + key + "\":", at);
  if (at == std::string::npos) return {};
  at += key.size() + 3;
  size_t end = json.find_first_of(",}", at);
  std::string v = json.substr(at, end - at);
  if (v.size() >= 2 && v.front() == '"') v = v.substr(1, v.size() - 2);
  return v;
}
double number(const std::string& json, const std::string& key) {
  std::string v = field(json, key);
  return v.empty() ? -1 : std::strtod(v.c_str(), nullptr);
}

// One download's figures, in seconds.
struct Run {
  double total = 0, minimum = 0, wire = 0, busy = 0, idle = 0, pauses = 0, outside = 0, cpu = 0;
  double reactionUs = 0;  // mean idle gap that was no pause: the host answering an answer
  double program = 0, programMinimum = 0;
  double programRatio() const { return programMinimum > 0 ? program / programMinimum : 0; }
  double overheadPct() const { return (total - minimum) / minimum * 100; }
  double cpuPct() const { return cpu / total * 100; }
};

void BM_Download64K(benchmark::State& state) {
  const auto baud = static_cast<uint32_t>(state.range(0));
  const auto handshakeBaud = static_cast<uint32_t>(state.range(1));
  const fs::path stateFile = workDir() / "chip.json";
  const std::string expectedHash = vor::sha256Hex(image());
  fs::remove(stateFile);
  Simulator sim(stateFile);
  if (sim.pty().empty()) {
    state.SkipWithError(("vorisp-sim did not start: " + tail(sim.log(), 5)).c_str());
    return;
  }
  std::vector<Run> runs;
  for (auto _ : state) {
    // The chip reboots into its boot loader after a session (300 ms); the next download starts
    // then. Only wall time between fork and exit counts.
    if (!runs.empty()) std::this_thread::sleep_for(400ms);
    fs::remove(stateFile);
    Download d = runDownload(sim.pty(), baud, handshakeBaud);
    if (d.status != 0) {
      state.SkipWithError(("vorisp download ended with exit status " + std::to_string(d.status) +
                           ":\n" + tail(d.log, 8))
                              .c_str());
      break;
    }
    auto json = awaitState(stateFile);
    if (!json) {
      state.SkipWithError("vorisp-sim wrote no state file after the download");
      break;
    }
    if (field(*json, "result") != "complete" ||
        field(*json, "sha256Area", "\"code\":") != expectedHash) {
      state.SkipWithError(("the chip does not hold the image: " + tail(sim.log(), 3)).c_str());
      break;
    }
    state.SetIterationTime(d.wallS);
    Run r;
    r.total = d.wallS;
    r.minimum = number(*json, "minimumMs") / 1000;
    r.wire = number(*json, "wireMs") / 1000;
    r.busy = number(*json, "chipBusyMs") / 1000;
    r.idle = number(*json, "idleMs") / 1000;
    r.pauses = number(*json, "pauseMs") / 1000;
    r.outside = d.wallS - number(*json, "durationMs") / 1000;
    double gaps = number(*json, "idleGaps") - number(*json, "pauses");
    if (gaps > 0) r.reactionUs = (r.idle - r.pauses) / gaps * 1e6;
    r.cpu = d.cpuS;
    r.program = number(*json, "programMs") / 1000;
    r.programMinimum = number(*json, "programMinimumMs") / 1000;
    runs.push_back(r);
  }
  if (runs.empty() || state.error_occurred()) return;
  // The run with the median overhead speaks for the tool: the worst one mostly shows what else
  // the machine was doing.
  std::sort(runs.begin(), runs.end(),
            [](const Run& a, const Run& b) { return a.overheadPct() < b.overheadPct(); });
  const Run& m = runs[runs.size() / 2];
  state.counters["total_s"] = m.total;
  state.counters["minimum_s"] = m.minimum;
  state.counters["wire_s"] = m.wire;
  state.counters["chip_busy_s"] = m.busy;
  state.counters["host_idle_s"] = m.idle;
  state.counters["host_pauses_s"] = m.pauses;
  state.counters["reaction_us"] = m.reactionUs;
  state.counters["outside_s"] = m.outside;
  state.counters["overhead_pct"] = m.overheadPct();
  state.counters["overhead_worst_pct"] = runs.back().overheadPct();
  state.counters["cpu_s"] = m.cpu;
  state.counters["cpu_pct"] = m.cpuPct();
  state.counters["program_s"] = m.program;
  state.counters["program_min_s"] = m.programMinimum;
  state.counters["program_ratio"] = m.programRatio();
  state.SetLabel(std::to_string(kImageBytes) + "-byte image, the largest " + kModel +
                 " takes (close to 64 KB)");
  if (m.overheadPct() >= kOverheadLimitPct || m.cpuPct() >= kCpuLimitPct ||
      m.programRatio() > programRatioGoal(baud)) {
    char text[320];
    std::snprintf(text, sizeof text,
                  "over target: overhead %.2f %% (total %.3f s, minimum %.3f s, of it %.3f s "
                  "of pauses), CPU %.2f %% of wall time; both must stay under 5 %%; program "
                  "phase %.3f of its minimum (goal %.2f)",
                  m.overheadPct(), m.total, m.minimum, m.pauses, m.cpuPct(), m.programRatio(),
                  programRatioGoal(baud));
    state.SkipWithError(text);
  }
}
BENCHMARK(BM_Download64K)
    ->ArgNames({"baud", "handshake"})
    ->Args({115200, 115200})
    ->Args({921600, 921600})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
