// A release program run by a script (--download-now --exit) never waits for a person: a damaged
// or cut release says why and ends with status 2, with or without a display, and where there is
// no display at all a sound release still programs the chip, without its window.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";
// Whatever display the test runs under is taken away: as on a server or in a CI container.
constexpr const char* kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
constexpr const char* kOffscreen = "env QT_QPA_PLATFORM=offscreen";

std::string tempPath(const std::string& name) {
  return test::tempPath("release_damaged_" + name);
}

struct Limited {
  int status;  // -1: still running after the limit (then killed)
  std::string out, err;
};

// The program through env, so that a hang fails within limit instead of holding up the run.
Limited runLimited(const std::string& env, const std::string& exe,
                   const std::vector<std::string>& args, std::chrono::milliseconds limit) {
  const std::string err = tempPath("stderr.txt");
  std::string cmd = "exec " + env + " '" + exe + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  test::Process p({"/bin/sh", "-c", cmd + " 2>'" + err + "'"});
  std::string out = p.readAll(limit);
  const int status = p.wait(2000ms);
  std::string text = test::slurp(err);
  std::remove(err.c_str());
  return {status, out, text};
}

struct DamagedRelease : ::testing::Test {
  std::string project = tempPath("p.vor");
  std::string tool = tempPath("tool");
  std::string copy = tempPath("copy");
  ProjectData data;

  void SetUp() override {
#ifndef VOR_HAVE_RELEASE_PROGRAM
    GTEST_SKIP() << "built without the window, so without the release program";
#endif
    data = newProjectFor(*ModelTable::shipped().findByName(kModel));
    data.code.bytes.assign(1500, 0x5A);
    ASSERT_FALSE(saveProject(project, data).has_value());
    const test::CliOutcome made =
        test::runCli(VORISP_EXE, {"release", project, "-o", tool}, tempPath("made.txt"));
    ASSERT_EQ(made.status, 0) << made.out << made.err;
  }
  void TearDown() override {
    for (const std::string& path : {project, tool, copy}) std::remove(path.c_str());
  }
  void spill(const std::string& bytes) const {
    std::ofstream(copy, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(copy.c_str(), 0755);
  }
};

TEST_F(DamagedRelease, AScriptedRunSaysWhyAndEndsWithoutAWindow) {
  const std::string good = test::slurp(tool);
  struct Variant {
    const char* what;
    std::string bytes;
    const char* says;
  };
  std::vector<Variant> variants;
  // The trailer (its magic, length and checksum), the project block, and the end cut off.
  for (size_t back : {1, 4, 12, 30, 200, 1000}) {
    std::string flipped = good;
    flipped[good.size() - back] = static_cast<char>(flipped[good.size() - back] ^ 0x40);
    variants.push_back({"a byte flipped", flipped, back <= 4 ? "no project" : "damaged"});
  }
  variants.push_back({"cut", good.substr(0, good.size() - 30), "no project"});
  for (const Variant& v : variants) {
    spill(v.bytes);
    for (const char* env : {kOffscreen, kNoDisplay}) {
      SCOPED_TRACE(std::string(v.what) + " under " + env);
      const Limited r = runLimited(env, copy, {"-p", "/dev/null", "--download-now", "--exit"}, 10s);
      EXPECT_EQ(r.status, 2) << r.err;
      EXPECT_EQ(r.err.rfind(copy + ": ", 0), 0u) << r.err;
      EXPECT_NE(r.err.find(v.says), std::string::npos) << r.err;
    }
  }
  // Without a display there is no box to show either; the reason is all there is.
  spill(variants.back().bytes);
  const Limited plain = runLimited(kNoDisplay, copy, {}, 10s);
  EXPECT_EQ(plain.status, 2) << plain.err;
  EXPECT_NE(plain.err.find("no project"), std::string::npos) << plain.err;
}

TEST_F(DamagedRelease, WithoutADisplayASoundReleaseProgramsTheChip) {
  const std::string state = tempPath("chip.json");
  const std::string serials = tempPath("serials");
  std::remove(state.c_str());
  test::Process sim({VORISP_SIM_EXE, "--model", kModel, "--state", state});
  const std::string first = sim.readLine(5000ms);
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  const Limited r = runLimited(
      kNoDisplay, tool,
      {"-p", first.substr(4), "--download-now", "--exit", "--serial-state", serials}, 60s);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Complete !"), std::string::npos) << r.out << r.err;
  // A port that is none: the reason and status 2, as the window's run gives.
  const Limited none =
      runLimited(kNoDisplay, tool, {"-p", "/dev/null", "--download-now", "--exit"}, 10s);
  EXPECT_EQ(none.status, 2) << none.err;
  EXPECT_NE(none.err.find("/dev/null"), std::string::npos) << none.err;
  for (const std::string& path : {state, serials, serials + ".lock"}) std::remove(path.c_str());
}

}  // namespace
}  // namespace vor
