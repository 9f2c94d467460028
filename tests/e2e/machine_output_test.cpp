// The output for scripts, with the real vorisp: with --json stdout holds JSON Lines only (each
// line one valid object, the result last, also for input errors and bytes that are no UTF-8),
// and output that cannot be written (a full disk) is a failure, never a silent exit 0.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "CliRun.h"
#include "JsonCheck.h"
#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

std::string tempPath(const std::string& name) {
  return test::tempPath("machine_" + name);
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

test::CliOutcome vorisp(const std::vector<std::string>& args) {
  return test::runCli(VORISP_EXE, args, tempPath("stderr"));
}

TEST(MachineOutput, EveryLineIsOneObjectAndTheResultComesLast) {
  test::Process sim({VORISP_SIM_EXE, "--model", "M8-6K-E2K"});
  const std::string first = sim.readLine(5000ms);
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  const std::string pty = first.substr(4);
  const std::string code = tempPath("code.bin");
  std::ofstream(code, std::ios::binary) << std::string(700, '\x42');
  // A file name that is no UTF-8 reaches the JSON escaped, never as a raw byte.
  const std::string latin1 = tempPath("caf\xe9.bin");
  std::ofstream(latin1, std::ios::binary) << std::string(10, '\x42');

  struct Case {
    const char* what;
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {"check", {"--timeout", "10", "--json", "check", "-p", pty, "-m", "M8-6K-E2K"}, 0},
      {"download",
       {"--timeout", "10", "--json", "download", "-p", pty, "-m", "M8-6K-E2K", code},
       0},
      {"a failing download",
       {"--timeout", "10", "--json", "download", "-p", pty, "-m", "M8-1K", code},
       4},
      {"an input error", {"--json", "download", "-p", pty, "-m", "M8-6K-E2K", "/no/such.bin"}, 2},
      {"a parse error", {"--json", "download", "--no-such-option"}, 2},
      {"an unknown command", {"--json", "frobnicate"}, 2},
      {"a name that is no UTF-8", {"--json", "image", latin1, "-m", "M8-6K-E2K"}, 0},
      {"the record", {"--json", "log", "--db", tempPath("none.sqlite")}, 0},
      {"models", {"--json", "models", "M8-6K"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const test::CliOutcome r = vorisp(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    const std::vector<std::string> lines = linesOf(r.out);
    ASSERT_FALSE(lines.empty()) << r.err;
    for (const std::string& line : lines)
      EXPECT_TRUE(test::JsonCheck::isValue(line) && line.front() == '{') << line;
    const std::string& result = lines.back();
    EXPECT_EQ(result.rfind(std::string("{\"ok\":") + (c.status == 0 ? "true" : "false") +
                               ",\"exit\":" + std::to_string(c.status),
                           0),
              0u)
        << result;
  }
  std::remove(code.c_str());
  std::remove(latin1.c_str());
}

// Every program says its version and takes --help with exit 0, and a bad option with 2.
TEST(MachineOutput, VersionHelpAndABadOption) {
  for (const char* exe : {VORISP_EXE, VORISP_SIM_EXE}) {
    SCOPED_TRACE(exe);
    const std::string name = std::string(exe).substr(std::string(exe).rfind('/') + 1);
    test::CliOutcome r = test::runCli(exe, {"--version"}, tempPath("v.err"));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind(name + " ", 0), 0u) << r.out;
    EXPECT_EQ(test::runCli(exe, {"--help"}, tempPath("v.err")).status, 0);
    EXPECT_EQ(test::runCli(exe, {"--no-such-option"}, tempPath("v.err")).status, 2);
  }
}

// A full disk: the command says so and fails.
TEST(MachineOutput, OutputThatCannotBeWrittenFails) {
  if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const std::vector<std::string> commands[] = {
      {"models"},
      {"calc", "timer", "--mhz", "11.0592", "--ms", "1"},
      {"doctor", "--udev-rule"},
      {"--json", "models", "M8"},
  };
  for (const auto& args : commands) {
    std::string cmd = std::string("exec '") + VORISP_EXE + "'";
    for (const std::string& a : args) cmd += " '" + a + "'";
    test::Process p({"/bin/sh", "-c", cmd + " >/dev/full 2>&1 2>" + tempPath("full.err")});
    p.readAll(10000ms);
    const int status = p.wait(5000ms);
    SCOPED_TRACE(args.back());
    EXPECT_TRUE(status == 1 || status == 2) << status;
    EXPECT_NE(test::slurp(tempPath("full.err")).find("could not be written"), std::string::npos);
  }
  std::remove(tempPath("full.err").c_str());
}

}  // namespace
}  // namespace vor
