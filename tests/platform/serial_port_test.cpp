#include "platform/SerialPort.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

namespace vor {
namespace {

using Clock = std::chrono::steady_clock;

// Reads up to n bytes from fd, giving up after timeoutMs without progress.
std::vector<uint8_t> readFrom(int fd, size_t n, int timeoutMs = 1000) {
  std::vector<uint8_t> got;
  uint8_t buf[4096];
  while (got.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, timeoutMs) <= 0) break;
    ssize_t k = ::read(fd, buf, std::min(sizeof buf, n - got.size()));
    if (k <= 0) break;
    got.insert(got.end(), buf, buf + k);
  }
  return got;
}

void writeTo(int fd, const std::vector<uint8_t>& bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// A pseudo-terminal: the port under test opens the slave by name, the test plays the target on
// the master. The test keeps its own slave fd open, as a second user of the tty would.
class PtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256];
    ASSERT_EQ(openpty(&master_, &slave_, name, nullptr, nullptr), 0);
    slaveName_ = name;
  }
  void TearDown() override {
    if (master_ >= 0) ::close(master_);
    ::close(slave_);
  }
  std::unique_ptr<SerialPort> openConfigured(LineSettings line = {9600, Parity::None, 0}) {
    auto r = SerialPort::open(slaveName_);
    EXPECT_TRUE(r) << r.error.message.en;
    if (r) {
      EXPECT_TRUE(r.port->configure(line));
    }
    return std::move(r.port);
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slaveName_;
};

TEST_F(PtyTest, LineSettingsReachTheDevice) {
  struct Case {
    LineSettings set;
    int stopBitsSeen;
    bool approximated;
  };
  const Case cases[] = {
      {{1200, Parity::None, 0}, 0, false},   {{14400, Parity::Even, 0}, 0, false},
      {{28800, Parity::None, 2}, 2, false},  {{921600, Parity::Even, 1}, 2, true},
      {{115200, Parity::None, 0}, 0, false},
  };
  auto port = openConfigured();
  ASSERT_TRUE(port);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.set.baud);
    ASSERT_TRUE(port->configure(c.set));
    EXPECT_EQ(port->lastConfigureApproximatedStopBits(), c.approximated);
    for (int fd : {slave_, master_}) {  // the master fd sees what the slave side set
      auto seen = readLineSettings(fd);
      ASSERT_TRUE(seen);
      EXPECT_EQ(seen->baud, c.set.baud);
      EXPECT_EQ(seen->stopBitCode, c.stopBitsSeen);
    }
  }
  EXPECT_FALSE(port->configure({9600, Parity::None, 3}));
  EXPECT_FALSE(port->configure({0, Parity::None, 0}));
  EXPECT_FALSE(readLineSettings(-1));
}

TEST_F(PtyTest, RawBytesPassBothWays) {
  auto port = openConfigured({14400, Parity::Even, 0});
  ASSERT_TRUE(port);
  // Line ends, interrupt, flow-control and erase characters must not be cooked.
  const std::vector<uint8_t> bytes = {0x46, 0xB9, 0x0D, 0x0A, 0x03, 0x11, 0x13,
                                      0x7F, 0x00, 0xFF, 0x04, 0x1A, 0x16};
  writeTo(master_, bytes);
  std::vector<uint8_t> in(bytes.size());
  EXPECT_EQ(port->read(in.data(), in.size()), bytes.size());
  EXPECT_EQ(in, bytes);

  ASSERT_TRUE(port->write(bytes.data(), bytes.size()));
  EXPECT_EQ(readFrom(master_, bytes.size()), bytes);
}

TEST_F(PtyTest, LongWriteIsDeliveredWhole) {
  // Far more than the pty buffers: the write has to wait for room and resume part-way.
  auto port = openConfigured();
  ASSERT_TRUE(port);
  std::vector<uint8_t> data(200000);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  std::vector<uint8_t> received;
  std::thread reader([&] { received = readFrom(master_, data.size()); });
  EXPECT_TRUE(port->write(data.data(), data.size()));
  reader.join();
  EXPECT_EQ(received, data);
}

TEST_F(PtyTest, ReadWaitsTenMsPerByteAndReturnsWhatCame) {
  auto port = openConfigured();
  ASSERT_TRUE(port);
  uint8_t buf[5];
  auto start = Clock::now();
  EXPECT_EQ(port->read(buf, 5), 0u);
  auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(40));
  EXPECT_LT(waited, std::chrono::seconds(2));

  writeTo(master_, {0x12, 0x34});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(port->read(buf, 5), 2u);
  EXPECT_EQ(buf[0], 0x12);
  EXPECT_EQ(buf[1], 0x34);
}

// The other end hanging up (a pty master closed, a USB adapter pulled) is reported as lost, so
// the engine's waits can end instead of polling a dead port at full speed.
TEST_F(PtyTest, HangUpIsReportedAsLost) {
  auto port = openConfigured();
  ASSERT_TRUE(port);
  uint8_t buf[4];
  EXPECT_EQ(port->read(buf, 1), 0u);
  EXPECT_FALSE(port->lost());
  ::close(master_);
  master_ = -1;
  EXPECT_EQ(port->read(buf, 4), 0u);
  EXPECT_TRUE(port->lost());
  EXPECT_FALSE(port->write(buf, 1));
}

// One call takes a whole answer that is queued; draining the queue is not a hang-up.
TEST_F(PtyTest, ReadAvailableTakesWhatIsQueuedAtOnce) {
  auto port = openConfigured();
  ASSERT_TRUE(port);
  uint8_t buf[16];
  EXPECT_EQ(port->readAvailable(buf, sizeof buf, 30), 0u);
  writeTo(master_, {0x46, 0xB9, 0x68, 0x00, 0x06, 0x50});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(port->readAvailable(buf, sizeof buf, 100), 6u);
  EXPECT_EQ(buf[5], 0x50);
  EXPECT_EQ(port->readAvailable(buf, sizeof buf, 30), 0u);
  EXPECT_FALSE(port->lost());
}

TEST_F(PtyTest, PurgeDropsPendingInput) {
  auto port = openConfigured();
  ASSERT_TRUE(port);
  writeTo(master_, {1, 2, 3, 4});
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  port->purge();
  uint8_t b;
  EXPECT_EQ(port->read(&b, 1), 0u);
  writeTo(master_, {9});
  EXPECT_EQ(port->read(&b, 1), 1u);
  EXPECT_EQ(b, 9);
}

TEST_F(PtyTest, SecondOpenIsBusyUntilTheFirstCloses) {
  auto first = SerialPort::open(slaveName_);
  ASSERT_TRUE(first);
  auto second = SerialPort::open(slaveName_);
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error.kind, SerialOpenErrorKind::Busy);
  EXPECT_NE(second.error.message.en.find(slaveName_), std::string::npos);

  first.port->close();
  EXPECT_FALSE(first.port->isOpen());
  EXPECT_TRUE(SerialPort::open(slaveName_)) << "exclusivity must end with the port";
}

TEST_F(PtyTest, ForbiddenDeviceNamesTheDialoutGroup) {
  ASSERT_EQ(chmod(slaveName_.c_str(), 0), 0);
  // Root opens anything, so the attempt runs in a child as an ordinary user.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && setuid(65534) != 0) _exit(100);
    auto r = SerialPort::open(slaveName_);
    bool namesFix = !r && r.error.message.en.find("dialout") != std::string::npos &&
                    r.error.message.en.find("sudo usermod -aG dialout $USER") != std::string::npos;
    _exit(r ? 101 : static_cast<int>(r.error.kind) + (namesFix ? 10 : 0));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(SerialOpenErrorKind::Permission) + 10);
}

TEST(SerialPortOpen, SaysWhyAPathIsNoPort) {
  char dir[] = "/tmp/vor_serial_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/image.hex";
  std::ofstream(file) << ":00000001FF\n";
  struct Case {
    std::string path;
    SerialOpenErrorKind kind;
  };
  const Case cases[] = {
      {std::string(dir) + "/ttyUSB9", SerialOpenErrorKind::Missing},
      {file, SerialOpenErrorKind::NotSerial},
      {dir, SerialOpenErrorKind::NotSerial},
      {"/dev/null", SerialOpenErrorKind::NotSerial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    auto r = SerialPort::open(c.path);
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error.kind, c.kind);
    EXPECT_NE(r.error.message.en.find("\"" + c.path + "\""), std::string::npos);
    EXPECT_FALSE(r.error.message.zh.empty());
  }
  std::ifstream in(file);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, ":00000001FF") << "a file given as port is left untouched";
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor
