// Before the handshake, end to end: vorisp against vorisp-sim running the user's firmware. The
// exchange puts the firmware's bytes into the chip beside the new code, the self-define command
// starts download after download without a power cycle, and what goes wrong is said.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";
// What the simulated firmware listens for and answers. The commands and the rate in the tests
// below have to match these bytes, or the firmware stays silent.
constexpr const char* kFirmware =
    "read=A15A,reply=DEADBEEF,reset=A25AC3,entry=1234567890ABCDEF,baud=9600";

// Runs vorisp-sim with the given firmware and has it print four bytes at 0x1000, where the
// exchange puts its data, and four at 0x0000, where the new code starts. pty stays empty if the
// first line is not the "PTY " line.
struct Simulator {
  explicit Simulator(const std::string& firmware)
      : process({VORISP_SIM_EXE, "--model", kModel, "--user-firmware", firmware, "--watch",
                 "1000:4", "--watch", "0:4"}) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

// The path is fixed at the first call, but the file is written anew on each one. The length is
// given, so the bytes are not treated as a C string.
std::string codeFile() {
  static const std::string path = test::tempPath("exchange_code.bin");
  std::ofstream(path, std::ios::binary).write("\x11\x22\x33\x44", 4);
  return path;
}

// The extra options go before the code file, which comes last. The four-second time-out keeps the
// runs that are meant to fail short.
test::CliOutcome download(const std::string& pty, std::vector<std::string> extra) {
  std::vector<std::string> args = {"--timeout", "4", "download", "-p", pty, "-m", kModel};
  args.insert(args.end(), extra.begin(), extra.end());
  args.push_back(codeFile());
  return test::runCli(VORISP_EXE, args, test::tempPath("exchange_err.txt"));
}

TEST(ExchangeCli, TheFirmwaresBytesEndInTheChipBesideTheNewCode) {
  Simulator sim(kFirmware);
  ASSERT_FALSE(sim.pty.empty());
  // addr is hexadecimal and names the first byte here: four bytes from 1000 fill 0x1000 to 0x1003,
  // the range the simulator watches.
  auto r = download(sim.pty, {"--exchange", "read=A15A,size=4,addr=1000,reset=A25AC3,baud=9600"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Connecting with user face ..."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Connected OK !"), std::string::npos) << r.out;
  // The watch lines are read after vorisp has exited, with time for the simulator to notice the
  // end of the session and print them.
  std::string simOut = sim.process.readAll(2500ms);
  EXPECT_NE(simOut.find("  watch 0x1000: DEADBEEF"), std::string::npos) << simOut;
  EXPECT_NE(simOut.find("  watch 0x0000: 11223344"), std::string::npos) << simOut;
}

TEST(ExchangeCli, NoAnswerOrAnotherRateFailsWithTheTimeOutAndNothingIsWritten) {
  // An empty reply makes the firmware say nothing even at the right rate, so the first pass covers
  // silence and the second a rate the firmware does not use; both must end with the same message.
  Simulator sim("read=A15A,reply=,reset=A25AC3,baud=9600");
  ASSERT_FALSE(sim.pty.empty());
  for (const char* line : {"baud=9600", "baud=19200"}) {
    auto r = download(sim.pty, {"--exchange", std::string("read=A15A,size=4,addr=1000,") + line});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("vorisp: user exchange: no answer within the time-out (the user's "
                         "firmware did not send the bytes asked for"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("Connected OK"), std::string::npos) << r.out;
  }
  // The chip never reached its boot loader: no session, nothing written.
  std::string simOut = sim.process.readAll(1500ms);
  // The simulator numbers its sessions in its output, so the absence of the word shows that the
  // boot loader was not entered.
  EXPECT_EQ(simOut.find("session "), std::string::npos) << simOut;
}

TEST(ExchangeCli, SelfDefineDownloadsNeedNoPowerCycle) {
  Simulator sim(kFirmware);
  ASSERT_FALSE(sim.pty.empty());
  // The control run: with the firmware running and no entry command, the handshake gets no answer.
  // Without it, the successes below would not show that the command made the difference.
  auto without = download(sim.pty, {});
  EXPECT_EQ(without.status, 1) << without.out << without.err;
  EXPECT_NE(without.err.find("vorisp: handshake:"), std::string::npos) << without.err;
  for (int i = 0; i < 2; ++i) {
    // The chip resets into the new firmware after a download; it hears commands once it runs.
    if (i > 0) std::this_thread::sleep_for(1000ms);
    auto r = download(sim.pty, {"--self-define", "1234567890ABCDEF,baud=9600"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
  }
  // Both sessions come from one simulator process, so the count up to 2 shows that the chip was
  // not restarted in between.
  std::string simOut = sim.process.readAll(2500ms);
  EXPECT_NE(simOut.find("session 1: complete"), std::string::npos) << simOut;
  EXPECT_NE(simOut.find("session 2: complete"), std::string::npos) << simOut;
}

TEST(ExchangeCli, ArgumentsAreCheckedBeforeThePortIsOpened) {
  // The two area rows start inside and run over the end: four bytes from 17FE reach 1801, and from
  // 7FE they reach 801. Checking the start address alone would let them pass.
  struct Case {
    std::vector<std::string> args;
    const char* message;
    int status;
  } cases[] = {
      {{"--exchange", "read=A1,size=9,addr=0"}, "--exchange: size=9: expected 1 to 8", 2},
      {{"--exchange", "read=A1,addr=0"}, "--exchange: needs size=1..8", 2},
      {{"--exchange", "read=A,size=1,addr=0"}, "read=A: expected hexadecimal bytes", 2},
      {{"--exchange", "size=4,addr=17FE"}, "lie outside the code area of M8-6K-E2K", 2},
      {{"--exchange", "size=4,addr=7FE,area=eeprom"}, "outside the EEPROM of M8-6K-E2K", 2},
      {{"--exchange", "size=4,addr=0,parity=high"}, "parity=high: expected none, odd", 2},
      {{"--exchange", "size=4,addr=0,speed=1"}, "unknown item \"speed\"", 2},
      {{"--self-define", "xyz"}, "--self-define: command=xyz", 2},
      {{"--self-define", "1234,stop=3"}, "stop=3: expected 1, 1.5 or 2", 2},
      {{"--reset", "dtr:2"}, "--reset: step 1 \"dtr:2\"", 2},
      {{"--reset", "wait:20000"}, "the wait must be 1 to 10000 ms", 2},
  };
  for (const Case& c : cases) {
    // /dev/null is no serial port, so a message about the argument, not the port, shows which
    // check comes first.
    auto r = download("/dev/null", c.args);
    EXPECT_EQ(r.status, c.status) << c.args.back() << "\n" << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

// Saves the data through the program's own project writer, so the test reads back a file in the
// real format.
std::string writeProjectFile(const char* name, const ProjectData& data) {
  const std::string path = test::tempPath(name);
  const std::vector<uint8_t> bytes = writeProject(data, ModelTable::shipped(), 0);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// A project brings the exchange as the window saved it; a reset sequence it holds that does not
// parse is refused rather than left out.
TEST(ExchangeCli, AProjectBringsTheExchange) {
  Simulator sim(kFirmware);
  ASSERT_FALSE(sim.pty.empty());
  ProjectData p = newProjectFor(*ModelTable::shipped().findByName(kModel));
  p.code.bytes = {0x11, 0x22, 0x33, 0x44};
  p.userExchange.enabled = true;
  p.userExchange.line = {9600, 0, 0};
  p.userExchange.readCommand = {0xA1, 0x5A};
  p.userExchange.resetCommand = {0xA2, 0x5A, 0xC3};
  p.userExchange.size = 4;
  // Counted back from the last byte, 0x1003 - 4 + 1 = 0x1000, the same range that addr=1000 names
  // on the command line. Read as the first byte it would miss the watched range.
  p.userExchange.address = 0x1003;  // the last byte, as the page shows it
  const std::string good = writeProjectFile("exchange.vor", p);
  auto r =
      test::runCli(VORISP_EXE, {"--timeout", "4", "download", "-p", sim.pty, "--project", good},
                   test::tempPath("exchange_err.txt"));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string simOut = sim.process.readAll(2500ms);
  EXPECT_NE(simOut.find("  watch 0x1000: DEADBEEF"), std::string::npos) << simOut;

  // Nothing else in the project changes, so the refusal can only come from the sequence. Status 2
  // marks it as bad input, like a bad argument.
  p.selfDefine.resetSequence = "dtr:9";
  const std::string bad = writeProjectFile("bad_sequence.vor", p);
  r = test::runCli(VORISP_EXE, {"download", "-p", sim.pty, "--project", bad},
                   test::tempPath("exchange_err.txt"));
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("the project's reset sequence \"dtr:9\": step 1"), std::string::npos)
      << r.err;
}

// A pseudo-terminal has no modem lines: a reset sequence on one is refused, not skipped.
TEST(ExchangeCli, AResetSequenceOnAPseudoTerminalIsRefused) {
  Simulator sim(kFirmware);
  ASSERT_FALSE(sim.pty.empty());
  auto r = download(sim.pty, {"--reset", "rts-power"});
  EXPECT_NE(r.status, 0);
  // The reason has to be in the log on stdout as well as in the failure line on stderr.
  EXPECT_NE(r.out.find("no modem lines"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("vorisp: entering the boot loader: the port has no modem lines"),
            std::string::npos)
      << r.err;
}

}  // namespace
}  // namespace vor
