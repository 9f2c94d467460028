// The handshake and the status frame of every family group, decoded by hand from the option
// layouts' position tables and the current-clock formulas.
#include <gtest/gtest.h>

#include <cmath>

#include "SimHost.h"

namespace vor::sim::test {
namespace {

// Performs handshakes with simulated chips and checks the status payload at the positions where a
// host would read it. The parameterised test loads known option bytes, then uses its table row to
// find them again and to turn the reported count back into hertz; ClockCount selects that
// conversion. The single tests cover the oscillator fields, version digits, frame lengths, parity
// and the rate's effect on the count. Time is the simulated port's own, read through now, so
// time-outs can be checked to the millisecond.
enum class ClockCount { None, Old, New12, New1, Fixed };

// One table row. The last letter of firmware is expected unchanged at status byte 18, and the
// whole text must be one FirmwareVersion::parse accepts, since the test dereferences the result
// unchecked.
struct StatusCase {
  const char* name;
  unsigned family;
  int variant;
  const char* firmware;
  std::vector<std::pair<size_t, int>> optionAt;  // status position -> option byte number
  ClockCount clock;
};

class StatusFrames : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusFrames, CarryOptionsVersionMagicAndClockWhereTheHostReadsThem) {
  const StatusCase& c = GetParam();
  const ModelRecord& row = rowOf(c.family, c.variant);
  Host host(row, *FirmwareVersion::parse(c.firmware));
  StoredOptions preset = host.chip().options();
  // Neighbouring option bytes get different values, so a byte reported at the wrong position is
  // noticed: byte 1 holds 0x43 and byte 14 holds 0x5D.
  for (size_t i = 0; i < preset.bytes.size(); ++i)
    preset.bytes[i] = static_cast<uint8_t>(0x41 + 2 * i);
  host.chip().presetOptions(preset);

  auto s = host.handshake();
  ASSERT_TRUE(s) << c.name;
  // The magic takes bytes 20 and 21, but a payload of 21 bytes ends at index 20, so the magic is
  // read only for rows that have one.
  const bool noMagic = row.magic == kNoSignatureMagic;
  ASSERT_EQ(s->size(), noMagic ? 21u : 64u);
  EXPECT_EQ((*s)[17], FirmwareVersion::parse(c.firmware)->versionByte());
  EXPECT_EQ((*s)[18], c.firmware[std::string(c.firmware).size() - 1]);
  if (!noMagic) {
    EXPECT_EQ(be16(*s, 20), row.magic);
  }
  for (auto [pos, byte] : c.optionAt) {
    EXPECT_EQ((*s)[pos], preset.bytes[static_cast<size_t>(byte)])
        << c.name << ": option byte " << byte << " at status byte " << pos;
  }

  // The host's conversions of the current clock, at the handshake rate of 2400 baud.
  const double baud = 2400, chipHz = host.chip().downloadClockHz();
  // step is what one count is worth in hertz. The chip reports whole counts, so the converted
  // clock may be off by that much.
  double hz = 0, step = 0;
  switch (c.clock) {
    case ClockCount::Old:
      // For example, at 11059200 Hz the count is 2688, and 2688 * 2400 * 12 / 7 gives the clock
      // back.
      hz = be16(*s, 3) * baud * 12 / 7, step = baud * 12 / 7;
      break;
    case ClockCount::New12:
      // A count of 384 stands for 384 * 2400 * 12 = 11059200 Hz.
      hz = be16(*s, 13) * baud * 12, step = baud * 12;
      break;
    case ClockCount::New1:
      hz = be16(*s, 13) * baud, step = baud;
      break;
    case ClockCount::Fixed:
      // Here the field is a reload value counting up to 65536: 63232 leaves 2304, and 2304 * 4 *
      // 2400 = 22118400 Hz.
      hz = (65536 - be16(*s, 13)) * 4 * baud, step = 4 * baud;
      break;
    case ClockCount::None:
      break;
  }
  if (c.clock != ClockCount::None) {
    EXPECT_NEAR(hz, chipHz, step) << c.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryLayout, StatusFrames,
    ::testing::Values(
        StatusCase{"A old firmware", 2, 0, "6.6.4C", {{19, 1}}, ClockCount::Old},
        StatusCase{"A new firmware", 2, 0, "7.2.5T", {{1, 1}}, ClockCount::New12},
        StatusCase{"A family 16 new", 16, 1, "7.2.3T", {{1, 1}}, ClockCount::New12},
        StatusCase{"B (no magic)", 5, 0, "6.6.4C", {{19, 1}}, ClockCount::Old},
        StatusCase{"B with new firmware", 5, 0, "7.2.5T", {{19, 1}}, ClockCount::Old},
        StatusCase{"C old", 6, 0, "6.6.3E", {{23, 0}, {24, 1}, {25, 14}, {29, 4}}, ClockCount::Old},
        StatusCase{"C new", 8, 1, "7.2.5T", {{5, 14}, {6, 1}, {7, 0}, {8, 4}}, ClockCount::New1},
        StatusCase{"D old", 9, 1, "6.6.4C", {{23, 0}, {24, 1}, {25, 14}, {29, 4}}, ClockCount::Old},
        StatusCase{
            "E old", 10, 1, "6.6.4C", {{23, 0}, {24, 1}, {25, 2}, {27, 14}}, ClockCount::Old},
        StatusCase{"E new", 12, 1, "7.2.5T", {{5, 14}, {6, 2}, {7, 1}, {8, 0}}, ClockCount::New1},
        StatusCase{"F", 32, 2, "7.1.4Q", {{23, 0}, {24, 1}, {25, 2}, {35, 14}}, ClockCount::None},
        StatusCase{"F fixed old", 33, 4, "7.1.4Q", {{41, 0}, {40, 1}, {39, 2}}, ClockCount::Fixed},
        StatusCase{"F fixed new", 33, 4, "7.2.5T", {{49, 0}, {48, 1}, {47, 2}}, ClockCount::Fixed},
        StatusCase{"G", 58, 3, "7.2.5T", {{13, 0}, {14, 1}, {15, 2}, {9, 14}}, ClockCount::None},
        StatusCase{"H", 36, 3, "7.2.5T", {{7, 0}, {6, 1}, {5, 2}, {12, 14}}, ClockCount::None},
        StatusCase{"H fixed new", 36, 4, "7.2.5T", {{49, 0}, {48, 1}, {47, 2}}, ClockCount::Fixed},
        StatusCase{"H fixed old", 43, 4, "7.1.4Q", {{41, 0}, {40, 1}, {39, 2}}, ClockCount::Fixed}),
    [](const ::testing::TestParamInfo<StatusCase>& param) {
      std::string n = param.param.name;
      // GoogleTest allows only letters, digits and underscores in these names, so "B (no magic)"
      // becomes "B__no_magic_". Names must still differ after this. The cast keeps a negative char
      // out of isalnum, where it would be undefined.
      for (char& ch : n) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
      return n;
    });

TEST(StatusFrame, NewestLayoutsReportAnUntrimmedOscillatorAndTheirTrimAndId) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'});
  auto s = h.handshake();
  ASSERT_TRUE(s);
  EXPECT_EQ(be32(*s, 8), 0xFFFFFFFFu);  // never trimmed by a host
  EXPECT_EQ(be16(*s, 13), 0xFFFFu);     // internal oscillator: no external count
  EXPECT_EQ((*s)[7] & 1, 1);            // internal: the host trims
  // Byte 4: the calibrated trim value of range 0x40, for the boot loader's 22.1184 MHz.
  EXPECT_NEAR(h.chip().oscillator().frequency(0x40, (*s)[4]), 22118400, 22118400 * 0.003);

  Host g(rowOf(58), {7, 2, 5, 'T'});
  s = g.handshake();
  ASSERT_TRUE(s);
  // Family 58 has its untrimmed field at byte 1, not at byte 8.
  EXPECT_EQ(be32(*s, 1), 0xFFFFFFFFu);

  Host f(rowOf(32), {7, 1, 4, 'Q'});
  s = f.handshake();
  ASSERT_TRUE(s);
  // Layout F keeps its clock byte (option byte 0) at 23; byte 7 is no option byte there.
  EXPECT_EQ((*s)[23] & 1, 1);
  EXPECT_EQ((*s)[7], 0x00);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ((*s)[51 + i], f.chip().chipId()[i]);
}

TEST(StatusFrame, ExternallyClockedChipReportsItsClockCount) {
  ChipConfig cfg;
  cfg.clockHz = 24000000;
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, cfg);
  auto s = h.handshake();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[7] & 1, 0);
  // 24000000 / 2400 makes a count of 10000; the tolerance is one count.
  EXPECT_NEAR(be16(*s, 13) * 2400.0, 24000000.0, 2400.0);
}

TEST(StatusFrame, ThirdNumberAndSubCodeSitWhereTheFirmwareKeepsThem) {
  struct Case {
    const char* fw;
    int third;  // status position, -1 none
  } cases[] = {{"7.2.5T", 22}, {"7.1.4Q", 22}, {"6.6.4C", 52}, {"6.6.3E", 35},
               {"6.6.2G", 43}, {"7.1.3I", 52}, {"7.1.6Q", 22}};
  for (const auto& c : cases) {
    Host h(rowOf(35, 3), *FirmwareVersion::parse(c.fw));
    auto s = h.handshake();
    ASSERT_TRUE(s) << c.fw;
    EXPECT_EQ((*s)[static_cast<size_t>(c.third)], FirmwareVersion::parse(c.fw)->third) << c.fw;
    // In this table the versions ending in Q or T carry the sub-code; for the earlier letters byte
    // 19 is not checked.
    if (std::string(c.fw).back() >= 'Q') {
      EXPECT_EQ((*s)[19], 3) << c.fw;  // family 35: sub-code 3
    }
  }
}

TEST(Handshake, OldestLoadersWantTheConfirmationAndUseOneByteChecksums) {
  Host h(rowOf(2, 0), {6, 6, 4, 'C'});
  auto s = h.handshake();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[0], 0x80);
  // The newer loaders' test expects 64 + 3, because their checksum has two bytes.
  EXPECT_EQ(h.lastReceivedLength, 64u + 2);  // payload, one checksum byte, end byte
  auto a = h.exchange({0x80});
  ASSERT_TRUE(a);
  EXPECT_EQ(*a, Bytes{0x50});
  EXPECT_EQ(h.chip().currentSession().reached, SessionStep::Identified);
}

TEST(Handshake, NoSignatureRowSendsTwentyOneBytes) {
  Host h(rowOf(5), {6, 6, 4, 'C'});
  auto s = h.handshake();
  ASSERT_TRUE(s);
  // 21 payload bytes, one checksum byte and the end byte.
  EXPECT_EQ(h.lastReceivedLength, 23u);
}

TEST(Handshake, NewerLoadersAnswerWithTwoByteChecksums) {
  for (unsigned family : {10u, 32u, 36u, 58u}) {
    Host h(rowOf(family), FirmwareVersion::defaultFor(family));
    auto s = h.handshake();
    ASSERT_TRUE(s) << family;
    EXPECT_EQ(h.lastReceivedLength, 64u + 3) << family;
    EXPECT_TRUE((*s)[0] == 0x00 || (*s)[0] == 0x50) << family;
  }
}

TEST(Handshake, WrongParityIsGarbageToTheBootLoader) {
  Host h(rowOf(10), {6, 6, 4, 'C'});
  h.line(2400, Parity::None);  // this loader listens with even parity
  EXPECT_FALSE(h.handshake(1000));
  EXPECT_FALSE(h.chip().allErrors().empty());
  // The same chip answers once the parity is right, so the garbage before has not stopped it from
  // listening.
  h.line(2400, Parity::Even);
  EXPECT_TRUE(h.handshake(1000));

  Host old(rowOf(2, 0), {6, 6, 4, 'C'});
  old.line(2400, Parity::Even);  // and the oldest ones without parity
  EXPECT_FALSE(old.handshake(1000));
}

TEST(Handshake, ClockCountFollowsTheHandshakeRate) {
  Host h(rowOf(12), {7, 2, 5, 'T'});
  h.baud(9600);
  auto s = h.handshake();
  ASSERT_TRUE(s);
  // Four times the usual rate gives a quarter of the count: 11059200 / 9600 = 1152, against 4608
  // at 2400 baud.
  EXPECT_NEAR(be16(*s, 13) * 9600.0, 11059200.0, 9600.0);
}

TEST(SimulatedPortTest, EmptyReadsLetTheirTimeOutPass) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'});
  uint32_t t0 = h.now();
  uint8_t buf[4];
  EXPECT_EQ(h.port->read(buf, 4), 0u);
  // Nothing was sent, so the read moves the simulated clock on by its full time-out of 40 ms.
  EXPECT_EQ(h.now() - t0, 40u);
  // An answer that is due within the time-out comes without waiting for all of it.
  h.sendRaw({0x7F});
  t0 = h.now();
  // The sync byte has set off a status frame, and the read returns as soon as it has the four
  // bytes asked for.
  EXPECT_EQ(h.port->read(buf, 4), 4u);
  EXPECT_LT(h.now() - t0, 40u);
}

}  // namespace
}  // namespace vor::sim::test
