// Whole downloads spoken by hand, one per protocol generation: what the chip holds afterwards
// and how its session ends.
#include <gtest/gtest.h>

#include "SimHost.h"

namespace vor::sim::test {
namespace {

Bytes pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(seed + i * 7 + (i >> 8));
  return b;
}
uint8_t sum8(const Bytes& b) {
  unsigned s = 0;
  for (uint8_t v : b) s += v;
  return static_cast<uint8_t>(s);
}
Bytes magicOf(const ModelRecord& r) {
  return {static_cast<uint8_t>(r.magic >> 8), static_cast<uint8_t>(r.magic)};
}
Bytes cat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
Bytes be(uint32_t v, int n) {
  Bytes b;
  for (int i = n - 1; i >= 0; --i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  return b;
}

// Older loaders switch first and answer at the new rate a little later.
std::optional<Bytes> switchAndReceive(Host& h, const Bytes& cmd, uint32_t rate) {
  h.send(cmd);
  h.target.clock.advance(200);
  h.baud(rate);
  return h.receive(5000);
}

// Old-protocol blocks: 0x00, 4-byte address, 0x00, length, data; the answer carries the sum.
void programOld(Host& h, uint32_t address, const Bytes& data, uint8_t okCode, size_t block = 128) {
  for (size_t pos = 0; pos < data.size(); pos += block) {
    Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(pos),
                data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), pos + block)));
    Bytes cmd = cat(cat({0x00}, be(address + static_cast<uint32_t>(pos), 4)),
                    {0x00, static_cast<uint8_t>(chunk.size())});
    auto a = h.exchange(cat(cmd, chunk));
    ASSERT_TRUE(a) << "block at " << pos;
    EXPECT_EQ(*a, (Bytes{okCode, sum8(chunk)}));
  }
}

// Newer blocks: command with bit 5 on the first, 2-byte address, guard bytes from 7.2 on.
void programNew(Host& h, uint8_t command, uint32_t address, const Bytes& data, const Bytes& guard,
                size_t block = 128, bool first = true) {
  for (size_t pos = 0; pos < data.size(); pos += block) {
    Bytes chunk(data.begin() + static_cast<std::ptrdiff_t>(pos),
                data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), pos + block)));
    uint8_t c = static_cast<uint8_t>(first && pos == 0 ? command | 0x20 : command & 0xDF);
    auto a =
        h.exchange(cat(cat(cat({c}, be(address + static_cast<uint32_t>(pos), 2)), guard), chunk));
    ASSERT_TRUE(a) << "block at " << pos;
    EXPECT_EQ(*a, (Bytes{static_cast<uint8_t>(c & 0x0F), 0x54}));
  }
}

Bytes countdown(size_t n) {
  Bytes b;
  for (size_t i = 0; i < n; ++i) b.push_back(static_cast<uint8_t>(0x80 - i));
  return b;
}

TEST(Flow, OldestGeneration) {
  const ModelRecord& row = rowOf(2, 0);
  ASSERT_GT(row.eepromSize, 0u);
  Host h(row, {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  ASSERT_EQ(h.exchange({0x80}), (Bytes{0x50}));
  // Scheme 3 at 11.0592 MHz for 115200: R = 3, reload 0xFFFD, B = 0x00, C = 6, D = 40, E = 0x82.
  ASSERT_EQ(switchAndReceive(h, {0x8F, 0xFF, 0xFD, 0x00, 6, 40, 0x82}, 115200), (Bytes{0x8F}));
  h.baud(2400);
  ASSERT_EQ(switchAndReceive(h, {0x8E, 0xFF, 0xFD, 0x00, 6, 40}, 115200), (Bytes{0x8E}));
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(h.exchange(cat({0x80, 0x00, 0x00, 0x36, 0x01}, magicOf(row))), (Bytes{0x80}));
  }
  Bytes code = pattern(300, 1), data = pattern(40, 9);
  uint32_t length = row.codeSize + static_cast<uint32_t>(data.size());
  auto erased = h.exchange(
      {0x84, static_cast<uint8_t>((length + 511) / 512), 0x33, 0x33, 0x33, 0x33, 0x33, 0x33},
      25000);
  ASSERT_TRUE(erased);
  EXPECT_EQ((*erased)[0], 0x80);
  EXPECT_TRUE(std::equal(h.chip().chipId().begin(), h.chip().chipId().end(), erased->begin() + 1));
  programOld(h, 0, code, 0x80);
  programOld(h, row.codeSize, data, 0x80);
  auto opt = h.exchange({0x8D, 0xFD, 0xFF, 0xF6, 0xFF});
  ASSERT_TRUE(opt);
  EXPECT_EQ((*opt)[0], 0x80);
  EXPECT_EQ((*opt)[10], 0xFD);  // the report reads the written byte back from here
  ASSERT_EQ(h.exchange({0x50}), (Bytes{0x10}));
  h.send({0x82});
  h.drain(50);

  ASSERT_EQ(h.chip().sessions().size(), 1u);
  const SessionRecord& s = h.chip().sessions()[0];
  EXPECT_EQ(s.reached, SessionStep::Complete);
  EXPECT_TRUE(s.endedByHost);
  EXPECT_TRUE(s.errors.empty()) << s.errors.front().text;
  EXPECT_TRUE(std::equal(code.begin(), code.end(), h.chip().flash().begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), h.chip().eeprom().begin()));
  EXPECT_EQ(h.chip().options().bytes[1], 0xFD);
}

TEST(Flow, MiddleGenerationWithPrepareAndClose) {
  const ModelRecord& row = rowOf(10);
  Host h(row, {6, 6, 4, 'C'});
  ASSERT_TRUE(h.handshake());
  ASSERT_EQ(h.exchange(cat({0x50, 0x00, 0x00, 0x36, 0x01}, magicOf(row))), (Bytes{0x8F}));
  ASSERT_EQ(switchAndReceive(h, {0x8F, 0xC0, 0xFA, 0x3F, 12, 40, 0x83}, 115200), (Bytes{0x8F}));
  h.baud(2400);
  ASSERT_EQ(switchAndReceive(h, {0x8E, 0xC0, 0xFA, 0x3F, 12, 40}, 115200), (Bytes{0x84}));
  Bytes code = pattern(1000, 3);
  uint16_t pages = 2 * ((1000 + 511) / 512);
  Bytes erase =
      cat(cat(cat({0x84, 0x00}, be(pages, 2)), cat({0x00}, be(row.codeSize, 3))), Bytes(11, 0));
  auto erased = h.exchange(cat(erase, countdown(115)), 15000);
  ASSERT_TRUE(erased);
  EXPECT_EQ(erased->size(), 8u);
  EXPECT_EQ((*erased)[0], 0x00);
  programOld(h, 0, code, 0x00, row.blockSize());
  ASSERT_EQ(h.exchange(cat({0x69, 0x00, 0x00, 0x36, 0x01}, magicOf(row))), (Bytes{0x8D}));
  // 21 bytes: 0x8D, r0, r1, r2, 0xFF, four 0xFF, r14, seven 0xFF, clock.
  Bytes opt = cat(cat({0x8D, 0xF7, 0xBF, 0xFE, 0xFF}, Bytes(4, 0xFF)), cat({0xFC}, Bytes(7, 0xFF)));
  auto a = h.exchange(cat(opt, be(11059200, 4)));
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)[0], 0x50);
  // From reply byte 10 on, what the old status frame carries from byte 23 on.
  EXPECT_EQ((*a)[10], 0xF7);
  EXPECT_EQ((*a)[11], 0xBF);
  EXPECT_EQ((*a)[12], 0xFE);
  EXPECT_EQ((*a)[14], 0xFC);
  h.send({0x82});
  h.drain(50);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].reached, SessionStep::Complete);
  EXPECT_TRUE(std::equal(code.begin(), code.end(), h.chip().flash().begin()));
  EXPECT_EQ(h.chip().options().clockHz, 11059200u);
}

TEST(Flow, ClassicFamilyBeforeFirmware71) {
  const ModelRecord& row = rowOf(32);
  Host h(row, {7, 0, 0, 'M'});
  auto s = h.handshake();
  ASSERT_TRUE(s);
  ASSERT_EQ(h.exchange(cat({0x50, 0x00, 0x00, 0x36, 0x01}, magicOf(row))), (Bytes{0x8F}));
  Bytes req = cat(cat({0x65}, Bytes(s->begin() + 51, s->begin() + 58)), {0xFF, 0xFF, 0x06, 0x06});
  for (uint8_t t : Bytes{0x00, 0x80, 0x80, 0xFF}) req = cat(req, {0x58, t, 0x02, 0x00});
  req = cat(req, {0x98, 0x00, 0x02, 0x00, 0x98, 0x80, 0x02, 0x00});
  auto m = h.exchange(req);
  ASSERT_TRUE(m);
  uint8_t trim0 = (*m)[33];
  double clock = h.chip().oscillator().frequency(0x98, trim0);
  // 57600 at that clock: q = clock / 57600, P = q / 100 + 1, Q = -(q / P).
  auto q = static_cast<uint32_t>(clock / 57600);
  auto p = static_cast<uint8_t>(q / 100 + 1);
  auto qq = static_cast<uint8_t>(256 - q / p);
  Bytes baud =
      cat({0x8E, 0x98, trim0, p, qq, 0x64}, be(static_cast<uint32_t>(65536 - clock / 1200), 2));
  ASSERT_EQ(switchAndReceive(h, cat(baud, {0x81, 0x20, 0xFF, 0x00}), 57600), (Bytes{0x84}));
  EXPECT_NEAR(h.chip().chipLine().baud, 57600, 57600 * 0.025);
  Bytes code = pattern(200, 5);
  Bytes erase = cat(cat({0x84, 0xFF}, be(200, 3)), cat(be(row.codeSize, 3), Bytes(11, 0)));
  auto erased = h.exchange(cat(erase, countdown(34)), 15000);
  ASSERT_TRUE(erased);
  EXPECT_EQ((*erased)[0], 0x00);
  programOld(h, 0, code, 0x00, row.blockSize());
  ASSERT_EQ(h.exchange(cat({0x69, 0x00, 0x00, 0x36, 0x01}, magicOf(row))), (Bytes{0x8D}));
  // 0x8D, (r0|0x80)^0x10, r1^0x07, r2, trim byte 3, trim byte 2, seven 0xFF, r14, six 0xFF.
  Bytes opt =
      cat(cat({0x8D, 0xEF, 0xFB, 0xFF, 0x58, 0x42}, Bytes(7, 0xFF)), cat({0xFD}, Bytes(6, 0xFF)));
  auto a = h.exchange(opt);
  ASSERT_TRUE(a);
  EXPECT_EQ((*a)[0], 0x50);
  h.send({0x82});
  h.drain(50);
  EXPECT_EQ(h.chip().options().trimRange, 0x58);
  EXPECT_EQ(h.chip().options().trimValue, 0x42);
  EXPECT_DOUBLE_EQ(h.chip().runFrequencyHz(), h.chip().oscillator().frequency(0x58, 0x42));
  EXPECT_EQ(h.chip().sessions().at(0).reached, SessionStep::Complete);
}

// Handshake, the 0x01 baud change to 115200 and the password check of a 7.2+ loader.
void newestUpToErase(Host& h, const Bytes& guard, uint8_t eepromSectors = 0) {
  ASSERT_TRUE(h.handshake());
  uint8_t trim = h.chip().options().trimValue, range = h.chip().options().trimRange;
  if (h.chip().model().family() <= 25) {
    // Older families at 7.2: 0x01, A, T, E by the row's scheme (11.0592 MHz crystal).
    Bytes cmd = h.chip().model().baudScheme() == 2 ? Bytes{0x01, 0xC0, 0xFA, 0x82}
                                                   : Bytes{0x01, 0xFF, 0xFD, 0x82};
    ASSERT_EQ(h.exchange(cmd), (Bytes{0x01, 0x54}));
  } else {
    // The newest family runs the download from its own 22.1184 MHz boot clock, the others from
    // the trim setting the host names (here: the factory one).
    double clock =
        h.chip().model().family() == 58 ? 22118400 : h.chip().oscillator().frequency(range, trim);
    auto reload = static_cast<uint16_t>(65536 - static_cast<uint32_t>(clock / 4 / 115200 + 0.5));
    ASSERT_EQ(h.exchange({0x01, trim, range, static_cast<uint8_t>(reload >> 8),
                          static_cast<uint8_t>(reload), 0, 0, 0x83}),
              (Bytes{0x01, 0x54}));
  }
  h.baud(115200);
  ASSERT_EQ(h.exchange(cat({0x05, 0x00, 0x00}, guard)), (Bytes{0x05, 0x54}));
  auto erased = h.exchange(cat({0x03, eepromSectors, 0x00}, guard), 15000);
  ASSERT_TRUE(erased);
  EXPECT_EQ((*erased)[0], 0x03);
  EXPECT_EQ(erased->size(), 8u);
}

Bytes optionBlock64(uint32_t adjustedHz, uint8_t trim2, uint8_t trim3, uint8_t cond, uint8_t b0,
                    uint8_t b1, uint8_t b2, uint8_t pwLength = 0) {
  Bytes k(64, 0xFF);
  k[3] = 0x00, k[6] = 0x00;
  k[22] = pwLength;
  k[23] = static_cast<uint8_t>(adjustedHz >> 24), k[25] = static_cast<uint8_t>(adjustedHz >> 16);
  k[27] = static_cast<uint8_t>(adjustedHz >> 8), k[29] = static_cast<uint8_t>(adjustedHz);
  k[31] = cond;
  k[55] = 0xF3;
  k[59] = trim2;
  k[60] = static_cast<uint8_t>(trim3 | 0x3F);
  k[61] = b2, k[62] = b1, k[63] = b0;
  return k;
}

TEST(Flow, NewestGenerationEndsByItselfAndRebootsWithTheNewOptions) {
  const ModelRecord& row = rowOf(36, 3);
  ASSERT_GT(row.eepromSize, 0u);
  Host h(row, {7, 2, 5, 'T'});
  const Bytes guard = {0x5A, 0xA5};
  newestUpToErase(h, guard, 1);
  Bytes code = pattern(700, 11), data = pattern(64, 2);
  programNew(h, 0x02, 0, code, guard);
  programNew(h, 0x02, row.codeSize, data, guard, 128, false);
  // An extra record: the reset block in front of the ID.
  Bytes reset = pattern(15, 0x40);
  programNew(h, 0x02, row.codeSize - 22, reset, guard, 128, false);
  // The option block: a trim found at range 0x80, trim 0x31 for 24 MHz.
  auto a = h.exchange(cat(cat({0x04, 0x00, 0x00}, guard),
                          optionBlock64(24000000, 0x31, 0x80, 0xF6, 0xA3, 0xB7, 0xCF)));
  ASSERT_EQ(a, (Bytes{0x04, 0x54}));
  h.drain(100);  // the loader resets after its last step
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].reached, SessionStep::Complete);
  EXPECT_FALSE(h.chip().sessions()[0].endedByHost);
  EXPECT_TRUE(h.chip().sessions()[0].errors.empty());

  const auto& o = h.chip().options();
  EXPECT_EQ(o.programmedHz, 24000000u);
  EXPECT_EQ(o.trimValue, 0x31);
  EXPECT_EQ(o.trimRange, 0x80);
  EXPECT_EQ(o.bytes[0], 0xA3);
  EXPECT_EQ(o.bytes[1], 0xB7);
  EXPECT_EQ(o.bytes[2], 0xCF);
  EXPECT_EQ(o.bytes[14], 0xF6);
  EXPECT_DOUBLE_EQ(h.chip().runFrequencyHz(), h.chip().oscillator().frequency(0x80, 0x31));
  EXPECT_TRUE(std::equal(code.begin(), code.end(), h.chip().flash().begin()));
  EXPECT_TRUE(std::equal(data.begin(), data.end(), h.chip().eeprom().begin()));
  EXPECT_TRUE(std::equal(reset.begin(), reset.end(), h.chip().flash().end() - 22));
  // The ID stays in the last seven bytes.
  EXPECT_TRUE(
      std::equal(h.chip().chipId().begin(), h.chip().chipId().end(), h.chip().flash().end() - 7));

  // After the reboot the next handshake reports what was written.
  h.baud(2400);
  h.target.clock.advance(500);
  auto s = h.handshake();
  ASSERT_TRUE(s);
  EXPECT_EQ((*s)[7], 0xA3);
  EXPECT_EQ((*s)[6], 0xB7);
  EXPECT_EQ((*s)[5], 0xCF);
  EXPECT_EQ((*s)[12], 0xF6);
  EXPECT_EQ(be32(*s, 8), 24000000u);
  EXPECT_EQ((*s)[37] & 0x1F, 0x13);
}

TEST(Flow, DividedOscillatorRunsAtItsSettingOverTheDivider) {
  const ModelRecord& row = rowOf(58);
  Host h(row, {7, 2, 5, 'T'});
  const Bytes guard = {0x5A, 0xA5};
  newestUpToErase(h, guard);
  programNew(h, 0x02, 0, pattern(64, 1), guard, 64);
  Bytes k(40, 0xFF);
  k[22] = 0;
  k[24] = 0x00, k[25] = 0xA8, k[26] = 0xC0, k[27] = 0x00;  // 11.0592 MHz
  k[28] = 0x20;                                            // trim byte 2
  k[29] = 0x02;                                            // trim byte 3 & 3
  k[30] = 4;                                               // trim byte 3 >> 2: divider
  k[32] = 0xFD, k[36] = 0xBF, k[37] = 0xEF, k[38] = 0xF7, k[39] = 0x40;
  ASSERT_EQ(h.exchange(cat(cat({0x04, 0x00, 0x00}, guard), k)), (Bytes{0x04, 0x54}));
  EXPECT_EQ(h.chip().options().divider, 4);
  EXPECT_DOUBLE_EQ(h.chip().runFrequencyHz(), h.chip().oscillator().frequency(0x02, 0x20) / 4);
  EXPECT_EQ(h.chip().options().programmedHz, 11059200u);
  EXPECT_EQ(h.chip().options().bytes[3], 0x40);
}

TEST(Flow, OldFamilyWithFirmware72UsesTheNewerCommandsAndTheSecondGuard) {
  const ModelRecord& row = rowOf(2, 0);
  Host h(row, {7, 2, 1, 'T'});
  ASSERT_TRUE(h.handshake());
  ASSERT_EQ(h.exchange({0x80}), (Bytes{0x50}));  // still one checksum byte
  h.twoByte = true;                              // from here the newer protocol
  EXPECT_EQ(h.chip().protocolVariant(), 5);
  const Bytes guard = {0x96, 0x69};
  ASSERT_EQ(h.exchange({0x01, 0xFF, 0xFD, 0x82}), (Bytes{0x01, 0x54}));
  h.baud(115200);
  ASSERT_EQ(h.exchange(cat({0x05, 0x00, 0x00}, guard)), (Bytes{0x05, 0x54}));
  ASSERT_TRUE(h.exchange(cat({0x03, 0x00, 0x00}, guard)));
  Bytes code = pattern(130, 4);
  programNew(h, 0x02, 0, code, guard);
  ASSERT_EQ(h.exchange(cat(cat({0x04, 0x00, 0x00}, guard), {0xFD})), (Bytes{0x04, 0x54}));
  h.drain(100);
  EXPECT_EQ(h.chip().options().bytes[1], 0xFD);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].reached, SessionStep::Complete);
}

TEST(Flow, ExternallyClockedChipSwitchedToTheInternalOscillatorRunsAtItsCalibration) {
  ChipConfig cfg;
  cfg.clockHz = 24000000;
  Host h(rowOf(36, 3), {7, 2, 5, 'T'}, cfg);
  auto s = h.handshake();
  ASSERT_TRUE(s);
  ASSERT_EQ((*s)[7] & 1, 0);
  const uint8_t calibrated = (*s)[4];
  // An external clock ignores the trim bytes: the reload is for 24 MHz.
  auto reload = static_cast<uint16_t>(65536 - 24000000 / 4 / 115200 + 0);
  ASSERT_EQ(h.exchange({0x01, calibrated, 0x40, static_cast<uint8_t>(reload >> 8),
                        static_cast<uint8_t>(reload), 0, 0, 0x80}),
            (Bytes{0x01, 0x54}));
  h.baud(115200);
  ASSERT_EQ(h.exchange({0x05, 0x00, 0x00, 0x5A, 0xA5}), (Bytes{0x05, 0x54}));
  ASSERT_TRUE(h.exchange({0x03, 0x00, 0x00, 0x5A, 0xA5}));
  // The host takes the external-clock path: trim bytes 2 and 3 are status byte 4 and 0x40; the
  // new clock byte selects the internal oscillator.
  ASSERT_EQ(h.exchange(cat({0x04, 0x00, 0x00, 0x5A, 0xA5},
                           optionBlock64(24000000, calibrated, 0x40, 0xFF, 0xFF, 0xFF, 0xFF))),
            (Bytes{0x04, 0x54}));
  EXPECT_FALSE(h.chip().usesExternalClock());
  EXPECT_NEAR(h.chip().runFrequencyHz(), 22118400, 22118400 * 0.003);
}

TEST(Flow, CheckOnlySessionEndsOnSilenceAndTheChipListensAgain) {
  Host h(rowOf(36, 3), {7, 2, 5, 'T'});
  ASSERT_TRUE(h.handshake());
  h.drain(2000);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].reached, SessionStep::Identified);
  EXPECT_TRUE(h.handshake());
}

TEST(Flow, FixedOptionChipCompletesWithoutOptions) {
  const ModelRecord& row = rowOf(36, 4);
  Host h(row, {7, 2, 5, 'T'});
  ASSERT_TRUE(h.handshake());
  // Its clock comes from the status count; the trim bytes of the baud command are ignored.
  double clock = h.chip().downloadClockHz();
  auto reload = static_cast<uint16_t>(65536 - static_cast<uint32_t>(clock / 4 / 57600 + 0.5));
  ASSERT_EQ(h.exchange({0x01, 0, 0, static_cast<uint8_t>(reload >> 8), static_cast<uint8_t>(reload),
                        0, 0, 0x83}),
            (Bytes{0x01, 0x54}));
  h.baud(57600);
  ASSERT_TRUE(h.exchange({0x03, 0x00, 0x00, 0x5A, 0xA5}));  // no password check on these
  programNew(h, 0x02, 0, pattern(100, 1), {0x5A, 0xA5}, 128, false);
  EXPECT_FALSE(h.exchange(cat({0x04, 0x00, 0x00, 0x5A, 0xA5}, Bytes(64, 0xFF)), 500));
  h.drain(2000);
  ASSERT_EQ(h.chip().sessions().size(), 1u);
  EXPECT_EQ(h.chip().sessions()[0].reached, SessionStep::Complete);
}

}  // namespace
}  // namespace vor::sim::test
