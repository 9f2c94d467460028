// What a production line asks around repeat mode, with the real vorisp against vorisp-sim:
// --count stops after N good chips, --keep-going waits for the next chip after a failed one,
// --retries tries a chip the line failed again with the same serial number, and check without
// -m identifies whatever chip answers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "CliRun.h"
#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";

std::string tempPath(const std::string& name) {
  return test::testTempPath("rules", name);
}

struct Chip {
  explicit Chip(const std::string& faults = {})
      : process([&] {
          std::vector<std::string> argv = {VORISP_SIM_EXE, "--model", kModel};
          if (!faults.empty()) argv.insert(argv.end(), {"--faults", faults});
          return argv;
        }()) {
    const std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

std::string codeFile() {
  const std::string path = tempPath("code.bin");
  std::ofstream out(path, std::ios::binary);
  for (int i = 0; i < 3000; ++i) out.put(static_cast<char>(i * 7));
  return path;
}

size_t occurrences(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

test::CliOutcome vorisp(const std::string& pty, const std::string& state,
                        std::vector<std::string> extra) {
  std::vector<std::string> args = {"--timeout", "5",    "download", "-p",         pty,
                                   "-m",        kModel, "--serial", "1000:2:dec", "--serial-state",
                                   state};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(codeFile());
  return test::runCli(VORISP_EXE, args, tempPath("stderr"));
}

// The eighth answer of the chip is lost, in the middle of the first chip's download.
constexpr const char* kOneLostAnswer = "dropat=8";

TEST(LineRules, ARetriedChipCompletesWithItsOneSerialNumber) {
  Chip chip(kOneLostAnswer);
  ASSERT_FALSE(chip.pty.empty());
  const std::string state = tempPath("state");
  std::remove(state.c_str());
  const test::CliOutcome r = vorisp(chip.pty, state, {"--retries", "2"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("trying the chip again (1 of 2)"), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "serial number "), 1u) << r.out;
  EXPECT_NE(r.out.find("serial number 0 at 0x1000"), std::string::npos) << r.out;
  EXPECT_NE(test::slurp(state).find("code.next=1\n"), std::string::npos) << test::slurp(state);
}

TEST(LineRules, WithoutRetriesTheLostAnswerFailsTheChip) {
  Chip chip(kOneLostAnswer);
  ASSERT_FALSE(chip.pty.empty());
  const test::CliOutcome r = vorisp(chip.pty, tempPath("state"), {});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_EQ(r.out.find("trying the chip again"), std::string::npos) << r.out;
}

// The first chip fails; keep going waits for the next, and the count of good chips ends the run
// as a success.
TEST(LineRules, KeepGoingPassesAFailedChipAndCountEndsTheRun) {
  Chip chip(kOneLostAnswer);
  ASSERT_FALSE(chip.pty.empty());
  const std::string state = tempPath("state");
  std::remove(state.c_str());
  const test::CliOutcome r = vorisp(chip.pty, state, {"--keep-going", "--count", "2"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("2 chips programmed"), std::string::npos) << r.out;
  EXPECT_EQ(occurrences(r.out, "chip 1: complete"), 1u) << r.out;
  EXPECT_EQ(occurrences(r.out, "chip 2: complete"), 1u) << r.out;
  EXPECT_EQ(r.out.find("chip 3: complete"), std::string::npos) << r.out;
}

TEST(LineRules, CountAloneRepeatsUntilEnoughAndAFailureStillEndsTheRun) {
  Chip good;
  ASSERT_FALSE(good.pty.empty());
  test::CliOutcome r = vorisp(good.pty, tempPath("state"), {"--count", "3"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("3 chips programmed"), std::string::npos) << r.out;

  Chip failing(kOneLostAnswer);
  ASSERT_FALSE(failing.pty.empty());
  r = vorisp(failing.pty, tempPath("state2"), {"--count", "3"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
}

TEST(LineRules, CheckWithoutAModelIdentifiesTheChip) {
  Chip chip;
  ASSERT_FALSE(chip.pty.empty());
  const test::CliOutcome r =
      test::runCli(VORISP_EXE, {"--timeout", "5", "check", "-p", chip.pty}, tempPath("stderr"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find(std::string("MCU type: ") + kModel), std::string::npos) << r.out;
}

}  // namespace
}  // namespace vor
