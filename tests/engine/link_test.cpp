/*
 * Pins down the text of the trace log and the timing and line set-up of the serial link, on
 * virtual time. The log tests write straight into a collecting sink; the link tests go through the
 * fixture, where traffic shows in the device's records and, in debug mode, in the sink as well.
 */
#include <gtest/gtest.h>

#include "ScriptedDevice.h"
#include "engine/SerialLink.h"

namespace vor {
namespace {

TEST(TraceLog, TraceLineLayout) {
  std::vector<uint8_t> bytes(17);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
  // The break and indent follow the sixteenth byte even when no seventeenth comes; with 17 bytes
  // the last one, 0x10, lands on that prepared line.
  std::string sixteen = TraceLog::formatTraceLine(TraceDirection::In, 0, bytes.data(), 16);
  EXPECT_EQ(sixteen,
            "\r\nIN (   0) : 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \r\n            ");
  std::string seventeen = TraceLog::formatTraceLine(TraceDirection::Out, 1234, bytes.data(), 17);
  EXPECT_EQ(seventeen.substr(0, 14), "\r\nOUT(1234) : ");
  EXPECT_EQ(seventeen.substr(seventeen.size() - 17), "\r\n            10 ");
}

// Secret bytes show as "**"; a mask of more spans than it holds hides more, never less.
TEST(TraceLog, MaskedBytesShowAsStars) {
  std::vector<uint8_t> bytes(12);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  TraceMask mask;
  // Byte i has the value 0xA0 + i, so the 0xAA searched for below is byte 10. Bytes 8 and 9 are
  // left unchecked, since a mask with too many spans may hide them too.
  for (size_t at : {1, 3, 5, 7, 10}) mask.add(at, 1);
  mask.add(0, 0);  // nothing
  const std::string line =
      TraceLog::formatTraceLine(TraceDirection::Out, 0, bytes.data(), bytes.size(), mask);
  for (size_t at : {1, 3, 5, 7, 10}) EXPECT_TRUE(mask.covers(at)) << at;
  EXPECT_FALSE(mask.covers(0));
  EXPECT_FALSE(mask.covers(11));
  EXPECT_EQ(line.substr(14, 3 * 8), "A0 ** A2 ** A4 ** A6 ** ");
  EXPECT_EQ(line.find("AA"), std::string::npos) << line;
  EXPECT_NE(line.find("AB "), std::string::npos) << line;
}

TEST(TraceLog, DebugModeShowsOnlyTheTraceAndTimesFromTheFirstLine) {
  // Starting at 5000 shows that trace times are relative: the first line says 0, and the one 42 ms
  // later says 42.
  VirtualClock clock(5000);
  test::CollectingSink sink;
  TraceLog log(sink, clock);
  const uint8_t b[] = {0x7F};
  log.log(MessagePair{"Checking target MCU ... ", "正在检测目标单片机 ... "});
  log.trace(TraceDirection::Out, b, 1);  // not in debug mode: nothing
  EXPECT_EQ(sink.text, "Checking target MCU ... ");

  sink.clear();
  log.setDebugMode(true);
  log.startSession();
  log.log(MessagePair{"Checking target MCU ... ", "正在检测目标单片机 ... "});
  log.logf(MessagePair{"%d\r\n", "%d\r\n"}, 5);
  log.trace(TraceDirection::Out, b, 1);
  clock.advance(42);
  log.trace(TraceDirection::In, b, 1);
  EXPECT_EQ(sink.text, "\r\nOUT(   0) : 7F \r\nIN (  42) : 7F ");
}

TEST(TraceLog, LanguageChoosesTheText) {
  VirtualClock clock;
  test::CollectingSink sink;
  TraceLog log(sink, clock, Language::Chinese);
  log.logf(MessagePair{"Baud %d\r\n", "波特率 %d\r\n"}, 9600);
  EXPECT_EQ(sink.text, "波特率 9600\r\n");
}

TEST(SerialLink, Rs485PauseChoice) {
  struct Case {
    uint32_t configured, suggested, minBaud, expected;
  };
  // A configured pause wins over a suggested one, and 0 means not given. With neither, the minimum
  // rate decides, and slower lines get longer pauses.
  const Case cases[] = {
      {25, 40, 1200, 25}, {0, 40, 1200, 40}, {0, 0, 1200, 70},
      {0, 0, 2400, 50},   {0, 0, 4800, 30},  {0, 0, 9600, 10},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SerialLink::rs485PauseFor(c.configured, c.suggested, c.minBaud), c.expected);
}

class LinkTest : public test::LinkFixture {
 protected:
  // From here the counter wraps after 256 ms, so a 1000 ms timer ends at tick 744, a smaller
  // number than the one it started at.
  LinkTest() : LinkFixture(0xFFFFFF00u) {}  // close to the wrap of the tick counter
};

TEST_F(LinkTest, TimerSurvivesTheWrapAndNonPositiveLengthsNeverExpire) {
  link.startTimer(1000);
  clock.advance(999);
  EXPECT_FALSE(link.timerExpired());
  clock.advance(1);
  EXPECT_TRUE(link.timerExpired());
  // Zero and negative lengths stand for no time limit, so even 100 seconds later the timer must
  // not have run out.
  for (int32_t length : {0, -1}) {
    link.startTimer(length);
    clock.advance(100000);
    EXPECT_FALSE(link.timerExpired());
  }
}

TEST_F(LinkTest, Rs485PauseSleepsOnlyInRs485Mode) {
  running.start();
  uint32_t t0 = clock.nowMs();
  link.rs485Pause();
  EXPECT_EQ(clock.nowMs(), t0);
  link.rs485Mode = true;
  link.minBaud = 4800;
  link.rs485Pause();
  EXPECT_EQ(clock.nowMs() - t0, 30u);
}

TEST_F(LinkTest, ConfigurePassesLineSettingsAndPurges) {
  link.tuning.stopBitCode = 1;
  ASSERT_TRUE(link.configure(2400, true));
  ASSERT_TRUE(link.configure(9600, false));
  ASSERT_EQ(device->lines.size(), 2u);
  EXPECT_EQ(device->lines[0].baud, 2400u);
  EXPECT_EQ(device->lines[0].parity, Parity::Even);
  EXPECT_EQ(device->lines[0].stopBitCode, 1);  // the device decides how to honour it
  EXPECT_EQ(device->lines[1].parity, Parity::None);
  EXPECT_EQ(device->purges, 2);
  // The log says once that 1.5 stop bits become 2.
  EXPECT_EQ(sink.text.find("1.5 stop bits"), sink.text.rfind("1.5 stop bits"));
  // find and rfind also agree when the text is missing, as both then give npos, so the check above
  // means "once" only together with this one.
  EXPECT_NE(sink.text.find("1.5 stop bits"), std::string::npos);
}

TEST_F(LinkTest, WritesAndReadsAreTracedInDebugMode) {
  log.setDebugMode(true);
  log.startSession();
  const uint8_t cmd[] = {0x7F, 0x7F};
  link.write(cmd, 2);
  device->queue({0x46, 0xB9});
  uint8_t buf[4];
  // A read takes from one chunk at most, hence 2 of the 4 bytes asked for. Queued input costs no
  // virtual time, so the IN line is stamped 0.
  EXPECT_EQ(link.read(buf, 4), 2u);
  EXPECT_EQ(link.read(buf, 4), 0u);  // nothing came: no IN line
  EXPECT_EQ(sink.text, "\r\nOUT(   0) : 7F 7F \r\nIN (   0) : 46 B9 ");
}

}  // namespace
}  // namespace vor
