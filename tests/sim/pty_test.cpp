// The chip on a pseudo-terminal, in real time: the host side is the platform's serial port on
// the slave, the simulator serves the master from a thread. And the vorisp-sim program's
// command line, when it has been built beside this test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "SimHost.h"
#include "platform/SerialPort.h"
#include "sim/PtyTransport.h"

namespace vor::sim::test {
namespace {

// Puts a simulated chip behind a real pseudo-terminal: a thread serves the master while the test
// talks through the platform's serial port on the slave. Commands go out with send, and frame
// collects the status frame or an answer. The program tests instead fork the built executable,
// read its output through a pipe and judge its exit status. While the thread runs, pty->run works
// on the chip, so the rate test sets stop and joins before it reads the session's counters.
struct PtyBench {
  PtyBench() : chip(rowOf(36, 3), {7, 2, 5, 'T'}) {
    std::string why;
    pty = PtyTransport::open(&why);
    if (!pty) return;
    // Started in the constructor body, when chip, stop and the other members already exist. If
    // open fails, the thread is never started and port stays null.
    thread = std::thread([this] { pty->run(chip, stop); });
    auto opened = SerialPort::open(pty->slavePath());
    port = std::move(opened.port);
  }
  // The flag has to be set before the join, or run would not be told to end. joinable is false
  // when the pty never opened or the test has joined already.
  ~PtyBench() {
    if (port) port->close();
    stop = true;
    if (thread.joinable()) thread.join();
  }
  // With sync set, 0x7F goes out before each receive attempt until a frame has begun to arrive.
  // The receiver is local, so a half-received frame is lost when the call times out.
  std::optional<Bytes> frame(uint32_t timeoutMs, bool sync) {
    DeviceReader reader(*port);
    FrameReceiver rx;
    uint32_t start = SystemClock::instance().nowMs();
    while (SystemClock::instance().nowMs() - start < timeoutMs) {
      if (sync && !rx.frameInProgress()) {
        uint8_t b = 0x7F;
        port->write(&b, 1);
      }
      if (rx.receive(reader, !sync, true, false)) {
        auto p = rx.payload(true);
        return Bytes(p.begin(), p.end());
      }
    }
    return std::nullopt;
  }
  void send(const Bytes& payload) {
    auto f = buildFrame(kFrameFromHost, payload, true);
    port->write(f.data(), f.size());
  }

  SimulatedChip chip;
  std::unique_ptr<PtyTransport> pty;
  std::unique_ptr<SerialPort> port;
  std::atomic<bool> stop{false};
  std::thread thread;
};

TEST(Pty, ChipFollowsTheHostsRateAndHearsGarbageAtAnother) {
  PtyBench b;
  ASSERT_TRUE(b.pty && b.port);
  EXPECT_TRUE(std::regex_match(b.pty->slavePath(), std::regex("/dev/pts/[0-9]+")));
  ASSERT_TRUE(b.port->configure({2400, Parity::Even, 0}));
  ASSERT_TRUE(b.frame(2000, true));
  // The factory trim setting at 115200 (scheme 1: clock / 4 / R).
  uint8_t trim = b.chip.options().trimValue, range = b.chip.options().trimRange;
  double clock = b.chip.oscillator().frequency(range, trim);
  // The 0.5 rounds the divisor to the nearest whole number. At 22118400 Hz it is 22118400 / 4 /
  // 115200 = 48, and the reload value is 65536 - 48 = 0xFFD0.
  auto reload = static_cast<uint16_t>(65536 - static_cast<uint32_t>(clock / 4 / 115200 + 0.5));
  b.send({0x01, trim, range, static_cast<uint8_t>(reload >> 8), static_cast<uint8_t>(reload), 0, 0,
          0x83});
  EXPECT_EQ(b.frame(1000, false), (Bytes{0x01, 0x54}));
  ASSERT_TRUE(b.port->configure({57600, Parity::Even, 0}));
  b.send({0x05, 0x00, 0x00, 0x5A, 0xA5});
  EXPECT_FALSE(b.frame(300, false));  // the chip runs at 115200
  ASSERT_TRUE(b.port->configure({115200, Parity::Even, 0}));
  b.send({0x05, 0x00, 0x00, 0x5A, 0xA5});
  EXPECT_EQ(b.frame(1000, false), (Bytes{0x05, 0x54}));
  b.port->close();
  b.stop = true;
  b.thread.join();
  EXPECT_GT(b.chip.currentSession().garbageBytes, 0u);
}

// The program beside this test binary (build/tests/vor_sim_tests -> build/src/vorisp-sim).
std::filesystem::path simProgram() {
  auto self = std::filesystem::read_symlink("/proc/self/exe");
  return self.parent_path().parent_path() / "src" / "vorisp-sim";
}

struct ProgramRun {
  int status = -1;
  std::string out;
};
// The child's stdout and stderr share one pipe. The parent closes its own write end, or the read
// loop would never see the end of the output, and it reads everything before waitpid so that a
// full pipe cannot block the child.
ProgramRun runProgram(const std::vector<std::string>& args, bool stopAfterFirstLine) {
  int pipeFd[2];
  EXPECT_EQ(::pipe(pipeFd), 0);
  pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pipeFd[1], 1);
    ::dup2(pipeFd[1], 2);
    ::close(pipeFd[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeFd[1]);
  ProgramRun r;
  char c;
  while (::read(pipeFd[0], &c, 1) == 1) {
    r.out += c;
    if (stopAfterFirstLine && c == '\n') {
      ::kill(pid, SIGTERM);
      // Cleared so that SIGTERM is sent once, however many lines follow.
      stopAfterFirstLine = false;
    }
  }
  ::close(pipeFd[0]);
  ::waitpid(pid, &r.status, 0);
  return r;
}

TEST(SimProgram, PrintsItsPtyFirstAndExplainsTheFaultSyntax) {
  auto exe = simProgram();
  if (!std::filesystem::exists(exe)) GTEST_SKIP() << exe << " not built";
  ProgramRun r = runProgram({exe.string()}, true);
  EXPECT_TRUE(std::regex_search(r.out, std::regex("^PTY /dev/pts/[0-9]+\n"))) << r.out;
  // WIFEXITED is false for a process killed by a signal, so the program has to catch SIGTERM and
  // leave with status 0.
  EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 0) << r.out;

  r = runProgram({exe.string(), "--help"}, false);
  EXPECT_NE(r.out.find("noise=P"), std::string::npos);
  EXPECT_NE(r.out.find("seed=N"), std::string::npos);

  for (auto bad : {std::vector<std::string>{"--faults", "noise=2"},
                   {"--faults", "sparks=0.1"},
                   {"--firmware", "7.2"},
                   {"--model", "No-Such-Chip"}}) {
    std::vector<std::string> args = {exe.string()};
    args.insert(args.end(), bad.begin(), bad.end());
    r = runProgram(args, false);
    // Status 2 also tells a rejected argument from a failed execv, which gives 127.
    EXPECT_TRUE(WIFEXITED(r.status) && WEXITSTATUS(r.status) == 2) << bad[1] << ": " << r.out;
    EXPECT_EQ(r.out.find("PTY"), std::string::npos);
  }
}

}  // namespace
}  // namespace vor::sim::test
