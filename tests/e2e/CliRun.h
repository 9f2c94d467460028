#pragma once
// Running one of the real programs to its end with stdout and stderr apart, for the tests that
// check both and the exit status.
#include <unistd.h>

#include <chrono>
#include <cstdio>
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

// exe with args through the shell, env ("NAME=value …") before it; stderr goes to errFile, named
// after this test process too: ctest runs tests of one file side by side.
inline CliOutcome runCli(const std::string& exe, const std::vector<std::string>& args,
                         const std::string& errFile, const std::string& env = "") {
  using namespace std::chrono_literals;
  const std::string err = errFile + "." + std::to_string(::getpid());
  std::string cmd = env + " exec '" + exe + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  Process p({"/bin/sh", "-c", cmd + " 2>'" + err + "'"});
  std::string out = p.readAll(60000ms);
  int status = p.wait(10000ms);
  std::string text = slurp(err);
  std::remove(err.c_str());
  return {status, out, text};
}

}  // namespace vor::test
