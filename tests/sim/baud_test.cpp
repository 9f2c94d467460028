// The chip's rate after a baud change: the reload values at its clock, against the worked
// examples, and what happens when host and chip rates or parities differ.
#include <gtest/gtest.h>

#include "SimHost.h"
#include "sim/Uart.h"

namespace vor::sim::test {
namespace {

TEST(BaudReload, WorkedExamplesGiveTheirRates) {
  // Scheme 2, 11.0592 MHz, mode 0xC0 (/16), R = 6 (T = 0xFA): exactly 115200.
  EXPECT_DOUBLE_EQ(baud_reload::scheme2(11059200, 0xC0, 0xFA), 115200);
  // Scheme 2's slowest mode divides by 384.
  EXPECT_DOUBLE_EQ(baud_reload::scheme2(44236800, 0x00, 256 - 240), 480);
  EXPECT_DOUBLE_EQ(baud_reload::scheme2(11059200, 0x40, 256 - 3), 115200);
  EXPECT_DOUBLE_EQ(baud_reload::scheme2(11059200, 0x80, 256 - 1), 57600);
  EXPECT_EQ(baud_reload::scheme2(11059200, 0x12, 0xFA), 0.0);  // no such timer mode
  // Scheme 0, 24 MHz: 115200 needs 208 counts (+0.16 %), 38400 needs 625.
  EXPECT_NEAR(baud_reload::scheme0(24000000, 65536 - 208), 115200 * 1.0016, 20);
  EXPECT_DOUBLE_EQ(baud_reload::scheme0(24000000, 65536 - 625), 38400);
  // Family 32 before 7.1 at 22.1184 MHz, 57600: q = 384, P = 4, Q = 0xA0.
  EXPECT_DOUBLE_EQ(baud_reload::prescaled(22118400, 4, 0xA0), 57600);
  EXPECT_DOUBLE_EQ(baud_reload::prescaled(22118400, 0, 256 - 96), 230400);
  // Scheme 3: clock / 32 / R; scheme 1: clock / 4 / R.
  EXPECT_DOUBLE_EQ(baud_reload::scheme3(11059200, 65536 - 36), 9600);
  EXPECT_DOUBLE_EQ(baud_reload::scheme1(22118400, 65536 - 48), 115200);
}

TEST(BaudReload, LinesMatchWithinTwoAndAHalfPercentAndOnParity) {
  UartLine chip{115200, Parity::Even};
  EXPECT_TRUE(linesMatch({115200 * 1.024, Parity::Even}, chip));
  EXPECT_FALSE(linesMatch({115200 * 1.026, Parity::Even}, chip));
  EXPECT_FALSE(linesMatch({115200 * 0.974, Parity::Even}, chip));
  EXPECT_FALSE(linesMatch({115200, Parity::None}, chip));
  EXPECT_TRUE(linesMatch({115200, std::nullopt}, chip));  // a pty does not tell
}

// A newest-family chip switched to 115200 through the reload of its download clock.
struct Switched {
  explicit Switched(uint32_t hostRate) : h(rowOf(36, 3), {7, 2, 5, 'T'}) {
    EXPECT_TRUE(h.handshake());
    uint8_t trim = h.chip().options().trimValue, range = h.chip().options().trimRange;
    double clock = h.chip().oscillator().frequency(range, trim);
    auto r = static_cast<uint32_t>(clock / 4 / 115200 + 0.5);
    auto reload = static_cast<uint16_t>(65536 - r);
    auto a = h.exchange({0x01, trim, range, static_cast<uint8_t>(reload >> 8),
                         static_cast<uint8_t>(reload), 0, 0, 0x83});
    EXPECT_TRUE(a);
    if (a) {
      EXPECT_EQ(*a, (Bytes{0x01, 0x54}));
    }
    expected = clock / 4 / r;
    h.baud(hostRate);
  }
  Host h;
  double expected = 0;
};

TEST(BaudChange, NewestLoaderAnswersAtTheOldRateThenRunsAtItsReloadRate) {
  Switched s(115200);
  EXPECT_DOUBLE_EQ(s.h.chip().chipLine().baud, s.expected);
  auto a = s.h.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, (Bytes{0x05, 0x54}));
  const auto& bauds = s.h.chip().currentSession().bauds;
  ASSERT_EQ(bauds.size(), 2u);
  EXPECT_EQ(bauds[0].phase, "handshake");
  EXPECT_EQ(bauds[0].chipBaud, 2400);
  EXPECT_EQ(bauds[1].phase, "download");
}

TEST(BaudChange, HostAtAnotherRateIsGarbageBothWays) {
  Switched s(57600);
  EXPECT_FALSE(s.h.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5}, 1000));
  EXPECT_GT(s.h.chip().currentSession().garbageBytes, 0u);
  bool noted = false;
  for (const auto& e : s.h.chip().currentSession().errors)
    noted |= e.text.find("garbage") != std::string::npos;
  EXPECT_TRUE(noted);
}

TEST(BaudChange, WrongParityAfterTheChangeIsGarbage) {
  Switched s(115200);
  s.h.line(115200, Parity::None);
  EXPECT_FALSE(s.h.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5}, 1000));
}

TEST(BaudChange, AnswersFromTheChipAreGarbageAtTheWrongRate) {
  // The chip answers at the new rate; a host still at the old rate cannot read it.
  Host h(rowOf(10), {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  ASSERT_TRUE(
      h.exchange({0x50, 0x00, 0x00, 0x36, 0x01, static_cast<uint8_t>(h.chip().model().magic >> 8),
                  static_cast<uint8_t>(h.chip().model().magic)}));
  // 0x8E at 2400 with the 115200 reload (scheme 2: mode 0xC0, T = 0xFA), then the host stays.
  h.send({0x8E, 0xC0, 0xFA, 0x3F, 12, 40});
  EXPECT_FALSE(h.receive(1000));
}

TEST(BaudChange, OlderLoaderTestsTheNewRateAndFallsBack) {
  const ModelRecord& row = rowOf(10);
  Host h(row, {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  const uint8_t mh = static_cast<uint8_t>(row.magic >> 8), ml = static_cast<uint8_t>(row.magic);
  ASSERT_EQ(h.exchange({0x50, 0x00, 0x00, 0x36, 0x01, mh, ml}), (Bytes{0x8F}));
  // Scheme 2 at 11.0592 MHz: 115200 is mode 0xC0, T = 0xFA; B = 0xFF - A; C = 12; D = 40.
  h.send({0x8F, 0xC0, 0xFA, 0x3F, 12, 40, 0x83});
  h.target.clock.advance(200);
  h.baud(115200);
  ASSERT_EQ(h.receive(5000), (Bytes{0x8F}));
  h.baud(2400);
  h.send({0x8E, 0xC0, 0xFA, 0x3F, 12, 40});
  h.target.clock.advance(200);
  h.baud(115200);
  ASSERT_EQ(h.receive(5000), (Bytes{0x84}));
  EXPECT_DOUBLE_EQ(h.chip().chipLine().baud, 115200);
  std::vector<std::string> phases;
  for (const auto& b : h.chip().currentSession().bauds) phases.push_back(b.phase);
  EXPECT_EQ(phases, (std::vector<std::string>{"handshake", "baud test", "handshake", "download"}));
}

TEST(BaudChange, InconsistentCheckByteOrUnknownModeIsRefused) {
  const ModelRecord& row = rowOf(10);
  Host h(row, {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  ASSERT_TRUE(h.exchange({0x50, 0x00, 0x00, 0x36, 0x01, static_cast<uint8_t>(row.magic >> 8),
                          static_cast<uint8_t>(row.magic)}));
  h.send({0x8E, 0xC0, 0xFA, 0x40, 12, 40});  // B must be 0xFF - A
  h.send({0x8E, 0x12, 0xFA, 0xED, 12, 40});  // no such timer mode
  EXPECT_FALSE(h.receive(1000));
  EXPECT_GE(h.chip().currentSession().errors.size(), 2u);
}

TEST(BaudChange, PreparelessBaudChangeIsRefusedByTheMiddleGeneration) {
  Host h(rowOf(10), {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  h.send({0x8E, 0xC0, 0xFA, 0x3F, 12, 40});
  h.target.clock.advance(200);
  h.baud(115200);
  EXPECT_FALSE(h.receive(1000));
}

}  // namespace
}  // namespace vor::sim::test
