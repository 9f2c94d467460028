// The oscillator model and the measurements the host turns back into frequencies.
#include <gtest/gtest.h>

#include <cmath>

#include "SimHost.h"
#include "sim/Oscillator.h"

namespace vor::sim::test {
namespace {

// The host's conversions: families 32/33 f = (count*B/1200 + 6) * K, the others f = count*B/2.
uint32_t hostK(uint32_t baud) {
  // The factor depends on the rate; rates without a case, such as the 1200 baud used below, get
  // 2061.
  switch (baud) {
    case 115200:
      return 2101;
    case 57600:
      return 2080;
    case 38400:
      return 2075;
    case 28800:
      return 2072;
    case 19200:
      return 2070;
    case 14400:
    case 9600:
      return 2068;
    case 4800:
      return 2066;
    case 2400:
      return 2063;
    default:
      return 2061;
  }
}
// Works in 32-bit unsigned integers before the cast, so the product must stay below 2^32: at
// 115200 baud that means a count of at most 37282. Example: count 5000 at 2400 baud gives (10000 +
// 6) * 2063 = 20642378 Hz.
double classicHz(uint16_t count, uint32_t baud) {
  return static_cast<double>((count * baud / 1200 + 6) * hostK(baud));
}
// One count is worth half the baud rate in Hz: 18432 counts at 2400 baud are 22118400 Hz.
double currentHz(uint16_t count, uint32_t baud) {
  return static_cast<double>(count * baud / 2);
}

TEST(Oscillator, FrequencyRisesWithTrimAndRangeForEverySeed) {
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    for (auto group :
         {OscillatorGroup::Classic, OscillatorGroup::Current, OscillatorGroup::Divided}) {
      RcOscillator osc(group, seed);
      // Classic and Divided count ranges upwards, Current downwards (range byte 0xC0 slowest).
      auto rangeByte = [&](unsigned slowToFast) -> uint8_t {
        if (group == OscillatorGroup::Divided) return static_cast<uint8_t>(slowToFast);
        unsigned r = group == OscillatorGroup::Current ? 3 - slowToFast : slowToFast;
        return static_cast<uint8_t>(r << 6);
      };
      for (unsigned r = 0; r < 4; ++r) {
        // Starts at 1 because each trim is compared with the one below it.
        for (unsigned t = 1; t < 256; ++t) {
          EXPECT_GT(osc.frequency(rangeByte(r), static_cast<uint8_t>(t)),
                    osc.frequency(rangeByte(r), static_cast<uint8_t>(t - 1)));
        }
        // Neighbouring ranges are compared at equal trim only, so they may overlap: the top of a
        // slower range may lie above the bottom of the next.
        if (r > 0) {
          for (unsigned t : {0u, 128u, 255u}) {
            EXPECT_GT(osc.frequency(rangeByte(r), static_cast<uint8_t>(t)),
                      osc.frequency(rangeByte(r - 1), static_cast<uint8_t>(t)));
          }
        }
      }
    }
  }
}

TEST(Oscillator, ChipsDifferBySeedButRepeatForTheSameSeed) {
  RcOscillator a(OscillatorGroup::Current, 1), b(OscillatorGroup::Current, 2),
      c(OscillatorGroup::Current, 1);
  EXPECT_NE(a.frequency(0x80, 0x80), b.frequency(0x80, 0x80));
  EXPECT_EQ(a.frequency(0x80, 0x80), c.frequency(0x80, 0x80));
}

TEST(Oscillator, CountsConvertBackWithinOneStep) {
  RcOscillator classic(OscillatorGroup::Classic, 7), current(OscillatorGroup::Current, 7);
  for (uint32_t baud : {1200u, 2400u, 4800u, 9600u, 19200u, 115200u}) {
    // Steps of 17 hit both ends, 0 and 255.
    for (unsigned t = 0; t < 256; t += 17) {
      double hz = classic.frequency(0x40, static_cast<uint8_t>(t));
      uint16_t n = measurementCount(OscillatorGroup::Classic, hz, baud);
      // The tolerance is one count: baud / 1200 steps of K, or 4126 Hz at 2400 baud. The listed
      // rates are multiples of 1200, so the integer division in classicHz loses nothing.
      EXPECT_NEAR(classicHz(n, baud), hz, hostK(baud) * (baud / 1200.0)) << baud;
      hz = current.frequency(0x80, static_cast<uint8_t>(t));
      n = measurementCount(OscillatorGroup::Current, hz, baud);
      EXPECT_NEAR(currentHz(n, baud), hz, baud / 2.0) << baud;
    }
  }
  // Beyond 16 bits the count saturates, as a hardware counter would.
  EXPECT_EQ(measurementCount(OscillatorGroup::Current, 60e6, 1200), 0xFFFF);
}

// The measurement requests of each group, through the boot loader.
TEST(Measurement, ClassicRequestEchoesTheSettingsWithCounts) {
  Host h(rowOf(32), {7, 1, 4, 'Q'});
  auto s = h.handshake();
  ASSERT_TRUE(s);
  Bytes req = {0x65};
  // Seven bytes of this chip's own status frame go into request bytes 1 to 7, which ties the
  // request to the chip that sent them.
  req.insert(req.end(), s->begin() + 51, s->begin() + 58);
  req.insert(req.end(), {0xFF, 0xFF, 0x06, 0x06});
  const uint8_t settings[6][2] = {{0x58, 0x00}, {0x58, 0x80}, {0x98, 0x80},
                                  {0x98, 0xFF}, {0x98, 0x00}, {0x98, 0x80}};
  for (auto& st : settings) req.insert(req.end(), {st[0], st[1], 0x02, 0x00});
  auto a = h.exchange(req);
  ASSERT_TRUE(a);
  ASSERT_EQ(a->size(), 36u);
  EXPECT_EQ((*a)[0], 0x65);
  for (size_t k = 0; k < 6; ++k) {
    // The settings start at byte 12 in request and answer alike (1 + 7 + 4 bytes before them),
    // four bytes each, with the count in the last two.
    EXPECT_EQ((*a)[12 + 4 * k], settings[k][0]);
    EXPECT_EQ((*a)[13 + 4 * k], settings[k][1]);
    double truth = h.chip().oscillator().frequency(settings[k][0], settings[k][1]);
    EXPECT_NEAR(classicHz(static_cast<uint16_t>(be16(*a, 14 + 4 * k)), 2400), truth, 2 * 2063);
  }
  // A request that does not carry the chip's own status bytes is refused.
  req[3] ^= 0xFF;
  EXPECT_FALSE(h.exchange(req, 500));
}

TEST(Measurement, CurrentAndDividedRequestsAnswerOneCountPerSetting) {
  for (unsigned family : {36u, 58u}) {
    Host h(rowOf(family, 3), {7, 2, 5, 'T'});
    ASSERT_TRUE(h.handshake());
    Bytes req = {0x00, 0x0B};
    for (int i = 0; i < 12; ++i) {
      uint8_t trim = static_cast<uint8_t>(i % 3 == 0 ? 0x00 : (i % 3 == 1 ? 0x80 : 0xFF));
      // Three trims for each of four ranges, slowest range first: 0xC0 down to 0x00 for family 36,
      // 0 up to 3 for family 58.
      uint8_t range = static_cast<uint8_t>(family == 58 ? i / 3 : (3 - i / 3) * 64);
      req.insert(req.end(), {trim, range});
    }
    auto a = h.exchange(req, 5000);
    ASSERT_TRUE(a) << family;
    ASSERT_EQ(a->size(), 2u + 24);
    EXPECT_EQ((*a)[0], 0x00);
    for (size_t i = 0; i < 12; ++i) {
      // The request holds trim before range, while frequency() takes the range first, hence the
      // swapped offsets.
      double truth = h.chip().oscillator().frequency(req[3 + 2 * i], req[2 + 2 * i]);
      double hz = currentHz(static_cast<uint16_t>(be16(*a, 2 + 2 * i)), 2400);
      // At 2400 baud a 16-bit count ends at 78.642 MHz; faster settings saturate and cannot be
      // converted back, so they are left out.
      if (truth < 65535 * 1200.0) {
        EXPECT_NEAR(hz, truth, 1200.0) << family << " setting " << i;
      }
    }
  }
}

TEST(Measurement, FixedOptionChipsHaveNothingToMeasure) {
  Host h(rowOf(36, 4), {7, 2, 5, 'T'});
  ASSERT_TRUE(h.handshake());
  EXPECT_FALSE(h.exchange({0x00, 0x02, 0x00, 0x00, 0xFF, 0x03}, 500));
}

}  // namespace
}  // namespace vor::sim::test
