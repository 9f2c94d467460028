// Every front end on the one run layer, with the real programs against vorisp-sim: one port, a
// gang of two and a release program all reach their chips through an offline board, and the
// command line and a release program number their chips from one series of the station's
// production store, each chip with its record row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string tempPath(const std::string& name) {
  return test::testTempPath("run", name);
}

// A data folder of this test's own: the programs it starts keep their store there.
class RunLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    data = tempPath("data");
    fs::remove_all(data);
    fs::create_directories(data);
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(data); }
  std::string data;
};

// A simulated chip, behind a simulated board when board is given; its state file tells what
// the chip holds after each session.
struct Target {
  Target(const std::string& model, const std::string& board, const std::string& name)
      : state(tempPath(name + ".json")), process([&] {
          fs::remove(state);
          std::vector<std::string> argv = {VORISP_SIM_EXE, "--model", model, "--state", state};
          if (!board.empty()) argv.insert(argv.end(), {"--board", board});
          return argv;
        }()) {
    const std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  // The chip's code as hexadecimal text, once the state names session number n.
  std::string codeHexAfter(int session) {
    const std::string mark = "\"sessions\":" + std::to_string(session) + ",";
    std::string s;
    for (int i = 0; i < 300 && s.find(mark) == std::string::npos; ++i) {
      std::this_thread::sleep_for(10ms);
      s = test::slurp(state);
    }
    const size_t code = s.find("\"code\":{");
    if (code == std::string::npos) return {};
    const size_t at = s.find("\"hex\":\"", code) + 7;
    return s.substr(at, s.find('"', at) - at);
  }
  std::string state;
  test::Process process;
  std::string pty;
};

std::string writeCode(const std::string& path, size_t n) {
  std::ofstream out(path, std::ios::binary);
  for (size_t i = 0; i < n; ++i) out.put(static_cast<char>((i * 13) % 251));
  return path;
}

test::CliOutcome run(const std::string& exe, std::vector<std::string> args) {
  if (exe == VORISP_EXE) args.insert(args.begin(), {"--timeout", "10"});
  return test::runCli(exe, args, tempPath("stderr"), "QT_QPA_PLATFORM=offscreen");
}

constexpr const char* kBoardModel = "M8-60K-E2K";

TEST_F(RunLayer, OnePortAndAGangBothProgramThroughABoard) {
  const std::string code = writeCode(tempPath("code.bin"), 3000);
  Target a(kBoardModel, "B3-5V,flash=512K", "a"), b(kBoardModel, "B3-5V,flash=512K", "b");
  ASSERT_FALSE(a.pty.empty());
  ASSERT_FALSE(b.pty.empty());
  struct Case {
    const char* what;
    std::vector<std::string> ports;
  };
  for (const Case& c :
       {Case{"one port", {"-p", a.pty}}, Case{"gang of two", {"-p", a.pty, "-p", b.pty}}}) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {"download", "-m", kBoardModel};
    args.insert(args.end(), c.ports.begin(), c.ports.end());
    args.push_back(code);
    const test::CliOutcome r = run(VORISP_EXE, args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Board Type: B3-5V"), std::string::npos) << r.out;
  }
}

#ifdef VOR_HAVE_RELEASE_PROGRAM

// A project with a 4-byte decimal counter at 0x100 from 500.
std::string numberedProject(const std::string& model, const std::string& name) {
  const std::string path = tempPath(name + ".vor");
  ProjectData p = newProjectFor(*ModelTable::shipped().findByName(model));
  p.code.bytes.assign(0x200, 0x5A);
  p.serialNumbers.code = {true, {500, 0}, {1, 0}, 4, 1, 0x100};
  EXPECT_FALSE(saveProject(path, p).has_value());
  return path;
}

std::string releaseOf(const std::string& project) {
  const std::string tool = tempPath("tool");
  const test::CliOutcome made = run(VORISP_EXE, {"release", project, "-o", tool});
  EXPECT_EQ(made.status, 0) << made.err;
  ::chmod(tool.c_str(), 0755);
  return tool;
}

TEST_F(RunLayer, AReleaseProgramsThroughABoard) {
  const std::string tool = releaseOf(numberedProject(kBoardModel, "board"));
  Target t(kBoardModel, "B3-5V,flash=512K", "chip");
  ASSERT_FALSE(t.pty.empty());
  const test::CliOutcome r = run(tool, {"-p", t.pty, "--download-now", "--exit"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Board Type: B3-5V"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Complete !"), std::string::npos) << r.out;
}

// The command line, then the release made of the same project, then the command line again: one
// series, never one number twice, and a record row for every chip.
TEST_F(RunLayer, CommandLineAndReleaseShareTheProjectsSeries) {
  const std::string model = "M8-6K-E2K";
  const std::string project = numberedProject(model, "widget");
  const std::string tool = releaseOf(project);
  Target chip(model, "", "chip");
  ASSERT_FALSE(chip.pty.empty());
  auto fieldAfter = [&](int session) { return chip.codeHexAfter(session).substr(0x100 * 2, 8); };

  test::CliOutcome r = run(VORISP_EXE, {"download", "--project", project, "-p", chip.pty});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fieldAfter(1), "00000500");
  r = run(tool, {"-p", chip.pty, "--download-now", "--exit"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fieldAfter(2), "00000501");
  r = run(VORISP_EXE, {"download", "--project", project, "-p", chip.pty});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fieldAfter(3), "00000502");
  // The release opened as a project numbers from the series it carries, not from its own name.
  r = run(VORISP_EXE, {"download", "--project", tool, "-p", chip.pty});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(fieldAfter(4), "00000503");

  r = run(VORISP_EXE, {"--json", "log"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* serial : {"code=500", "code=501", "code=502", "code=503"})
    EXPECT_NE(r.out.find(std::string("\"serials\":\"") + serial + "\""), std::string::npos)
        << serial << "\n"
        << r.out;
}

#endif

}  // namespace
}  // namespace vor
