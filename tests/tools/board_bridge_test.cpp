// The UART helper's bridge through a B3/B2 board: the two frames byte for byte, and the open and
// close of a port with a board on it (played on the master side of a pty) and without one.
#include <gtest/gtest.h>

#include <thread>

#include "PtyPair.h"
#include "tools/uart/BoardBridge.h"
#include "tools/uart/UartPort.h"

using namespace vor;
using Bytes = std::vector<uint8_t>;

namespace {

uint16_t sumOf(const Bytes& bytes, size_t from, size_t to) {
  unsigned sum = 0;
  for (size_t i = from; i < to; ++i) sum += bytes[i];
  return static_cast<uint16_t>(sum);
}

}  // namespace

TEST(BoardBridgeFrames, EnterFrameCarriesParityReloadAndPins) {
  struct Case {
    uint32_t baud;
    uint8_t parity, pins;
    uint16_t reload;
  };
  const Case cases[] = {
      {9600, 0, 40, 0xFDC0},    // 65536 - 576
      {115200, 2, 20, 0xFFD0},  // 65536 - 48
      {921600, 4, 8, 0xFFFA},   // 65536 - 6
      {1200, 1, 44, 0xEE00},    // 65536 - 4608
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    EXPECT_EQ(bridgeReload(c.baud), c.reload);
    const Bytes frame = enterBridgeFrame({c.baud, c.parity, c.pins});
    ASSERT_EQ(frame.size(), 15u);
    const Bytes head{0x46, 0xB9, 0x6A, 0x00, 0x0D, 0xFF, 0x09, 0x01};
    EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 8), head);
    EXPECT_EQ(frame[8], c.parity);
    EXPECT_EQ(frame[9], c.reload & 0xFF);
    EXPECT_EQ(frame[10], c.reload >> 8);
    EXPECT_EQ(frame[11], c.pins);
    const uint16_t sum = sumOf(frame, 2, 12);  // 6A .. K
    EXPECT_EQ(frame[12], sum >> 8);
    EXPECT_EQ(frame[13], sum & 0xFF);
    EXPECT_EQ(frame[14], 0x16);
  }
}

TEST(BoardBridgeFrames, LeaveFrameIsFixed) {
  EXPECT_EQ(leaveBridgeFrame(),
            (Bytes{0x46, 0xB9, 0x6A, 0x00, 0x09, 0xFF, 0x09, 0x00, 0x01, 0x7B, 0x16}));
}

// The board's side: it waits for 7F, answers with a short frame of its own and expects the
// enter frame; at the close it expects the leave frame.
TEST(BoardBridgePort, ABoardIsAskedToBridgeAndToLeaveAgain) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const BridgeSetup setup{19200, 0, 40};
  Bytes seenAfterWake;
  std::thread board([&] {
    Bytes wake = pty.read(1);
    if (wake != Bytes{0x7F}) return;
    pty.write({0x46, 0xB9, 0x68, 0x00, 0x07, 0x50, 0x00, 0xBF, 0x16});
    seenAfterWake = pty.read(15);
  });
  UartPort port;
  OwnedMessage why;
  ASSERT_TRUE(port.open(pty.name, {19200, Parity::None, 0}, &why, &setup)) << why.en;
  board.join();
  EXPECT_TRUE(port.bridged());
  EXPECT_EQ(seenAfterWake, enterBridgeFrame(setup));
  // The bridge passes the user's bytes as they are.
  EXPECT_EQ(port.send(Bytes{'o', 'k'}), 2u);
  EXPECT_EQ(pty.read(2), (Bytes{'o', 'k'}));
  port.close();
  EXPECT_EQ(pty.read(11), leaveBridgeFrame());
}

TEST(BoardBridgePort, WithoutABoardThePortOpensAfterThirtyTwoTries) {
  test::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const BridgeSetup setup{9600, 0, 40};
  UartPort port;
  OwnedMessage why;
  ASSERT_TRUE(port.open(pty.name, {9600, Parity::None, 0}, &why, &setup)) << why.en;
  EXPECT_FALSE(port.bridged());
  EXPECT_EQ(pty.read(64, 200), Bytes(32, 0x7F));  // the wake bytes and nothing else
  // The port works as a plain one.
  ASSERT_TRUE(pty.write({0x31}));
  Bytes got;
  for (int i = 0; i < 200 && got.empty(); ++i) {
    port.takeReceived(got);
    if (got.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(got, Bytes{0x31});
}
