// The real vorisp against the real vorisp-sim over a pseudo-terminal.
#include <gtest/gtest.h>

#include <pty.h>
#include <csignal>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "Process.h"
#include "model/ModelTable.h"
#include "options/OptionItems.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

// Runs the vorisp and vorisp-sim executables as child processes and judges vorisp by exit status,
// output text and, in the option test, the state file the simulator leaves. A Simulator starts the
// chip side and takes the pseudo-terminal's path from its first output line; vorisp then gets that
// path after -p. Without a line starting with "PTY " the path stays empty, so the tests assert on
// it before they start vorisp. The Simulator has to outlive the vorisp runs on its port.
struct Simulator {
  explicit Simulator(const std::string& model, std::vector<std::string> extra = {})
      : process([&] {
          std::vector<std::string> argv = {VORISP_SIM_EXE, "--model", model};
          argv.insert(argv.end(), extra.begin(), extra.end());
          return argv;
        }()) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

// The stream is a temporary that ends with its statement, so the file is flushed and closed before
// the caller gets the path.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = test::tempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(CliAgainstSimulator, CheckIdentifiesTheChip) {
  Simulator sim("M8-6K-E2K");
  ASSERT_FALSE(sim.pty.empty());
  test::Process check({VORISP_EXE, "--timeout", "10", "check", "-p", sim.pty, "-m", "M8-6K-E2K"});
  std::string out = check.readAll(20000ms);
  EXPECT_EQ(check.wait(5000ms), 0) << out;
  EXPECT_NE(out.find("  MCU type: M8-6K-E2K\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Current H/W Option:"), std::string::npos);
  EXPECT_NE(out.find("  Complete !"), std::string::npos);
}

TEST(CliAgainstSimulator, DownloadTwiceOneAfterTheOther) {
  Simulator sim("M8-6K-E2K");
  ASSERT_FALSE(sim.pty.empty());
  std::vector<uint8_t> code(3000);
  // The cast keeps the low eight bits: index 20 gives 260, stored as 4. As 13 is odd, the pattern
  // takes all 256 values before it repeats.
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13);
  std::string file = writeFile("e2e_code.bin", code);
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    test::Process dl({VORISP_EXE, "--timeout", "10", "--json", "download", "-p", sim.pty, "-m",
                      "M8-6K-E2K", "--max-baud", "115200", file});
    std::string out = dl.readAll(30000ms);
    EXPECT_EQ(dl.wait(5000ms), 0) << out;
    // stdout holds the result object alone; the log went to stderr.
    EXPECT_EQ(out.rfind("{\"ok\":true,\"exit\":0,\"result\":\"success\"", 0), 0u) << out;
    // The first newline must be the last character, so the output is one line. Empty output would
    // pass here too, since npos equals 0 - 1 in size_t; the prefix check above rules it out.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
  }
}

TEST(CliAgainstSimulator, WrongModelAndNoChip) {
  Simulator sim("M8-6K-E2K");
  ASSERT_FALSE(sim.pty.empty());
  test::Process wrong({VORISP_EXE, "--timeout", "10", "download", "-p", sim.pty, "-m",
                       "M8-20K-E4K-L", writeFile("e2e_small.bin", {1, 2, 3})});
  std::string out = wrong.readAll(20000ms);
  EXPECT_EQ(wrong.wait(5000ms), 4) << out;
  EXPECT_NE(out.find("MCU type is incorrect ."), std::string::npos) << out;

  test::Process missing({VORISP_EXE, "check", "-p", "/dev/does-not-exist", "-m", "M8-6K-E2K"});
  missing.readAll(5000ms);
  EXPECT_EQ(missing.wait(5000ms), 5);
}

TEST(CliAgainstSimulator, InterruptStopsTheWaitingHandshake) {
  // A pseudo-terminal nobody answers on: the handshake waits until Ctrl-C.
  int master = -1, slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  close(slave);
  test::Process check({VORISP_EXE, "check", "-p", name, "-m", "M8-6K-E2K"});
  // Gives vorisp time to start and reach the handshake. A signal that arrived before it handles
  // SIGINT would end it by the default action, without status 3 or the message.
  std::this_thread::sleep_for(500ms);
  check.signal(SIGINT);
  std::string out = check.readAll(5000ms);
  EXPECT_EQ(check.wait(5000ms), 3) << out;
  EXPECT_NE(out.find("Terminated !"), std::string::npos) << out;
  close(master);
}

// Repeat mode: one chip after another (the simulator reboots after each session); Ctrl-C in the
// countdown ends it with status 3.
TEST(CliAgainstSimulator, RepeatUntilCtrlCInTheCountdown) {
  Simulator sim("M8-6K-E2K");
  ASSERT_FALSE(sim.pty.empty());
  std::string file = writeFile("e2e_repeat.bin", std::vector<uint8_t>(700, 0x44));
  test::Process dl({VORISP_EXE, "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K",
                    "--repeat", "--delay", "1", file});
  std::string out;
  // Each search starts one past the last hit, so n counts the completions seen so far. The loop
  // below also compares last positions: the countdown after the first session stands before the
  // second completion, so it does not end the wait.
  auto completes = [&] {
    size_t n = 0;
    for (size_t at = out.find("  Complete !"); at != std::string::npos;
         at = out.find("  Complete !", at + 1))
      ++n;
    return n;
  };
  // Read until the second session has finished and its countdown began.
  for (int i = 0; i < 200 && !(completes() >= 2 &&
                               out.rfind("Repeat after 1 secs .") > out.rfind("  Complete !"));
       ++i)
    out += dl.readAll(100ms);
  ASSERT_GE(completes(), 2u) << out;
  dl.signal(SIGINT);
  out += dl.readAll(5000ms);
  EXPECT_EQ(dl.wait(5000ms), 3) << out;
}

// An option set on the command line reaches the chip: the simulator's state file shows the bit.
TEST(CliAgainstSimulator, OptionFromTheCommandLineReachesTheChip) {
  const ModelRecord* model = ModelTable::shipped().findByName("M8-6K-E2K");
  OptionModel om = optionModelOf(*model);
  const OptionItem* gain = nullptr;
  for (const OptionItem* item : itemsFor(om))
    if (std::string(item->label.en).starts_with("Oscillator high gain")) gain = item;
  ASSERT_NE(gain, nullptr);
  std::string state = test::tempPath("e2e_state.json");
  std::remove(state.c_str());
  for (int value : {0, 1}) {
    SCOPED_TRACE(value);
    Simulator sim("M8-6K-E2K", {"--state", state});
    ASSERT_FALSE(sim.pty.empty());
    std::string file = writeFile("e2e_opt.bin", std::vector<uint8_t>(500, 0x22));
    test::Process dl({VORISP_EXE, "--timeout", "10", "download", "-p", sim.pty, "-m", "M8-6K-E2K",
                      "--option", std::string("oscillator high gain=") + (value ? "on" : "off"),
                      file});
    std::string out = dl.readAll(30000ms);
    ASSERT_EQ(dl.wait(5000ms), 0) << out;
    // The chip writes its state when the session ends (after a short silence).
    std::string json;
    // A file that is not there yet reads as empty text, so the loop keeps polling, for 50 pauses
    // of 100 ms.
    for (int i = 0; i < 50 && json.find("\"options\"") == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      std::ifstream in(state);
      json.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto at = json.find("\"bytes\":\"");
    ASSERT_NE(at, std::string::npos) << json;
    // The key with its quotes and colon is 9 characters long, and the 32 hex digits after it are
    // 16 bytes. Byte n starts at digit 2n, so byte 3 would be digits 6 and 7.
    std::string hex = json.substr(at + 9, 32);
    auto chipByte = static_cast<uint8_t>(
        std::stoul(hex.substr(2 * static_cast<size_t>(gain->byte), 2), nullptr, 16));
    // Built from the defaults with this one item changed; the mask then limits the comparison to
    // the item's own bits.
    HardwareOptions expected = defaultOptions(om);
    setItemValue(*gain, value, expected);
    EXPECT_EQ(chipByte & gain->mask, expected[static_cast<size_t>(gain->byte)] & gain->mask) << hex;
    // Without this the second round could find the first round's file at once and compare the old
    // value.
    std::remove(state.c_str());
  }
}

}  // namespace
}  // namespace vor
