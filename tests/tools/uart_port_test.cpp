// The UART helper's core: typed hex, the hex view's form, and its port against a pty (sending,
// receiving, counters, file sends, closing while data flows, a port that vanishes).
#include "tools/uart/UartPort.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "PtyPair.h"
#include "platform/UartLists.h"
#include "support/HexBytes.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;
using namespace std::chrono_literals;

// Each token is split into pairs from its left end, and separators end a token even when a pair is
// incomplete.
TEST(HexText, ParsesTokensInGroupsOfTwo) {
  struct Case {
    const char* text;
    Bytes bytes;
  };
  // "123" gives 0x12 and then 0x03: the digit left over becomes a byte of its own and is not
  // joined with the next token.
  const Case cases[] = {
      {"123 a4 f", {0x12, 0x03, 0xA4, 0x0F}},
      {"1,2;3", {0x01, 0x02, 0x03}},
      {"1.2\t3\r\n4", {0x01, 0x02, 0x03, 0x04}},
      {"", {}},
      {" ,;.\t\r\n", {}},
      {"zz 1g", {0x00, 0x01}},  // a group reads up to its first non-hex character
      {"FFee", {0xFF, 0xEE}},
  };
  for (const Case& c : cases) EXPECT_EQ(parseHexText(c.text), c.bytes) << c.text;
}

TEST(HexText, FormatsBytesAndBreaksLinesAcrossCalls) {
  // The caller keeps the column, so one line can be filled by several calls. Three bytes leave it
  // at 3; the next byte is the fourth, which ends the line at once, and the last byte starts a new
  // line with column 1.
  int column = 0;
  EXPECT_EQ(formatHexBytes(Bytes{0x00, 0xAB, 0x7f}, column, 4), "00 AB 7F ");
  EXPECT_EQ(formatHexBytes(Bytes{1, 2}, column, 4), "01 \n02 ");
  EXPECT_EQ(column, 1);
  // What the view shows reads back as the bytes that came.
  int again = 0;
  // Forty bytes run past the largest byte value, as 37 * 7 = 259 wraps to 3. Any line breaks the
  // formatter puts in are separators to the parser.
  Bytes all(40);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i * 7);
  EXPECT_EQ(parseHexText(formatHexBytes(all, again)), all);
}

TEST(UartLists, BaudTextAndParityCodes) {
  // The text may be decimal or 0x hex with spaces around it (0x2580 is 9600). Trailing letters, a
  // sign or zero reject the whole text instead of using a part of it.
  EXPECT_EQ(uart::parseBaudText("115200"), 115200u);
  EXPECT_EQ(uart::parseBaudText(" 0x2580 "), 9600u);
  EXPECT_EQ(uart::parseBaudText("12k"), std::nullopt);
  EXPECT_EQ(uart::parseBaudText("-9600"), std::nullopt);
  EXPECT_EQ(uart::parseBaudText("0"), std::nullopt);
  EXPECT_EQ(uart::parseBaudText(""), std::nullopt);
  EXPECT_EQ(uart::kBaudRates[uart::kDefaultBaudIndex], "115200");
  EXPECT_EQ(uart::parityAt(0), Parity::None);
  EXPECT_EQ(uart::parityAt(1), Parity::Odd);
  EXPECT_EQ(uart::parityAt(2), Parity::Even);
  EXPECT_EQ(uart::parityAt(3), Parity::Mark);
  EXPECT_EQ(uart::parityAt(4), Parity::Space);
}

// Waits until the port has received n bytes and returns them.
Bytes receive(UartPort& port, size_t n) {
  Bytes all, part;
  // Polls for up to about three seconds. On a shortfall it returns what has arrived, so the
  // caller's comparison fails instead of the test hanging.
  for (int i = 0; i < 300 && all.size() < n; ++i) {
    // Data may come in several pieces. The loop appends the whole of part each time, so it relies
    // on takeReceived replacing the old contents.
    port.takeReceived(part);
    all.insert(all.end(), part.begin(), part.end());
    if (all.size() < n) std::this_thread::sleep_for(10ms);
  }
  return all;
}

// Members are destroyed in reverse order, so the port goes before the pty it is connected to. Keep
// pty declared first.
class UartPortTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pty.ok());
    OwnedMessage why;
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs on a port that did
    // not open.
    ASSERT_TRUE(port.open(pty.name, {115200, Parity::None, 0}, &why)) << why.en;
  }
  test::PtyPair pty;
  UartPort port;
};

TEST_F(UartPortTest, SendsReceivesAndCounts) {
  const Bytes out{0x12, 0x03, 0xA4, 0x0F};
  EXPECT_EQ(port.send(out), out.size());
  EXPECT_EQ(pty.read(out.size()), out);
  // The zero byte in the middle shows that data is handled by length, not as text that ends at a
  // zero.
  const Bytes in{'h', 'i', 0, '!'};
  ASSERT_TRUE(pty.write(in));
  EXPECT_EQ(receive(port, in.size()), in);
  EXPECT_EQ(port.txCount(), 4u);
  EXPECT_EQ(port.rxCount(), 4u);
  port.resetCounters();
  EXPECT_EQ(port.txCount(), 0u);
  EXPECT_EQ(port.rxCount(), 0u);
  // A new line setting keeps the port working.
  EXPECT_TRUE(port.configure({9600, Parity::Odd, 2}));
  ASSERT_TRUE(pty.write({0x55}));
  EXPECT_EQ(receive(port, 1), Bytes{0x55});
}

// Nobody takes what comes: the port keeps the first bytes up to its limit and counts the rest.
TEST_F(UartPortTest, KeepsNoMoreThanItsLimitForTheWindowAndCountsTheRest) {
  EXPECT_EQ(UartPort::kPendingLimit, size_t{1} << 20);
  port.setPendingLimit(4096);
  Bytes in(20000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(i * 13 + i / 251);
  ASSERT_TRUE(pty.write(in));
  for (int i = 0; i < 300 && port.rxCount() < in.size(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(port.rxCount(), in.size());
  Bytes kept;
  port.takeReceived(kept);
  EXPECT_EQ(kept, Bytes(in.begin(), in.begin() + 4096));
  EXPECT_EQ(port.droppedCount(), in.size() - 4096);
  // Once taken there is room again; Reset clears the count with the others.
  ASSERT_TRUE(pty.write({1, 2, 3}));
  EXPECT_EQ(receive(port, 3), (Bytes{1, 2, 3}));
  port.resetCounters();
  EXPECT_EQ(port.droppedCount(), 0u);
}

TEST_F(UartPortTest, SendsAFileAndStopsOnRequest) {
  const auto path = std::filesystem::temp_directory_path() / "vor_uart_send.bin";
  // More than a pty holds: the sender is still at work until the device reads.
  Bytes content(64 * 1024);
  // The i / 256 term makes each 256-byte block differ from the one before: byte 0 is 0 and byte
  // 256 is 1. With i * 7 alone the blocks would be equal and a misplaced block could go unnoticed.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<uint8_t>(i * 7 + i / 256);
  // The stream is a temporary, so it is closed and flushed at the end of this statement, before
  // the port opens the file.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(content.data()), static_cast<long>(content.size()));
  ASSERT_TRUE(port.startFileSend(path.string()));
  EXPECT_FALSE(port.startFileSend(path.string()));  // one at a time
  EXPECT_EQ(pty.read(content.size()), content);
  // The last byte can be read before the sender has marked itself finished, so wait up to a second
  // for the flag.
  for (int i = 0; i < 200 && port.fileSending(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_FALSE(port.fileSending());
  EXPECT_EQ(port.txCount(), content.size());
  EXPECT_FALSE(port.startFileSend((path.string() + ".missing")));
  std::filesystem::remove(path);
}

TEST_F(UartPortTest, ClosesWhileDataFlowsAndOpensAgain) {
  // Shared by both helper threads. One keeps the port receiving while the other empties what the
  // port sends, so that neither direction stalls during the rounds.
  std::atomic<bool> stop{false};
  std::thread device([&] {
    const Bytes chunk(256, 0x5A);
    while (!stop.load()) pty.offer(chunk);
  });
  std::thread drain([&] {
    while (!stop.load()) pty.read(4096, 20);
  });
  for (int round = 0; round < 5; ++round) {
    for (int i = 0; i < 20; ++i) port.send(Bytes(64, 0x11));
    std::this_thread::sleep_for(20ms);
    // The settings are changed and the port closed with traffic still running, which exercises
    // both calls against ongoing sends and receives.
    EXPECT_TRUE(port.configure({57600, Parity::Even, 0}));
    port.close();
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.send(Bytes{1}), 0u);  // dropped while closed
    OwnedMessage why;
    ASSERT_TRUE(port.open(pty.name, {115200, Parity::None, 0}, &why)) << why.en;
  }
  EXPECT_GT(port.rxCount(), 0u);
  // Both loops end only on this flag, so it must be set before the joins. The threads use stop and
  // pty by reference and must finish before those go away.
  stop = true;
  port.close();
  device.join();
  drain.join();
}

TEST_F(UartPortTest, AVanishedPortIsReportedAndCanBeReopenedWhenBack) {
  pty.hangUp();
  // The loss is noticed in the background, so poll for up to a second.
  for (int i = 0; i < 200 && !port.lost(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_TRUE(port.lost());
  // Closing clears the lost state, and the same UartPort object can then be opened again.
  port.close();
  EXPECT_FALSE(port.lost());
  // A new pair may get another device name, so the port is reopened with the name of this pair.
  test::PtyPair back;
  OwnedMessage why;
  ASSERT_TRUE(port.open(back.name, {9600, Parity::None, 0}, &why)) << why.en;
  ASSERT_TRUE(back.write({7}));
  EXPECT_EQ(receive(port, 1), Bytes{7});
}

TEST(UartPortOpen, AMissingDeviceSaysWhy) {
  UartPort port;
  OwnedMessage why;
  EXPECT_FALSE(port.open("/dev/vor-no-such-port", {9600, Parity::None, 0}, &why));
  EXPECT_FALSE(why.en.empty());
  EXPECT_FALSE(why.zh.empty());
  EXPECT_FALSE(port.isOpen());
}

}  // namespace
}  // namespace vor
