// What vorisp says for each outcome, on which stream, with which exit status and JSON: the real
// program against the real simulator (with faults) or against bad input.
#include <gtest/gtest.h>

#include <algorithm>

#include <pty.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "CliRun.h"
#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

using Outcome = test::CliOutcome;
using test::slurp;

// Named after this process: other test runs may share the folder.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_" + name;
}

// Binary mode keeps the bytes as given, and the temporary stream closes at the end of its
// statement, so the content is on disk before vorisp reads it.
std::string writeFile(const std::string& name, const std::string& content) {
  std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

// Runs vorisp with stdout and stderr apart.
Outcome vorisp(const std::vector<std::string>& args) {
  // Each call uses the same stderr file, so two calls must not run at the same time.
  return test::runCli(VORISP_EXE, args, tempPath("vorisp_stderr.txt"));
}

// Starts a simulated M8-6K-E2K and takes the terminal's path from its first line, "PTY <path>". If
// that line doesn't come within five seconds, pty stays empty, which is why tests assert on it
// before they use it.
struct Simulator {
  explicit Simulator(std::vector<std::string> extra = {})
      : process([&] {
          std::vector<std::string> argv = {VORISP_SIM_EXE, "--model", "M8-6K-E2K"};
          argv.insert(argv.end(), extra.begin(), extra.end());
          return argv;
        }()) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

// Works on bytes, not characters: an accented Latin letter starts below 0xE0 and passes, but a
// typographic dash or quote is also three bytes long and counts as Chinese. English messages must
// therefore do without them.
bool hasChinese(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0xE0) return true;  // the lead byte of a three-byte UTF-8 character
  return false;
}

// The last line of stdout: the JSON object.
std::string jsonLine(const std::string& out) {
  // Trailing newlines are skipped first, so end is the last character of the text. With no earlier
  // newline, start is npos and end - start wraps round to end + 1, the full length: for "{}\n",
  // end is 1 and the length 2.
  auto end = out.find_last_not_of('\n');
  if (end == std::string::npos) return {};
  auto start = out.rfind('\n', end);
  return out.substr(start == std::string::npos ? 0 : start + 1, end - start);
}

TEST(CliOutcomes, AgainstTheSimulator) {
  Simulator sim;
  Simulator hanging({"--faults", "hang=1"});
  ASSERT_FALSE(sim.pty.empty());
  ASSERT_FALSE(hanging.pty.empty());
  // 3000 bytes is no multiple of 512. The size expected in the output is the next one, 3072, or 6
  // times 512.
  const std::string code = writeFile("outcome.bin", std::string(3000, '\x33'));
  // The strings in out are sought in the log, which moves to stderr under --json; those in json
  // are sought in the last line of stdout.
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    std::vector<const char*> out;  // on stdout
    std::vector<const char*> err;  // on stderr
    std::vector<const char*> json;
  };
  // The cases run in order against the same simulator, except the one that needs a chip that
  // hangs. A wrong model has its own status, 4, apart from the 1 of a chip that falls silent.
  const Case cases[] = {
      {"success, model in another case, global options after the command",
       {"download", "-p", sim.pty, "-m", "m8-6k-e2k", code, "--timeout", "10", "--json"},
       0,
       {"Programming user code ... OK !", "  Complete !", "3072 bytes"},
       {},
       {"\"result\":\"success\"", "\"stage\":\"done\"", "\"cause\":\"none\""}},
      {"quiet: only the result line",
       {"-q", "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K", code},
       0,
       {"3072 bytes"},
       {},
       {}},
      {"wrong model names both",
       {"--timeout", "10", "--json", "download", "-p", sim.pty, "-m", "M8-20K-E4K-L", code},
       4,
       {},
       {"vorisp: identification: wrong model: M8-20K-E4K-L was chosen, the chip is M8-6K-E2K",
        "-m M8-6K-E2K"},
       {"\"cause\":\"wrong-model\"", "\"detectedModel\":\"M8-6K-E2K\""}},
      {"a chip that stops answering",
       {"--timeout", "10", "--json", "download", "-p", hanging.pty, "-m", "M8-6K-E2K", code},
       1,
       {},
       {"vorisp: ", "no answer within the time-out"},
       {"\"cause\":\"timeout\""}},
      {"Chinese failure line",
       {"--lang", "zh", "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-20K-E4K-L", code},
       4,
       {},
       {"vorisp: ", "型号错误"},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = vorisp(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    // With --json the log goes to stderr and stdout holds the result object alone.
    const bool json = std::find(c.args.begin(), c.args.end(), "--json") != c.args.end();
    const std::string& log = json ? r.err : r.out;
    for (const char* s : c.out) EXPECT_NE(log.find(s), std::string::npos) << s << "\n" << log;
    for (const char* s : c.err) EXPECT_NE(r.err.find(s), std::string::npos) << s << "\n" << r.err;
    for (const char* s : c.json)
      EXPECT_NE(jsonLine(r.out).find(s), std::string::npos) << s << "\n" << r.out;
    if (json) {
      // The object must start at the first byte, and the check below wants the only newline to be
      // the last character, so a stray log line before or after it fails.
      EXPECT_EQ(r.out.rfind("{\"ok\":", 0), 0u) << r.out;
      EXPECT_EQ(r.out.find('\n'), r.out.size() - 1) << r.out;
    } else {
      // Every line on stderr is the tool's own.
      for (size_t at = 0; at < r.err.size(); at = r.err.find('\n', at) + 1) {
        // at is the start of a line, and the eight characters from there must be the program's
        // prefix. An empty stderr skips the loop.
        EXPECT_EQ(r.err.compare(at, 8, "vorisp: "), 0) << r.err;
        // When the last line has no newline, find returns npos and npos + 1 wraps to 0, so without
        // this break the walk would start again from the top.
        if (r.err.find('\n', at) == std::string::npos) break;
      }
    }
    if (c.status != 0) {
      EXPECT_EQ(r.out.find("Complete !"), std::string::npos);
    }
    // The Chinese case is recognised by --lang as its first argument. A new case that asks for
    // Chinese has to put it there too, or it fails here.
    if (c.args[0] != std::string("--lang")) {
      EXPECT_FALSE(hasChinese(r.out + r.err));
    }
  }
  {
    SCOPED_TRACE("quiet prints one line");
    Outcome r =
        vorisp({"-q", "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K", code});
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

// No chip on the line: the power-cycle hint once after two seconds, then the time-out.
TEST(CliOutcomes, NoChipSaysWhyAndWhatToTry) {
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  // vorisp opens the slave side itself by name. The master stays open until the run ends, so the
  // port exists but nobody answers on it.
  close(slave);
  // The time-out of three seconds is longer than the two seconds before the hint, so the hint has
  // time to appear.
  Outcome r = vorisp({"--timeout", "3", "--json", "check", "-p", name, "-m", "M8-6K-E2K"});
  close(master);
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.err.find("vorisp: handshake: no answer within the time-out"), std::string::npos)
      << r.err;
  const std::string hint = "power-cycle the target now";
  auto first = r.err.find(hint);
  EXPECT_NE(first, std::string::npos) << r.err;
  // The second search starts just after the first match, so a repeated hint fails the test.
  EXPECT_EQ(r.err.find(hint, first + 1), std::string::npos) << r.err;
  EXPECT_NE(jsonLine(r.out).find("\"stage\":\"handshake\""), std::string::npos) << r.out;
  EXPECT_NE(jsonLine(r.out).find("\"cause\":\"timeout\""), std::string::npos) << r.out;
  EXPECT_NE(jsonLine(r.out).find("\"hint\":\"is the target powered"), std::string::npos) << r.out;
}

// A plain download keeps what the chip holds; --option changes one item; --default-options
// starts from the panel again. The simulator's state file shows the chip's option bytes.
TEST(CliOutcomes, DownloadKeepsTheChipsOptions) {
  const std::string state = tempPath("outcome_state.json");
  const std::string code = writeFile("outcome_opt.bin", std::string(500, '\x22'));
  // Runs one download against a new simulator and returns the chip's option bytes as 32 hex
  // digits, or an empty string if the state never shows them. The fixed seed keeps the runs
  // comparable.
  auto optionBytes = [&](const std::vector<std::string>& extra, std::string* log) {
    // A state file left by the run before would end the wait below at once with old option bytes.
    std::remove(state.c_str());
    Simulator sim({"--state", state, "--seed", "3"});
    std::vector<std::string> args = {"--timeout", "10", "download",  "-p",
                                     sim.pty,     "-m", "M8-6K-E2K", code};
    args.insert(args.end(), extra.begin(), extra.end());
    Outcome r = vorisp(args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    if (log) *log = r.out;
    std::string json;
    // The state is written by another process, so it is polled up to 50 times at 100 ms, about
    // five seconds, while the simulator is still alive.
    for (int i = 0; i < 50 && json.find("\"options\"") == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      json = slurp(state);
    }
    // The searched key is nine characters long including the opening quote, so at + 9 is the first
    // hex digit.
    auto at = json.find("\"bytes\":\"");
    return at == std::string::npos ? std::string() : json.substr(at + 9, 32);
  };
  // The simulator keeps no options between runs, so each run starts from the same chip.
  std::string plainLog, changedLog;
  const std::string untouched = optionBytes({}, &plainLog);
  // Without bytes from the first run, the comparison below would prove nothing.
  ASSERT_FALSE(untouched.empty());
  EXPECT_NE(plainLog.find("Hardware options: as the chip holds them."), std::string::npos)
      << plainLog;
  const std::string changed = optionBytes({"--option", "wdt-prescaler=16"}, &changedLog);
  EXPECT_NE(changed, untouched);
  EXPECT_NE(changedLog.find("Watch-Dog-Timer prescaler: 256 -> 16"), std::string::npos)
      << changedLog;
}

TEST(CliOutcomes, BadInputIsStatusTwoWithALineOnStderr) {
  const std::string small = writeFile("outcome_small.bin", "\x02\x00\x03");
  const std::string text = writeFile("notes.hex", "these are my notes\nnot a hex file\n");
  // The second record is the damaged one: its bytes add up to 04, so its checksum would have to be
  // FC, not FD. The first adds up to 03, and FD is right there.
  const std::string damaged =
      writeFile("outcome_damaged.hex", ":0100000002FD\n:0100010002FD\n:00000001FF\n");
  // The first record sets the upper address half to 1, so the single data byte lies at 0x10000 and
  // the image is 0x10001 bytes long.
  const std::string big =
      writeFile("outcome_big.hex", ":020000040001F9\n:0100000055AA\n:00000001FF\n");
  const std::string fifo = tempPath("outcome_fifo");
  // mkfifo fails if the name exists already, so a leftover is removed first.
  std::remove(fifo.c_str());
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* err;
  };
  // The option cases name /dev/null as the port too, yet expect the message about the option, so a
  // bad option has to be reported whatever the port is. The value 3 is none of the prescaler's
  // values and could only be meant as a position in the list. The twenty-digit numbers don't fit
  // in 64 bits, so they must be refused, not cut down to something valid.
  const Case cases[] = {
      {"unknown command", {"frobnicate"}, 2, "vorisp: unknown command \"frobnicate\""},
      {"/dev/null is no serial port",
       {"check", "-p", "/dev/null", "-m", "M8-6K-E2K"},
       2,
       "vorisp: /dev/null is not a serial device"},
      {"huge option value",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", "--option",
        "Watch-Dog-Timer prescaler=99999999999999999999", small},
       2,
       "the value must be one of: \"2\" \"4\""},
      {"an index is no value",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", "--option", "wdt-prescaler=3", small},
       2,
       "the value must be one of:"},
      {"unknown option",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", "--option", "nope=1", small},
       2,
       "wdt-prescaler"},
      {"time-out beyond the counter",
       {"--timeout", "3000000", "check", "-p", "/dev/null", "-m", "M8-6K-E2K"},
       2,
       "vorisp: --timeout"},
      {"huge baud",
       {"check", "-p", "/dev/null", "-m", "M8-6K-E2K", "--min-baud", "99999999999999999999"},
       2,
       "vorisp: "},
      {"text named .hex", {"image", text}, 2, "is not an Intel HEX file"},
      {"damaged HEX in English", {"image", damaged}, 2, "the file is damaged"},
      {"FIFO", {"image", fifo}, 2, "not a regular file"},
      {"device", {"image", "/dev/zero"}, 2, "not a regular file"},
      {"Chinese message", {"--lang", "zh", "frobnicate"}, 2, "未知命令"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome r = vorisp(c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.err.rfind("vorisp: ", 0), 0u) << r.err;
    // The case in Chinese is recognised by the word "Chinese" in its name, so another such case
    // needs that word as well.
    if (std::string(c.name).find("Chinese") == std::string::npos) {
      EXPECT_FALSE(hasChinese(r.out + r.err)) << r.out << r.err;
    }
  }
  // An image that reaches past 64 KB is no bad input for this command, which is given no model to
  // compare it with. It must succeed and show the size in hex.
  Outcome r = vorisp({"image", big});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Code-Size: 10001H"), std::string::npos) << r.out;
  std::remove(fifo.c_str());
}

// The keys and values listed here are the ones that --option accepts, so the JSON form is checked
// for the exact values, their order and the default. Both the option list and a command's help
// must follow --lang.
TEST(CliOutcomes, OptionsCommandListsKeysValuesAndDefaults) {
  Outcome r = vorisp({"options", "-m", "m8-6k-e2k", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("{\"key\":\"wdt-prescaler\""), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\"values\":[\"2\",\"4\",\"8\",\"16\",\"32\",\"64\",\"128\",\"256\"],"
                       "\"default\":\"256\""),
            std::string::npos)
      << r.out;
  Outcome text = vorisp({"options", "-m", "M8-6K-E2K"});
  EXPECT_NE(text.out.find("  lvd-level  "), std::string::npos) << text.out;
  Outcome zh = vorisp({"--lang", "zh", "options", "-m", "M8-6K-E2K"});
  EXPECT_TRUE(hasChinese(zh.out)) << zh.out;
  Outcome help = vorisp({"--lang", "zh", "download", "--help"});
  EXPECT_TRUE(hasChinese(help.out)) << help.out;
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A download logs the options once (what changes, then what the chip holds), unless -v asks for
// the chip's list before the write too; a check always shows it.
TEST(CliOutcomes, TheOptionListIsLoggedOnce) {
  // One simulator serves all three runs, so the later ones meet a chip that has already been
  // programmed.
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string code = writeFile("outcome_once.bin", std::string(512, '\x22'));
  // Counts how often a text occurs. The search moves on by one character after each match, so
  // overlapping matches would count too.
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  const Outcome brief =
      vorisp({"--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K", code});
  ASSERT_EQ(brief.status, 0) << brief.err;
  EXPECT_EQ(count(brief.out, "Current H/W Option:"), 0u) << brief.out;
  EXPECT_EQ(count(brief.out, "H/W Option upgrade to:"), 1u) << brief.out;
  EXPECT_LE(count(brief.out, "MCU type: M8-6K-E2K"), 2u) << brief.out;
  const Outcome verbose =
      vorisp({"-v", "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K", code});
  ASSERT_EQ(verbose.status, 0) << verbose.err;
  EXPECT_EQ(count(verbose.out, "Current H/W Option:"), 1u) << verbose.out;
  const Outcome check = vorisp({"--timeout", "10", "check", "-p", sim.pty, "-m", "M8-6K-E2K"});
  EXPECT_EQ(count(check.out, "Current H/W Option:"), 1u) << check.out;
}

// check --json names the clock the log names, and the result the log ends with.
TEST(CliOutcomes, CheckJsonAgreesWithTheLog) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  // A fresh chip's oscillator is unadjusted (clock 0 in both); a download trims it.
  Outcome fresh = vorisp({"--timeout", "10", "check", "-p", sim.pty, "-m", "M8-6K-E2K", "--json"});
  // With --json the log goes to stderr, the JSON alone to stdout.
  EXPECT_NE(fresh.err.find("IRC is unadjusted"), std::string::npos) << fresh.err;
  EXPECT_EQ(fresh.out.find("IRC"), std::string::npos) << fresh.out;
  // The closing brace is part of the search: it makes sure that the value is exactly 0 and not the
  // first digit of a longer text.
  EXPECT_NE(jsonLine(fresh.out).find("\"clockHz\":0}"), std::string::npos) << fresh.out;
  const std::string code = writeFile("outcome_check.bin", std::string(300, '\x11'));
  // This download trims the oscillator, and without it the second check would have no frequency to
  // compare.
  ASSERT_EQ(vorisp({"--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K", code}).status,
            0);
  Outcome r = vorisp({"--timeout", "10", "check", "-p", sim.pty, "-m", "M8-6K-E2K", "--json"});
  EXPECT_EQ(r.status, 0) << r.err;
  auto at = r.err.find("IRC frequency: ");
  ASSERT_NE(at, std::string::npos) << r.err;
  // The label is 15 characters long, and stod stops at the first character that isn't part of the
  // number, so the unit after it does no harm.
  const double logMHz = std::stod(r.err.substr(at + 15));
  const std::string json = jsonLine(r.out);
  auto clock = json.find("\"clockHz\":");
  ASSERT_NE(clock, std::string::npos) << json;
  const double jsonMHz = std::stod(json.substr(clock + 10)) / 1e6;
  // The log gives MHz and the JSON Hz, so the two may differ by rounding. The tolerance is 500 Hz:
  // 11.059 in the log against 11059200 in the JSON would differ by 0.0002 and pass.
  EXPECT_NEAR(jsonMHz, logMHz, 0.0005) << json;
  EXPECT_NE(r.err.find("  Complete !"), std::string::npos);
  EXPECT_NE(json.find("\"ok\":true"), std::string::npos) << json;
}

// Repeat mode counts each chip and sums up when Ctrl-C ends it.
TEST(CliOutcomes, RepeatCountsChipsAndSumsUpOnCtrlC) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string code = writeFile("outcome_repeat.bin", std::string(600, '\x44'));
  // exec replaces the shell with vorisp, so the signal sent below reaches vorisp itself and the
  // status waited for is its own. The quotes keep paths with spaces whole.
  std::string cmd = std::string("exec '") + VORISP_EXE + "' --timeout 10 download -p " + sim.pty +
                    " -m M8-6K-E2K --repeat --delay 1 '" + code + "' 2>/dev/null";
  test::Process dl({"/bin/sh", "-c", cmd});
  std::string out;
  // Output is gathered piece by piece until the second chip is done, with at most 200 reads of 100
  // ms, or about 20 seconds. Two chips are needed to show that the count goes on.
  for (int i = 0; i < 200 && out.find("chip 2: complete") == std::string::npos; ++i)
    out += dl.readAll(100ms);
  ASSERT_NE(out.find("chip 1: complete"), std::string::npos) << out;
  ASSERT_NE(out.find("chip 2: complete"), std::string::npos) << out;
  dl.signal(SIGINT);
  // The summary is printed only after the signal, so the rest of the output is read before the
  // status is taken.
  out += dl.readAll(5000ms);
  // An interrupted run has its own status, 3, even though the chips before it were completed.
  EXPECT_EQ(dl.wait(5000ms), 3) << out;
  EXPECT_NE(out.find("chips programmed in"), std::string::npos) << out;
}

}  // namespace
}  // namespace vor
