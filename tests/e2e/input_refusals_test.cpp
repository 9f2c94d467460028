// Values that read as numbers or dates but are none: the calculators, the record's --since and
// a project's --freq refuse them with status 2 and a reason, instead of output for a value
// nobody gave or a wrong stored value.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "CliRun.h"
#include "project/ProjectFile.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

std::string tempPath(const std::string& name) {
  return test::tempPath("refusals_" + name);
}

test::CliOutcome vorisp(const std::vector<std::string>& args) {
  return test::runCli(VORISP_EXE, args, tempPath("stderr.txt"));
}

struct Refusal {
  std::vector<std::string> args;
  const char* says;  // on stderr
};

void expectRefused(const std::vector<Refusal>& cases) {
  for (const Refusal& c : cases) {
    std::string line;
    for (const auto& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    const test::CliOutcome r = vorisp(c.args);
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(InputRefusals, CalculatorsTakeNoValueThatIsNoNumberOrZero) {
  const std::string clock = "11.0592";
  expectRefused({
      {{"calc", "delay", "--mhz", "nan", "--us", "100"}, "--mhz nan: give the clock"},
      {{"calc", "delay", "--mhz", "0", "--us", "100"}, "--mhz 0: give the clock"},
      {{"calc", "delay", "--mhz", clock, "--us", "0"}, "--us 0: give the length"},
      {{"calc", "delay", "--mhz", clock, "--ms", "inf"}, "--ms inf: give the length"},
      {{"calc", "delay", "--mhz", clock, "--us", "0.01"}, "shorter than one instruction cycle"},
      {{"calc", "timer", "--mhz", "inf", "--ms", "1"}, "--mhz inf: give the clock"},
      {{"calc", "timer", "--mhz", clock, "--s", "nan"}, "--s nan: give the length"},
      {{"calc", "timer", "--mhz", clock, "--us", "0.01"}, "shorter than one timer count"},
      {{"calc", "baud", "--mhz", "nan", "--baud", "9600"}, "--mhz nan: give the clock"},
      {{"calc", "baud", "--mhz", clock, "--baud", "0"}, "--baud 0: give the baud rate"},
      {{"--lang", "zh", "calc", "timer", "--mhz", "abc", "--us", "1"}, "请用不小于 0.001"},
  });
  // The values the pages would use are still taken.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"calc", "delay", "--mhz", clock, "--us", "100"},
        {"calc", "timer", "--mhz", clock, "--ms", "1"},
        {"calc", "baud", "--mhz", clock, "--baud", "9600"}}) {
    const test::CliOutcome r = vorisp(args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("MHz"), std::string::npos) << r.out;
  }
}

TEST(InputRefusals, SinceTakesOnlyTimesThatExist) {
  const std::string db = tempPath("none.sqlite");
  std::remove(db.c_str());
  expectRefused({
      {{"log", "--db", db, "--since", "2026-13-45"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-02-29"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-04-31"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-00-10"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-05-04T24:00"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-05-04T23:60"}, "no such date or time"},
      {{"log", "--db", db, "--since", "2026-05-04T23:59:60Z"}, "no such date or time"},
      {{"--lang", "zh", "log", "--db", db, "--since", "2026-13-01"}, "没有这个日期或时间"},
  });
  for (const char* when : {"2024-02-29", "2026-12-31T23:59:59Z", "2000-01-01 00:00"}) {
    const test::CliOutcome r = vorisp({"--json", "log", "--db", db, "--since", when});
    EXPECT_EQ(r.status, 0) << when << r.err;
  }
}

TEST(InputRefusals, ProjectSaveStoresNoFrequencyItCannotHold) {
  const std::string code = tempPath("code.bin");
  std::ofstream(code, std::ios::binary) << std::string("\x02\x00\x03", 3);
  const std::string out = tempPath("p.vor");
  std::remove(out.c_str());
  for (const char* freq : {"nan", "-nan", "inf", "0", "1000"}) {
    SCOPED_TRACE(freq);
    const test::CliOutcome r =
        vorisp({"project", "save", out, "-m", "M8-6K-E2K", code, "--freq", freq});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--freq"), std::string::npos) << r.err;
    EXPECT_FALSE(std::ifstream(out).good());
  }
  const test::CliOutcome ok =
      vorisp({"project", "save", out, "-m", "M8-6K-E2K", code, "--freq", "22.1184"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  EXPECT_EQ(loadProjectFile(out).data.frequencyHz, 22118400u);
  std::remove(out.c_str());
  std::remove(code.c_str());
}

}  // namespace
}  // namespace vor
