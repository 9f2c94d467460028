// vorisp check against vorisp-sim on a chip of the oldest generation, whose boot loader answers
// the handshake with 0x80 and enters its session only once the host confirms: the check
// confirms before it ends, and a chip that refuses the confirmation is no identified chip.
#include <gtest/gtest.h>

#include "CliRun.h"
#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

struct Simulator {
  explicit Simulator(const std::string& faults)
      : process({VORISP_SIM_EXE, "--model", "M1-2K-E4K", "--faults", faults}) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

TEST(CheckCli, TheOldestBootLoadersAreConfirmedBeforeTheCheckEnds) {
  struct Case {
    const char* faults;
    int status;
    const char* session;  // the simulator's line for the chip's session
  };
  const Case cases[] = {
      {"", 0, "session 1: identified, 0 blocks, 0 errors"},
      {"refuse=1", 1, "session 1: none, 0 blocks, 0 errors"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.faults);
    Simulator sim(c.faults);
    ASSERT_FALSE(sim.pty.empty());
    auto r = test::runCli(VORISP_EXE, {"--timeout", "5", "check", "-p", sim.pty, "-m", "M1-2K-E4K"},
                          test::tempPath("check_confirmation_err.txt"));
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find("  MCU type: M1-2K-E4K"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Complete !") != std::string::npos, c.status == 0) << r.out;
    // The chip ends its session on the host's end frame or on silence.
    std::string simOut = sim.process.readAll(2500ms);
    EXPECT_NE(simOut.find(c.session), std::string::npos) << simOut;
  }
}

}  // namespace
}  // namespace vor
