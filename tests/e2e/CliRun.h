#pragma once
// Running one of the real programs to its end with stdout and stderr apart, for the tests that
// check both and the exit status.
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Process.h"

namespace vor::test {

struct CliOutcome {
  int status;
  std::string out, err;
};

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// exe with args through the shell, env ("NAME=value …") before it; stderr goes to errFile.
inline CliOutcome runCli(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& errFile, const std::string& env = "") {
  using namespace std::chrono_literals;
  std::string cmd = env + " exec '" + exe + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  Process p({"/bin/sh", "-c", cmd + " 2>'" + errFile + "'"});
  std::string out = p.readAll(60000ms);
  int status = p.wait(10000ms);
  return {status, out, slurp(errFile)};
}

}  // namespace vor::test
