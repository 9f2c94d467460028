// Serial-number counters: 128-bit numbers and their texts, the bytes of each format, the page's
// corrections, the overlap refusal and the reservation that never hands a number out twice.
#include <gtest/gtest.h>

#include "extensions/SerialNumbers.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;
// The low 64 bits come first in the braces, the high 64 bits second; this is 2^128 - 1.
constexpr Uint128 kMax{~uint64_t{0}, ~uint64_t{0}};

// A carry or borrow crosses from one half to the other, and past either end the number wraps: the
// maximum plus 1 is 0, and 0 minus 1 is the maximum.
TEST(Uint128, ArithmeticCarriesAndWraps) {
  EXPECT_EQ(add({~uint64_t{0}, 0}, {1, 0}), (Uint128{0, 1}));
  EXPECT_EQ(add(kMax, {1, 0}), Uint128{});
  EXPECT_EQ(subtract({0, 1}, {1, 0}), (Uint128{~uint64_t{0}, 0}));
  EXPECT_EQ(subtract({}, {1, 0}), kMax);
  Uint128 v{0, 1};  // 2^64
  // Divides in place and returns the remainder: 18446744073709551616 leaves 1844674407370955161 in
  // v and gives 6.
  EXPECT_EQ(divideSmall(v, 10), 6u);
  EXPECT_EQ(v, (Uint128{1844674407370955161ull, 0}));
  // (2^64 - 1) * 16 + 15 is 2^68 - 1: the low half stays all ones and 15 is carried into the high
  // half.
  EXPECT_EQ(multiplyAdd({~uint64_t{0}, 0}, 16, 15), (Uint128{~uint64_t{0}, 15}));
}

TEST(Uint128, Texts) {
  struct Case {
    Uint128 value;
    unsigned radix, minDigits;
    const char* text;
  } cases[] = {
      {{0, 0}, 10, 1, "0"},
      {{1234, 0}, 10, 1, "1234"},
      {{7, 0}, 10, 3, "007"},
      {{0xABCDEF, 0}, 16, 8, "00abcdef"},
      {kMax, 10, 1, "340282366920938463463374607431768211455"},
      {kMax, 16, 1, "ffffffffffffffffffffffffffffffff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(toText(c.value, c.radix, c.minDigits), c.text);
    // Only decimal texts are read back. The hexadecimal ones have no "0x", so the box would take
    // them as decimal and count their letters as 0.
    if (c.minDigits == 1 && c.radix == 10) {
      EXPECT_EQ(fromBoxText(c.text), c.value) << c.text;
    }
  }
  // The box: "0x" in any case is hexadecimal; a character that is no digit counts as a 0.
  EXPECT_EQ(fromBoxText("0X1f"), (Uint128{31, 0}));
  EXPECT_EQ(fromBoxText("1a2"), (Uint128{102, 0}));
  // Blanks around the number are dropped, not counted as 0 digits; otherwise the trailing one
  // would make this 120.
  EXPECT_EQ(fromBoxText(" 12 "), (Uint128{12, 0}));
  EXPECT_EQ(fromBoxText(""), Uint128{});
  // 2^128 wraps to 0 in the box.
  EXPECT_EQ(fromBoxText("340282366920938463463374607431768211456"), Uint128{});
}

// Unlike the box, this parser refuses whatever it would have to mend: stray characters, a sign,
// blanks, a bare prefix, and numbers beyond 128 bits, which the box wraps.
TEST(Uint128, CommandLineNumbersAreStrict) {
  EXPECT_EQ(parseUint128("1234"), (Uint128{1234, 0}));
  EXPECT_EQ(parseUint128("0x1F"), (Uint128{31, 0}));
  EXPECT_EQ(parseUint128("340282366920938463463374607431768211455"), kMax);
  for (const char* bad : {"", "0x", "12a", "-1", " 1", "340282366920938463463374607431768211456",
                          "0x100000000000000000000000000000000"})
    EXPECT_FALSE(parseUint128(bad).has_value()) << bad;
}

// HEX stores the number with its highest byte first, DEC packs two decimal digits into a byte, and
// ASCII uses one character for each digit. All three fill up with zeros on the left. 1234 is
// 0x04D2 in HEX, 0x12 0x34 in DEC, and needs four bytes in ASCII.
TEST(SerialEncoding, BytesOfEachFormat) {
  Bytes padded42(16, '0');
  padded42[14] = '4';
  padded42[15] = '2';
  struct Case {
    uint64_t value;
    uint32_t length;
    CounterFormat format;
    Bytes bytes;
    bool fits;
  } cases[] = {
      {1234, 4, CounterFormat::Hex, {0x00, 0x00, 0x04, 0xD2}, true},
      {1234, 4, CounterFormat::Dec, {0x00, 0x00, 0x12, 0x34}, true},
      {1234, 4, CounterFormat::Ascii, {'1', '2', '3', '4'}, true},
      {1234, 2, CounterFormat::Hex, {0x04, 0xD2}, true},
      {1234, 2, CounterFormat::Dec, {0x12, 0x34}, true},
      {1234, 2, CounterFormat::Ascii, {'3', '4'}, false},
      {99, 1, CounterFormat::Dec, {0x99}, true},
      {100, 1, CounterFormat::Dec, {0x00}, false},  // only the last two digits fit
      {7, 3, CounterFormat::Ascii, {'0', '0', '7'}, true},
      {0x12345, 2, CounterFormat::Hex, {0x23, 0x45}, false},
      {255, 1, CounterFormat::Hex, {0xFF}, true},
      {256, 1, CounterFormat::Hex, {0x00}, false},
      {42, 16, CounterFormat::Ascii, padded42, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.value << " in " << c.length << " bytes, format "
                                      << static_cast<int>(c.format));
    // Encoding a number that is too large does not fail: the low end is kept, as 0x12345 in two
    // bytes becomes 0x23 0x45. Only fitsField tells that digits were lost, so both are checked for
    // each case.
    EXPECT_EQ(encodeCounter({c.value, 0}, c.length, c.format), c.bytes);
    EXPECT_EQ(fitsField({c.value, 0}, c.length, c.format), c.fits);
  }
}

TEST(SerialEncoding, WideFieldsTakeTheWholeNumber) {
  // The lowest byte of the first half ends the field and the highest byte of the second half opens
  // it.
  Bytes hex = encodeCounter({0x0807060504030201, 0x100F0E0D0C0B0A09}, 16, CounterFormat::Hex);
  EXPECT_EQ(hex.front(), 0x10);
  EXPECT_EQ(hex.back(), 0x01);
  EXPECT_TRUE(fitsField(kMax, 16, CounterFormat::Hex));
  // 2^64 needs nine bytes, while the number just below it fills eight exactly.
  EXPECT_FALSE(fitsField({0, 1}, 8, CounterFormat::Hex));
  EXPECT_TRUE(fitsField({~uint64_t{0}, 0}, 8, CounterFormat::Hex));
  // 10^32 - 1 is the largest a 16-byte DEC field shows.
  Uint128 top = subtract(powerOf10(32), {1, 0});
  // 16 bytes hold 32 decimal digits, so one more than this number no longer fits.
  EXPECT_EQ(encodeCounter(top, 16, CounterFormat::Dec), Bytes(16, 0x99));
  EXPECT_TRUE(fitsField(top, 16, CounterFormat::Dec));
  EXPECT_FALSE(fitsField(powerOf10(32), 16, CounterFormat::Dec));
}

// The bounds are those of a field that ends at the shown address: it may be the last byte of the
// area, but not less than length - 1, or the field would start below 0. With length 4, address 2
// is raised to 3.
TEST(SerialPage, AddressCorrections) {
  struct Case {
    const char* what;
    uint32_t shown, length, result;
  } code[] = {
      {"beyond the usable area", 0x3000, 4, 0x1FFF},
      {"the last byte", 0x1FFF, 4, 0x1FFF},
      {"below length - 1", 0x0002, 4, 0x0003},
      {"inside", 0x0100, 16, 0x0100},
  };
  for (const Case& c : code)
    EXPECT_EQ(correctShownCodeAddress(c.shown, c.length, 0x2000), c.result) << c.what;

  // The EEPROM is shown from 0xF000, so its last byte is 0xF3FF.
  constexpr uint32_t base = 0xF000, limit = 0x400;
  // The same rule as for code, counted from the base: with length 8 the lowest address is base +
  // 7. An address below the base is not taken as an offset; 0x0010 goes to the lowest valid place.
  Case eeprom[] = {
      {"below the base", 0x0010, 4, base + 3},
      {"beyond the limit", base + 0x500, 4, base + limit - 1},
      {"offset below length - 1", base + 1, 8, base + 7},
      {"inside", base + 0x80, 4, base + 0x80},
  };
  for (const Case& c : eeprom)
    EXPECT_EQ(correctShownEepromAddress(c.shown, c.length, true, base, limit), c.result) << c.what;
  EXPECT_EQ(correctShownEepromAddress(0x1234, 4, false, 0, 0), 0u) << "no EEPROM";
  // A length of 0 becomes 1, so a counter always has at least one byte.
  EXPECT_EQ(clampCounterLength(20, kEepromCounterMaxLength), 8u);
  EXPECT_EQ(clampCounterLength(0, kEepromCounterMaxLength), 1u);
}

TEST(SerialPlacement, OverlapWithTheEndOfTheCodeAreaIsRefused) {
  constexpr uint32_t codeSize = 0x2000;
  HardwareOptions withIdArea{};
  // Bit 1 of byte 15 is what makes the refusal apply; the all-zero options at the end of the loop
  // lack it and let the same fields through.
  withIdArea[15] = 0x02;
  struct Case {
    uint32_t address, length;
    bool refused;
    const char* names;
  } cases[] = {
      {codeSize - 4, 4, true, "chip ID at 0x1FF9..0x1FFF"},
      {codeSize - 8, 1, true, "reset block at 0x1FEA..0x1FF8"},
      {codeSize - 24, 4, true, "0x1FE8..0x1FEB overlaps the reset block"},
      {codeSize - 26, 4, false, ""},
      {0x100, 16, false, ""},
  };
  for (const Case& c : cases) {
    IncrementCounter counter;
    counter.enabled = true;
    counter.address = c.address;
    counter.length = c.length;
    auto refusal = overlapRefusal(serialFieldOf(counter, 0), codeSize, withIdArea);
    ASSERT_EQ(refusal.has_value(), c.refused) << c.address;
    if (refusal) {
      // The message has to name the block that is hit and its addresses, not only refuse.
      EXPECT_NE(refusal->en.find(c.names), std::string::npos) << refusal->en;
      EXPECT_FALSE(refusal->zh.empty());
    }
    // Without option byte 15 bit 1 the download writes nothing there.
    EXPECT_FALSE(overlapRefusal(serialFieldOf(counter, 0), codeSize, HardwareOptions{}));
  }
}

// A reservation holds the number taken and the one the counter moved on to. Release sets the
// counter back only if it still stands at that next number.
TEST(SerialReservation, TakesMovesOnAndGivesBackOnlyWhatIsStillLast) {
  IncrementCounter c;
  c.enabled = true;
  c.value = {99, 0};
  c.increment = {1, 0};
  Reservation r = reserve(c);
  EXPECT_EQ(r.value, (Uint128{99, 0}));
  EXPECT_EQ(c.value, (Uint128{100, 0})) << "the counter moves on before anything is written";
  release(c, r);
  EXPECT_EQ(c.value, (Uint128{99, 0}));

  // first takes 99 and second takes 100, leaving the counter at 101. Setting it back for first
  // would hand out 100 a second time.
  Reservation first = reserve(c);
  Reservation second = reserve(c);  // another chip took the next number meanwhile
  release(c, first);
  EXPECT_EQ(c.value, second.next) << "a number after it was issued: the first stays a gap";

  // A counter that is not enabled gives an inactive reservation and does not move.
  IncrementCounter off;
  EXPECT_FALSE(reserve(off).active);
  EXPECT_EQ(off.value, Uint128{});
}

TEST(SerialField, ChannelTwoLiesAfterTheCodeArea) {
  IncrementCounter c;
  c.enabled = true;
  c.address = 0x10;
  c.length = 2;
  c.value = {0x1234, 0};
  // The second argument is added to the counter's address: 0x3000 + 0x10 = 0x3010. The bytes come
  // out in HEX although no format is set, and end() is the address after the last byte.
  SerialField f = serialFieldOf(c, 0x3000);
  EXPECT_EQ(f.address, 0x3010u);
  EXPECT_EQ(f.bytes, (Bytes{0x12, 0x34}));
  EXPECT_EQ(f.end(), 0x3012u);
}

}  // namespace
}  // namespace vor
