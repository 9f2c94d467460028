// Values that read as numbers, dates or files but are none: the calculators, the record's
// --since, a project's --freq and a release's icon and help file refuse them with status 2 and
// a reason, instead of output for a value nobody gave, a wrong stored value or a hang; and a
// PostgreSQL URL libpq cannot read is refused without its password.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>

#include "CliRun.h"
#include "Process.h"
#include "project/ProjectFile.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

// Feeds vorisp command lines with bad values and checks that it exits with status 2 and a reason
// on stderr. Simple cases go as a table through expectRefused, which runs them one by one; the
// project, release and URL tests have their own loops because they also check files, time limits
// or both output streams. Several tests then pass good values through the same options, so
// refusing everything would fail as well. Files from earlier runs are removed where their presence
// would change the result.
std::string tempPath(const std::string& name) {
  return test::tempPath("refusals_" + name);
}

// All calls write stderr to the same file, so they have to run one after another; the text comes
// back in the outcome's err.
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
    // Nothing may reach stdout, so a calculator that printed a result before it noticed the bad
    // value fails here.
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(InputRefusals, CalculatorsTakeNoValueThatIsNoNumberOrZero) {
  const std::string clock = "11.0592";
  // Common number parsers such as strtod accept "nan" and "inf", and NaN makes every ordered
  // comparison false, so a plain test for "not above zero" lets it through. At 11.0592 MHz, 0.01
  // us is about 0.11 clock periods, too short for even one cycle or count.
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
  // Each value has the right shape and fails only on its range: 2026 is no leap year, April has 30
  // days, and hours, minutes and seconds end at 23, 59 and 59.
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
  // The leap day of 2024 and the last second of a year are real times, and both T and a space may
  // separate date and time.
  for (const char* when : {"2024-02-29", "2026-12-31T23:59:59Z", "2000-01-01 00:00"}) {
    const test::CliOutcome r = vorisp({"--json", "log", "--db", db, "--since", when});
    EXPECT_EQ(r.status, 0) << when << r.err;
  }
}

TEST(InputRefusals, ProjectSaveStoresNoFrequencyItCannotHold) {
  const std::string code = tempPath("code.bin");
  // The length is given because the second byte is zero; built from the bare literal, the string
  // would end after one byte.
  std::ofstream(code, std::ios::binary) << std::string("\x02\x00\x03", 3);
  const std::string out = tempPath("p.vor");
  std::remove(out.c_str());
  for (const char* freq : {"nan", "-nan", "inf", "0", "1000"}) {
    SCOPED_TRACE(freq);
    const test::CliOutcome r =
        vorisp({"project", "save", out, "-m", "M8-6K-E2K", code, "--freq", freq});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find("--freq"), std::string::npos) << r.err;
    // The old file was removed above, so a file found here would mean that the refusal came after
    // writing had begun.
    EXPECT_FALSE(std::ifstream(out).good());
  }
  const test::CliOutcome ok =
      vorisp({"project", "save", out, "-m", "M8-6K-E2K", code, "--freq", "22.1184"});
  ASSERT_EQ(ok.status, 0) << ok.err;
  // 22.1184 MHz must come back as exactly 22118400 Hz, so a conversion that lost even 1 Hz to
  // truncation would show.
  EXPECT_EQ(loadProjectFile(out).data.frequencyHz, 22118400u);
  std::remove(out.c_str());
  std::remove(code.c_str());
}

TEST(InputRefusals, ReleaseIconAndHelpAreSmallRegularFiles) {
  const std::string code = tempPath("rcode.bin");
  std::ofstream(code, std::ios::binary) << std::string("\x02\x00\x03", 3);
  const std::string project = tempPath("r.vor");
  ASSERT_EQ(vorisp({"project", "save", project, "-m", "M8-6K-E2K", code}).status, 0);
  const std::string fifo = tempPath("fifo");
  // mkfifo fails if the name already exists, so a FIFO left by an aborted run has to go first.
  std::remove(fifo.c_str());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string big = tempPath("big.txt");
  // 65537 bytes, one more than the limit named in the message.
  std::ofstream(big, std::ios::binary) << std::string(64 * 1024 + 1, 'h');
  const std::string tool = tempPath("tool");
  // A FIFO nobody writes to held the command for good: a time limit of our own.
  for (const auto& [flag, path, says] :
       {std::tuple{"--icon", fifo, "not a regular file"},
        std::tuple{"--help-file", fifo, "not a regular file"},
        std::tuple{"--help-file", std::string("/dev/zero"), "not a regular file"},
        std::tuple{"--help-file", big, "larger than 65536 bytes"},
        std::tuple{"--icon", tempPath("missing.png"), "cannot be read"}}) {
    SCOPED_TRACE(std::string(flag) + " " + path);
    const std::string err = tempPath("release.err");
    // The shell redirects stderr to a file and exec puts vorisp in its place, so the status read
    // below is that of vorisp itself.
    test::Process p({"/bin/sh", "-c",
                     std::string("exec '") + VORISP_EXE + "' release '" + project + "' -o '" +
                         tool + "' " + flag + " '" + path + "' 2>'" + err + "'"});
    p.readAll(10000ms);
    EXPECT_EQ(p.wait(2000ms), 2);
    const std::string text = test::slurp(err);
    EXPECT_NE(text.find(says), std::string::npos) << text;
    std::remove(err.c_str());
  }
  for (const std::string& path : {code, project, fifo, big, tool}) std::remove(path.c_str());
}

// libpq repeats what it could not read of a URL; that must not bring the password along, on
// stderr or in the JSON result.
TEST(InputRefusals, AMalformedDatabaseUrlShowsNoPassword) {
  // The three break in different places: an IPv6 bracket that is never closed, a percent sign
  // without two hex digits, and a slash that ends the host part early, so that the start of the
  // password reads as a port.
  for (const char* url : {"postgresql://line:s3cret@[::1/p", "postgresql://line:s3%zzcret@db/p",
                          "postgresql://line:s3/cret@db/p"}) {
    SCOPED_TRACE(url);
    const test::CliOutcome r = vorisp({"--json", "log", "--db", url});
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_FALSE(r.err.empty());
    for (const std::string& text : {r.out, r.err}) {
      // The two halves are searched separately, because a message may quote only the piece on one
      // side of the break.
      EXPECT_EQ(text.find("s3"), std::string::npos) << text;
      EXPECT_EQ(text.find("cret"), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace vor
