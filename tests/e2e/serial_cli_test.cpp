// Serial numbers end to end: the real vorisp against vorisp-sim, which reports after every
// session the bytes at the serial fields (--watch). Each simulated session stands for one chip.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <random>
#include <set>
#include <sstream>

#include "Process.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";  // code 0x1800 bytes, EEPROM after it
constexpr const char* kCodeField = "17f0:4";
constexpr const char* kEepromWatch = "1800:2";

struct Simulator {
  Simulator()
      : process(
            {VORISP_SIM_EXE, "--model", kModel, "--watch", kCodeField, "--watch", kEepromWatch}) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

// What each chip (session) holds in the code field, for the sessions that erased it: a field
// that is still erased holds no number.
std::vector<std::string> heldNumbers(const std::string& simOutput, bool eeprom = false) {
  std::vector<std::string> held;
  std::istringstream in(simOutput);
  bool erased = false;
  const std::string watch = eeprom ? "  watch 0x1800: " : "  watch 0x17F0: ";
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("session ", 0) == 0) {
      erased = line.find(": erased,") != std::string::npos ||
               line.find(": programmed,") != std::string::npos ||
               line.find(": complete,") != std::string::npos;
    } else if (line.rfind(watch, 0) == 0 && erased) {
      std::string bytes = line.substr(watch.size());
      if (bytes.find_first_not_of('F') != std::string::npos) held.push_back(bytes);
    }
  }
  return held;
}

// Written once: the runs of one test read it at the same time.
std::string codeFile() {
  static const std::string path = test::tempPath("serial_code.bin");
  static bool written = false;
  if (written) return path;
  written = true;
  std::vector<char> code(512);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 7);
  std::ofstream(path, std::ios::binary).write(code.data(), static_cast<std::streamsize>(512));
  return path;
}

// Named after this process too: runs from several build trees at once must not share a state.
std::string freshState(const std::string& name) {
  std::string path = ::testing::TempDir() + std::to_string(::getpid()) + "_" + name;
  std::remove(path.c_str());
  return path;
}

std::vector<std::string> downloadArgs(const std::string& pty, const std::string& state,
                                      std::vector<std::string> extra) {
  std::vector<std::string> argv = {VORISP_EXE,
                                   "--timeout",
                                   "10",
                                   "download",
                                   "-p",
                                   pty,
                                   "-m",
                                   kModel,
                                   "--serial",
                                   std::string(kCodeField) + ":dec",
                                   "--serial-state",
                                   state};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(codeFile());
  return argv;
}

// Reads vorisp's stdout until it has announced count numbers (or the time is up).
int readIssued(test::Process& vorisp, int count, std::chrono::milliseconds limit) {
  int issued = 0;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (issued < count && std::chrono::steady_clock::now() < deadline) {
    std::string line = vorisp.readLine(500ms);
    if (line.rfind("serial number ", 0) == 0 && line.find("EEPROM") == std::string::npos) ++issued;
  }
  return issued;
}

TEST(SerialCli, RepeatRunGivesFiveChipsConsecutiveNumbersInBothAreas) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string state = freshState("serial_five.state");
  test::Process vorisp(
      downloadArgs(sim.pty, state,
                   {"--serial-value", "1234", "--eeprom-serial", "0:2:hex", "--eeprom-serial-value",
                    "0x100", "--eeprom-serial-step", "2", "--repeat"}));
  EXPECT_EQ(readIssued(vorisp, 5, 20000ms), 5);
  vorisp.signal(SIGINT);
  EXPECT_EQ(vorisp.wait(5000ms), 3);
  std::string simOut = sim.process.readAll(2500ms);
  // On a loaded machine a sixth chip may have begun before Ctrl-C: it holds the next number, or
  // was stopped with it (a number that reached a chip is never given out again).
  std::vector<std::string> code = heldNumbers(simOut);
  std::vector<std::string> eeprom = heldNumbers(simOut, true);
  ASSERT_GE(code.size(), 5u) << simOut;
  ASSERT_LE(code.size(), 6u) << simOut;
  const std::vector<std::string> codeSeries{"00001234", "00001235", "00001236",
                                            "00001237", "00001238", "00001239"};
  const std::vector<std::string> eepromSeries{"0100", "0102", "0104", "0106", "0108", "010A"};
  EXPECT_EQ(code, std::vector<std::string>(codeSeries.begin(), codeSeries.begin() + code.size()))
      << simOut;
  EXPECT_EQ(eeprom,
            std::vector<std::string>(eepromSeries.begin(), eepromSeries.begin() + eeprom.size()));
  std::ifstream in(state);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t held = code.size();
  const bool nextAfterHeld =
      text.find("code.next=" + std::to_string(1234 + held) + "\n") != std::string::npos;
  const bool nextAfterStopped = held == 5 && text.find("code.next=1240\n") != std::string::npos;
  EXPECT_TRUE(nextAfterHeld || nextAfterStopped) << text;
  EXPECT_NE(text.find("eeprom.next="), std::string::npos) << text;

  // The same series goes on in the next run; a start below what was issued is refused.
  test::Process again(downloadArgs(sim.pty, state, {"--serial-value", "1235"}));
  std::string out = again.readAll(10000ms);
  EXPECT_EQ(again.wait(5000ms), 2) << out;
}

TEST(SerialCli, DecimalFieldThatWouldWrapIsRefusedInRepeatMode) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string state = freshState("serial_wrap.state");
  std::vector<std::string> argv = {
      VORISP_EXE, "--timeout", "10",         "download",       "-p", sim.pty,          "-m",
      kModel,     "--serial",  "17f3:1:dec", "--serial-value", "99", "--serial-state", state,
      "--repeat", codeFile()};
  test::Process vorisp(argv);
  std::string out = vorisp.readAll(15000ms);
  EXPECT_EQ(vorisp.wait(5000ms), 2) << out;
  EXPECT_NE(out.find("serial number 99 at 0x17F3"), std::string::npos) << out;
  EXPECT_NE(out.find("serial number 100 no longer fits its 1-byte dec field"), std::string::npos)
      << out;
}

// A number its field cannot show is refused for a single chip too (the chip would look like one
// numbered before, while the record named the whole number), and so is a state file that is no
// regular file of sensible size (a FIFO would hang the run, a huge file fill the memory); in
// each case before the chip is erased.
TEST(SerialCli, RefusalsAtTheChipLeaveItUntouched) {
  const std::string fifo = freshState("serial_fifo.state");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string huge = freshState("serial_huge.state");
  {
    std::ofstream out(huge);
    for (int i = 0; i < 150000; ++i) out << "# padding line\n";
  }
  struct Case {
    std::string state;
    std::vector<std::string> extra;
    const char* says;
  } cases[] = {
      {freshState("serial_wrap1.state"),
       {"--serial-value", "100000000"},
       "serial number 100000000 no longer fits its 4-byte dec field"},
      {fifo, {}, "not a regular file"},
      {huge, {}, "larger than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    Simulator sim;
    ASSERT_FALSE(sim.pty.empty());
    std::vector<std::string> argv = downloadArgs(sim.pty, c.state, {});
    argv.insert(argv.end() - 1, c.extra.begin(), c.extra.end());
    test::Process vorisp(argv);
    std::string out = vorisp.readAll(15000ms);
    EXPECT_EQ(vorisp.wait(5000ms), 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_TRUE(heldNumbers(sim.process.readAll(2500ms)).empty());
  }
  std::remove(fifo.c_str());
  std::remove(huge.c_str());
}

// Numbers are taken (and saved) before a chip is written: a kill at any moment may leave a gap,
// never two chips with one number. Four simulated lines share one state file.
TEST(SerialCli, KilledRunsAndSharedStateNeverRepeatANumber) {
  constexpr int kLines = 4, kRunsPerLine = 5;
  std::vector<std::unique_ptr<Simulator>> sims;
  for (int i = 0; i < kLines; ++i) {
    sims.push_back(std::make_unique<Simulator>());
    ASSERT_FALSE(sims.back()->pty.empty());
  }
  const std::string state = freshState("serial_shared.state");
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> killAfterMs(0, 700);
  for (int run = 0; run < kRunsPerLine; ++run) {
    std::vector<std::unique_ptr<test::Process>> running;
    for (auto& sim : sims)
      running.push_back(std::make_unique<test::Process>(
          downloadArgs(sim->pty, state, {"--repeat", "--delay", "1"})));
    std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs(random)));
    for (auto& p : running) {
      p->signal(SIGKILL);
      p->wait(2000ms);
    }
  }
  // A host killed in a session leaves the tty in exclusive use; the simulated chip gives it up
  // once it has taken the silence as the session's end (1.5 s), as a real tty's last close would.
  std::this_thread::sleep_for(2500ms);
  // The last run of each line ends normally and programs one more chip.
  std::vector<std::unique_ptr<test::Process>> last;
  for (auto& sim : sims)
    last.push_back(std::make_unique<test::Process>(downloadArgs(sim->pty, state, {})));
  for (auto& p : last) EXPECT_EQ(p->wait(20000ms), 0);

  std::multiset<std::string> all;
  for (auto& sim : sims)
    for (const std::string& n : heldNumbers(sim->process.readAll(2500ms))) all.insert(n);
  EXPECT_GE(all.size(), static_cast<size_t>(kLines));
  for (const std::string& n : all) EXPECT_EQ(all.count(n), 1u) << "two chips hold " << n;
}

TEST(SerialCli, BadFieldsAreRefusedBeforeAnyPortIsOpened) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--serial", "17fc:4"}, "outside the code area of M8-6K-E2K (0x0000..0x17F8)"},
      {{"--serial", "100:17"}, "expected ADDR:LEN[:hex|dec|ascii]"},
      {{"--serial", "100:4:oct"}, "expected ADDR:LEN"},
      {{"--serial", "100:4", "--serial-value", "12x"}, "is not a number"},
      {{"--serial-step", "2"}, "needs --serial"},
      {{"--eeprom-serial", "7ff:2"}, "outside the EEPROM of M8-6K-E2K"},
      // Every chip the same number.
      {{"--serial", "100:4", "--serial-step", "0"}, "every chip would get the same number"},
      {{"--serial", "100:4", "--series", "line 3"}, "a series name takes letters"},
      {{"--serial", "100:4", "--freq", "nan"}, "--freq nan: the frequency must be"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {
        "/bin/sh", "-c",
        std::string(VORISP_EXE) + " download -p /dev/null -m " + kModel + " " + codeFile()};
    for (const std::string& a : c.args) argv[2] += " '" + a + "'";
    argv[2] += " 2>&1";
    test::Process p(argv);
    std::string out = p.readAll(5000ms);
    EXPECT_EQ(p.wait(5000ms), 2) << out;
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// A project's counters number the chips of `download --project` as they would the window's.
TEST(SerialCli, AProjectsCounterNumbersItsChips) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const std::string state = freshState("serial_project.state");
  const std::string project = test::tempPath("serial_project.vor");
  const ModelRecord& row = *ModelTable::shipped().findByName(kModel);
  ProjectData data = newProjectFor(row);
  data.code.bytes = std::vector<uint8_t>(512, 0x33);
  data.serialNumbers.code = {true, {1234, 0}, {1, 0}, 4, 1, 0x17F0};  // 4 bytes, decimal
  ASSERT_FALSE(saveProject(project, data).has_value());
  for (int chip = 0; chip < 2; ++chip) {
    test::Process vorisp({VORISP_EXE, "--timeout", "10", "download", "-p", sim.pty, "--project",
                          project, "--serial-state", state});
    std::string out = vorisp.readAll(15000ms);
    ASSERT_EQ(vorisp.wait(5000ms), 0) << out;
  }
  EXPECT_EQ(heldNumbers(sim.process.readAll(2500ms)),
            (std::vector<std::string>{"00001234", "00001235"}));
}

}  // namespace
}  // namespace vor
