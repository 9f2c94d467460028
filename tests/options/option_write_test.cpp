// The option-write payloads per layout and firmware, and the two option blocks.
#include <gtest/gtest.h>

#include "options/OptionItems.h"
#include "options/OptionWrite.h"
#include "options_fixture.h"

namespace vor {
namespace {

using test::model;
using Bytes = std::vector<uint8_t>;

// Version 0x66 still gets the old payloads that start with 0x8D. kNew gets the head 04 00 00 plus
// two guard bytes; version 0x71 in Block64 sits between them, with that head but no guard bytes.
constexpr FirmwareVersion kOld{0x66, 'C', 0};
constexpr FirmwareVersion kNew{0x72, 'T', 5};
constexpr uint32_t kClock = 11059200;  // 0x00A8C000

// The password length and the emulator flag keep their defaults here, so a test that needs them
// sets them on its own copy.
OptionWriteParams params() {
  OptionWriteParams p;
  p.h1 = 0x5A;
  p.h2 = 0xA5;
  p.clockHz = kClock;
  p.adjustedHz = 24000000;  // 0x016E3600
  p.trim = {0x11, 0x22, 0x33, 0x84};
  return p;
}

// Bytes that are not listed keep the value a default-constructed HardwareOptions gives them.
HardwareOptions record(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  HardwareOptions o;
  for (auto [at, v] : bytes) o[at] = v;
  return o;
}

// The record is an in-out argument: building the payload may change the session copy, which
// callers compare afterwards. If no payload comes back, the check fails and an empty vector is
// returned, so the caller's own comparison fails as well instead of reading an empty optional.
Bytes write(const OptionModel& m, const FirmwareVersion& fw, HardwareOptions& o,
            const OptionWriteParams& p = params()) {
  const auto payload = buildOptionWrite(m, fw, o, p);
  EXPECT_TRUE(payload.has_value());
  return payload.value_or(Bytes{});
}

TEST(OptionWrite, SmallPayloadsAndTheSessionCopy) {
  struct Case {
    const char* what;
    OptionModel m;
    FirmwareVersion fw;
    HardwareOptions in;
    Bytes payload;
    HardwareOptions copyAfter;
  };
  // For layout B, 0xFF becomes 0x48: bit 3 is kept from the record and bit 6 is set. 0x37 has bit
  // 3 clear and so gives 0x40. Layout F sends 0xFB as 0xFC, with the low three bits inverted, yet
  // its copy stays 0xFB: the chip form exists on the wire and not in the session copy.
  const Case cases[] = {
      {"A old: bit 1 cleared",
       model(2),
       kOld,
       record({{1, 0xFF}}),
       {0x8D, 0xFD, 0xFF, 0xF6, 0xFF},
       record({{1, 0xFD}})},
      {"A new: guard bytes",
       model(16),
       kNew,
       record({{1, 0xFF}}),
       {0x04, 0x00, 0x00, 0x5A, 0xA5, 0xFD},
       record({{1, 0xFD}})},
      {"B: only 6T, bit 6 forced",
       model(5),
       kNew,
       record({{1, 0xFF}}),
       {0x8D, 0x48},
       record({{1, 0x48}})},
      {"B: 12T", model(5), kOld, record({{1, 0x37}}), {0x8D, 0x40}, record({{1, 0x40}})},
      {"C new",
       model(7),
       kNew,
       record({{0, 0x11}, {1, 0x22}, {4, 0x44}, {14, 0xFF}}),
       {0x04, 0x00, 0x00, 0x5A, 0xA5, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0x22, 0x11, 0x44},
       record({{0, 0x11}, {1, 0x22}, {4, 0x44}, {14, 0xFF}})},
      {"E new",
       model(12),
       kNew,
       record({{0, 0x11}, {1, 0x22}, {2, 0x33}, {14, 0xFE}}),
       {0x04, 0x00, 0x00, 0x5A, 0xA5, 0x00, 0xA8, 0xC0, 0x00, 0xFE, 0x33, 0x22, 0x11},
       record({{0, 0x11}, {1, 0x22}, {2, 0x33}, {14, 0xFE}})},
      {"E old",
       model(11),
       kOld,
       record({{0, 0x11}, {1, 0x22}, {2, 0x33}, {14, 0xFE}}),
       {0x8D, 0x11, 0x22, 0x33, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xA8, 0xC0, 0x00},
       record({{0, 0x11}, {1, 0x22}, {2, 0x33}, {14, 0xFE}})},
      {"F up to version 0x70: chip form and trim bytes",
       model(32),
       FirmwareVersion{0x70, 'M', 0},
       record({{0, 0x7F}, {1, 0xFB}, {2, 0xF7}, {14, 0xFE}}),
       {0x8D, 0xEF, 0xFC, 0xF7, 0x84, 0x33, 0xFF, 0xFF, 0xFF, 0xFF,
        0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       record({{0, 0x7F}, {1, 0xFB}, {2, 0xF7}, {14, 0xFE}})},
  };
  for (const Case& c : cases) {
    // The table is const and the call writes to its record, so each case works on a copy.
    HardwareOptions copy = c.in;
    EXPECT_EQ(write(c.m, c.fw, copy), c.payload) << c.what;
    EXPECT_EQ(copy.bytes, c.copyAfter.bytes) << c.what;
  }
}

// Old firmware of layouts C and D: 33 bytes, the bytes twice, the clock twice; only family 6
// repeats byte 4 at position 5.
TEST(OptionWrite, LayoutCDOldFirmware) {
  for (int family : {6, 7, 9, 21}) {
    HardwareOptions o = record({{0, 0x11}, {1, 0x22}, {4, 0x44}, {14, 0xFF}});
    const Bytes payload = write(model(family), kOld, o);
    const uint8_t at5 = family == 6 ? 0x44 : 0xFF;
    // Bytes 0 and 1 sit at positions 1 and 12, the clock at 6 and 26 with its high byte first, and
    // byte 4 at 10. The 0xF7 at positions 3 and 18 is byte 14 after its bit 3 was cleared: 0xFF &
    // ~0x08.
    const Bytes expected = {0x8D, 0x11, 0x22, 0xF7, 0xFF, at5,  0x00, 0xA8, 0xC0, 0x00, 0x44,
                            0xFF, 0x11, 0x22, 0xFF, 0xFF, 0xFF, 0xFF, 0xF7, 0xFF, 0xFF, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xA8, 0xC0, 0x00, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(payload, expected) << "family " << family;
    EXPECT_EQ(o[14], 0xF7) << "bit 3 of byte 14 is cleared in the copy";
  }
}

TEST(OptionWrite, Block64) {
  // RS485 on with receive level Low, transmit level High, receive pin P3.4; a next password.
  HardwareOptions o = record({{0, 0x9F}, {1, 0xBB}, {2, 0xF7}, {8, 0xE7}, {14, 0xFF}});
  // 0xFA has bits 0 and 2 clear: RS485 on and transmit level High. Block40 uses 0xFE, where bit 2
  // stays set for Low. The difference shows at position 6 of the block, 0x10 here against 0x00
  // there.
  o[16] = 0xFA;
  o[17] = 0xB4;
  o[18] = 0xB2;
  OptionWriteParams p = params();
  // 0x105 does not fit in one byte; position 22 carries its low byte, 0x05.
  p.nextPasswordLength = 0x105;
  const Bytes payload = write(model(43), kNew, o, p);
  // A five-byte head and 64 block bytes. A wrong size has to stop the test here, because the
  // iterators below would run past a shorter payload.
  ASSERT_EQ(payload.size(), 69u);
  EXPECT_EQ(Bytes(payload.begin(), payload.begin() + 5), (Bytes{0x04, 0x00, 0x00, 0x5A, 0xA5}));
  Bytes expected(64, 0xFF);
  expected[3] = 0x00;
  expected[4] = 0xB4;
  expected[6] = 0x10;
  expected[7] = 0xB2;
  expected[22] = 0x05;
  expected[23] = 0x01;
  // Positions 23, 25, 27 and 29 read 01 6E 36 00, which is 24000000 with the high byte first;
  // Block40 has the same four bytes side by side.
  expected[25] = 0x6E;
  expected[27] = 0x36;
  expected[29] = 0x00;
  // Byte 14 goes in as 0xFF. Bit 1, the erase bit, is inverted to 0 and bits 2 and 3 are cleared,
  // which leaves 0xF1.
  expected[31] = 0xF1;  // erase bit inverted, RS485 and password bits cleared
  expected[55] = 0xE7;
  expected[59] = 0x33;
  expected[60] = 0xBF;
  // Bytes 2, 1 and 0 fill the end of the block in reverse order, unconverted for this layout.
  expected[61] = 0xF7;
  expected[62] = 0xBB;
  expected[63] = 0x9F;
  EXPECT_EQ(Bytes(payload.begin() + 5, payload.end()), expected);

  // Layout F: chip form of bytes 0 and 1, the erase bit as it is; old firmware: short head.
  HardwareOptions f = record({{0, 0x7F}, {1, 0xFB}, {2, 0xF7}, {14, 0xFD}});
  // Starting again from params() drops the password length set above, so position 22 is expected
  // to be 0.
  p = params();
  p.emulatorChip = true;
  const Bytes fPayload = write(model(33), FirmwareVersion{0x71, 'M', 0}, f, p);
  ASSERT_EQ(fPayload.size(), 67u);
  EXPECT_EQ(Bytes(fPayload.begin(), fPayload.begin() + 3), (Bytes{0x04, 0x00, 0x00}));
  const auto* block = fPayload.data() + 3;
  EXPECT_EQ(block[3], 0x00);
  EXPECT_EQ(block[6], 0x00);
  EXPECT_EQ(block[22], 0x00);
  EXPECT_EQ(block[31], 0xFD);
  EXPECT_EQ(block[60], 0xBE) << "emulator chips clear bit 0";
  EXPECT_EQ(block[62], 0xFC);
  EXPECT_EQ(block[63], 0xEF);
}

TEST(OptionWrite, Block40) {
  const OptionModel g = model(58, 0, 0x7E00);
  HardwareOptions o = record({{0, 0x8B}, {1, 0xBE}, {2, 0xF7}, {3, 20}, {14, 0xFE}});
  o[16] = 0xFE;  // RS485 on, both levels Low
  o[17] = 0x90;
  o[18] = 0x91;
  OptionWriteParams p = params();
  p.nextPasswordLength = 8;
  const Bytes payload = write(g, kNew, o, p);
  ASSERT_EQ(payload.size(), 45u);
  Bytes expected(40, 0xFF);
  expected[3] = 0x00;
  expected[4] = 0x90;
  expected[6] = 0x00;
  expected[7] = 0x91;
  expected[22] = 8;
  expected[24] = 0x01;
  expected[25] = 0x6E;
  expected[26] = 0x36;
  expected[27] = 0x00;
  expected[28] = 0x33;
  // The last trim byte is split over two positions: 0x84 gives 0 from its low two bits and 0x21
  // from the other six.
  expected[29] = 0x00;  // 0x84 & 3
  expected[30] = 0x21;  // 0x84 >> 2
  expected[32] = 0xF0;  // 0xFE | 0xFC, erase bit inverted, RS485 and password bits cleared
  expected[36] = 0x8B;
  expected[37] = 0xBE;
  expected[38] = 0xF7;
  expected[39] = 40;  // byte 3 * 2: the code area in 256-byte pages
  EXPECT_EQ(Bytes(payload.begin() + 5, payload.end()), expected);

  // 0xFF in byte 3 means that no size was chosen, so the model's code size is used: 0x7E00 / 256 =
  // 0x7E pages.
  o[3] = 0xFF;
  EXPECT_EQ(optionBlock40(g, o, p)[39], 0x7E) << "no size chosen: the model's code size";
}

TEST(OptionWrite, WritesThatDoNotTakePlace) {
  struct Case {
    const char* what;
    OptionModel m;
    FirmwareVersion fw;
    bool writes;
  };
  // Variant 4 blocks the write even on new firmware. Other fixed-option models of layouts C, E and
  // F depend on the version: layout C is refused at 0x65 'C' and written at 0x66 'C'. Without the
  // fixed flag even 0x50 writes.
  const Case cases[] = {
      {"variant 4, layout H", model(36, test::kFixed | test::kVariant4), kNew, false},
      {"variant 4, layout F", model(33, test::kFixed | test::kVariant4), kNew, false},
      {"fixed C, 6.5C", model(7, test::kFixed), FirmwareVersion{0x65, 'C', 0}, false},
      {"fixed C, 6.6C", model(7, test::kFixed), FirmwareVersion{0x66, 'C', 0}, true},
      {"fixed E, 7.0M", model(11, test::kFixed), FirmwareVersion{0x70, 'M', 0}, false},
      {"fixed E, 7.1J", model(11, test::kFixed), FirmwareVersion{0x71, 'J', 0}, true},
      {"fixed A, 7.2", model(0, test::kFixed), kNew, true},
      {"fixed F, 7.0", model(32, test::kFixed), FirmwareVersion{0x70, 'M', 0}, false},
      {"fixed H, variant 3", model(36, test::kFixed), FirmwareVersion{0x70, 'M', 0}, true},
      {"not fixed, old", model(7), FirmwareVersion{0x50, 'A', 0}, true},
  };
  for (const Case& c : cases) {
    HardwareOptions o = record({{1, 0xFF}, {14, 0xFF}});
    const HardwareOptions before = o;
    // Called directly because the write() helper would report a missing payload as a failure, and
    // here it is an expected result.
    const auto payload = buildOptionWrite(c.m, c.fw, o, params());
    EXPECT_EQ(payload.has_value(), c.writes) << c.what;
    if (!c.writes) {
      EXPECT_EQ(o.bytes, before.bytes) << c.what << ": the copy stays";
    }
  }
}

// From the panel's defaults to the bytes on the wire, for the edge cases that matter.
TEST(OptionWrite, DefaultsOnTheWire) {
  HardwareOptions f = defaultOptions(model(33));
  const Bytes fPayload = write(model(33), FirmwareVersion{0x70, 'M', 0}, f);
  EXPECT_EQ(fPayload[1] & 0x80, 0x80) << "bit 7 of the clock byte is always sent as 1";
  // The record keeps the level inverted, 7 - 4 = 3, and the chip form inverts it again, so the
  // wire carries 4.
  EXPECT_EQ(fPayload[2] & 0x07, 4) << "level index 4 is sent as 4";

  HardwareOptions h = defaultOptions(model(41));
  const Bytes hPayload = write(model(41), kNew, h);
  // Five head bytes, then position 62 of the block, which holds byte 1. Its low four bits are the
  // inverted level: 15 - 4 = 0x0B.
  EXPECT_EQ(hPayload[5 + 62] & 0x0F, 0x0B);
}

}  // namespace
}  // namespace vor
