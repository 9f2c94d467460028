#pragma once
// What the tests of secrets share: a shell line run with both output streams in one (so that a
// password can come through a pipe), a simulated chip whose state file tells what it holds, and
// a field of that file.
#include <chrono>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "CliRun.h"
#include "Process.h"

namespace vor::test {

struct ShellOutcome {
  int status = -1;
  std::string output;  // stdout and stderr
};

inline ShellOutcome runShell(const std::string& line) {
  using namespace std::chrono_literals;
  Process p({"/bin/sh", "-c", line + " 2>&1"});
  ShellOutcome r;
  r.output = p.readAll(30000ms);
  r.status = p.wait(5000ms);
  return r;
}

// vorisp with a time limit for a chip that stops answering, before the subcommand.
inline std::string vorisp() {
  return std::string(VORISP_EXE) + " --timeout 10 ";
}

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// vorisp-sim of model with a state file at statePath.
struct StateSimulator {
  StateSimulator(const std::string& model, std::string statePath)
      : state(std::move(statePath)), process([&] {
          std::remove(state.c_str());
          return std::vector<std::string>{VORISP_SIM_EXE, "--model", model, "--state", state};
        }()) {
    using namespace std::chrono_literals;
    const std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  // The state file once the chip has ended this many sessions.
  std::string stateAfter(int sessions) {
    using namespace std::chrono_literals;
    const std::string mark = "\"sessions\":" + std::to_string(sessions);
    for (int i = 0; i < 50; ++i) {
      std::string json = slurp(state);
      const size_t at = json.find(mark);
      if (at != std::string::npos &&
          (json[at + mark.size()] == ',' || json[at + mark.size()] == '}'))
        return json;
      std::this_thread::sleep_for(100ms);
    }
    return slurp(state);
  }
  std::string state;
  Process process;
  std::string pty;
};

// A field of a flat JSON object such as the state file: a string without its quotes, anything
// else as it is written.
inline std::string field(const std::string& json, const std::string& key) {
  auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  at += key.size() + 3;
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

}  // namespace vor::test
