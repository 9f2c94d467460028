// One password file gives one password: `vorisp download` and `vorisp project save` read
// password files (and pipes) by the same rule the window's Open does, so no try of the five the
// chip allows is spent on a line end, zero padding or a cut.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "Process.h"
#include "project/ProjectFile.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";  // checks download passwords

std::string temp(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_password_files_" + name;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr
};

// A shell line, so that a password can come through a pipe.
Result run(const std::string& line) {
  test::Process p({"/bin/sh", "-c", line + " 2>&1"});
  Result r;
  r.output = p.readAll(30000ms);
  r.status = p.wait(5000ms);
  return r;
}

std::string vorisp() {
  return std::string(VORISP_EXE) + " --timeout 10 ";
}

std::string field(const std::string& json, const std::string& key) {
  auto at = json.find("\"" + key + "\":");
  if (at == std::string::npos) return {};
  at += key.size() + 3;
  return json.substr(at, json.find_first_of(",}", at) - at);
}

struct Simulator {
  Simulator()
      : state(temp("state.json")), process([this] {
          std::remove(state.c_str());
          return std::vector<std::string>{VORISP_SIM_EXE, "--model", kModel, "--state", state};
        }()) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  std::string stateAfter(int sessions) {
    const std::string mark = "\"sessions\":" + std::to_string(sessions);
    for (int i = 0; i < 50; ++i) {
      std::string json = readFile(state);
      const size_t at = json.find(mark);
      if (at != std::string::npos &&
          (json[at + mark.size()] == ',' || json[at + mark.size()] == '}'))
        return json;
      std::this_thread::sleep_for(100ms);
    }
    return readFile(state);
  }
  std::string state;
  test::Process process;
  std::string pty;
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
    const Result r = run(withPassword(
        s, vorisp() + "project save " + project + " -m " + kModel + " " + code, "--password-file"));
    if (!s.password) {
      EXPECT_EQ(r.status, 2) << r.output;
      EXPECT_NE(r.output.find("a password has at most 63"), std::string::npos) << r.output;
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.output;
    const std::string bytes = readFile(project);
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
  Result r = run(download + " --new-password-file " + plain);
  ASSERT_EQ(r.status, 0) << r.output;
  int sessions = 1;
  for (const Source& s : sources()) {
    SCOPED_TRACE(s.name);
    r = run(withPassword(s, download, "--password-file"));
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
