// One password file gives one password: `vorisp download` and `vorisp project save` read
// password files (and pipes) by the same rule the window's Open does, so no try of the five the
// chip allows is spent on a line end, zero padding or a cut.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ShellRun.h"
#include "project/ProjectFile.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";  // checks download passwords

std::string temp(const std::string& name) {
  return test::tempPath("password_files_" + name);
}

using Result = test::ShellOutcome;
using test::field;
using test::runShell;
using test::vorisp;
using test::writeFile;

struct Simulator : test::StateSimulator {
  Simulator() : test::StateSimulator(kModel, temp("state.json")) {}
};

struct Source {
  const char* name;
  std::string bytes;
  bool pipe;             // through standard input ("-") instead of a file
  const char* password;  // nullptr: refused before anything reaches the chip
};

const std::string kSecret = "Sesame-42";

std::vector<Source> sources() {
  return {
      {"as echo writes it", kSecret + "\n", false, "Sesame-42"},
      {"CR LF", kSecret + "\r\n", false, "Sesame-42"},
      {"zero-filled to 128 bytes", kSecret + std::string(128 - kSecret.size(), '\0'), false,
       "Sesame-42"},
      {"through a pipe", kSecret + "\n", true, "Sesame-42"},
      {"64 characters", std::string(64, 'p'), false, nullptr},
      {"64 characters through a pipe", std::string(64, 'p'), true, nullptr},
  };
}

// "printf ... | COMMAND --flag -" or "COMMAND --flag FILE".
std::string withPassword(const Source& s, const std::string& command, const std::string& flag) {
  if (!s.pipe) {
    const std::string file = temp("password.txt");
    writeFile(file, s.bytes);
    return command + " " + flag + " " + file;
  }
  std::string octal;
  for (unsigned char c : s.bytes) {
    char b[8];
    std::snprintf(b, sizeof b, "\\%03o", c);
    octal += b;
  }
  return "printf '" + octal + "' | " + command + " " + flag + " -";
}

TEST(PasswordFilesCli, ProjectSaveStoresWhatTheFileHolds) {
  const std::string code = temp("code.bin"), project = temp("p.vor");
  writeFile(code, std::string(200, '\x33'));
  for (const Source& s : sources()) {
    SCOPED_TRACE(s.name);
    std::remove(project.c_str());
    const Result r = runShell(withPassword(
        s, vorisp() + "project save " + project + " -m " + kModel + " " + code, "--password-file"));
    if (!s.password) {
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_NE(r.output.find("a password has at most 63"), std::string::npos) << r.output;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string bytes = test::slurp(project);
    const ProjectReadResult read =
        readProject(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE(read.data.passwords.current == s.password);
    EXPECT_TRUE(read.data.passwords.next == s.password);
  }
}

TEST(PasswordFilesCli, EveryFormOfTheFileOpensTheChip) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string code = temp("code.bin"), plain = temp("plain.txt");
  writeFile(code, std::string(200, '\x44'));
  writeFile(plain, kSecret);  // as the window's Save writes it
  const std::string download = vorisp() + "download -p " + sim.pty + " -m " + kModel + " " + code;
  Result r = runShell(download + " --new-password-file " + plain);
  ASSERT_EQ(r.status, 0) << r.output;
  int sessions = 1;
  for (const Source& s : sources()) {
    SCOPED_TRACE(s.name);
    r = runShell(withPassword(s, download, "--password-file"));
    if (!s.password) {
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_NE(r.output.find("a password has at most 63"), std::string::npos) << r.output;
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(field(sim.stateAfter(++sessions), "wrongTries"), "0");
  }
  EXPECT_EQ(field(sim.stateAfter(sessions), "locked"), "false");
}

}  // namespace
}  // namespace vor
