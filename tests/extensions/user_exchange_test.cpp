// The user-exchange and self-define pages' rules without a window: command text to bytes, the
// command box's tooltip, the size and address corrections, the address a download takes, where
// the reply may not go, and the reset sequences of the modem lines.
#include <gtest/gtest.h>

#include "engine/ResetSequence.h"
#include "extensions/ExchangeRules.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

// Digits are paired from the left within an unbroken run, and a digit left over becomes a byte of
// its own: "123" gives 0x12 and 0x03, not 0x01 and 0x23. Commas, semicolons, dots and white space
// end a run without adding a byte. A run that opens with a character that is no hex digit still
// yields one 0x00, as "G1" shows.
TEST(CommandText, HexModeTokens) {
  struct Case {
    const char* text;
    Bytes bytes;
  } cases[] = {
      {"1234", {0x12, 0x34}},
      {"123", {0x12, 0x03}},
      {"12,34;56.78", {0x12, 0x34, 0x56, 0x78}},
      {"G1", {0x00}},
      {"123 a4 f", {0x12, 0x03, 0xA4, 0x0F}},
      {"12 34 56 78 90 AB CD EF\r\n1234567890ABCDEF",
       {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF, 0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD,
        0xEF}},
      {"", {}},
      {" ,;.\t\r\n", {}},
      {"1g", {0x01}},  // reading stops at the first character that is no hex digit
  };
  for (const Case& c : cases) EXPECT_EQ(commandBytes(c.text), c.bytes) << c.text;
}

TEST(CommandText, ADownloadTakesAtMost255Bytes) {
  // 600 digits pair into 300 bytes, which is over the cap; the result is cut to the cap, neither
  // refused nor emptied.
  EXPECT_EQ(commandBytes(std::string(600, 'a')).size(), kMaxCommandBytes);
}

TEST(CommandText, TooltipShowsTheParsedBytes) {
  // Nine bytes are one more than a row holds, so the line break falls between 0x08 and 0xAB.
  const Bytes nine{1, 2, 3, 4, 5, 6, 7, 8, 0xAB};
  EXPECT_EQ(commandTooltip(nine, true, Language::English), "01 02 03 04 05 06 07 08 \r\nAB ");
  // The break belongs to the eighth byte, not to the ninth: a full row ends in one even when
  // nothing follows.
  EXPECT_EQ(commandTooltip(Bytes{1, 2, 3, 4, 5, 6, 7, 8}, true, Language::English),
            "01 02 03 04 05 06 07 08 \r\n");
  // With the flag set, an empty command is announced in words in the chosen language; with it
  // cleared, the same empty command gives no tooltip text.
  EXPECT_EQ(commandTooltip({}, true, Language::English), "No Send");
  EXPECT_EQ(commandTooltip({}, true, Language::Chinese), "不发送");
  EXPECT_EQ(commandTooltip({}, false, Language::English), "");  // the self-define page
}

// The text passes through boxNumber first and the number is then held to 1..8, so "9" becomes 8
// and "-3" becomes 1. Text without a number ends at the lower bound. "010" gives 8 whether it is
// read as octal 8 or as decimal 10 and then limited.
TEST(ExchangeSize, TypedSizeIsCorrected) {
  struct Case {
    const char* text;
    uint8_t size;
  } cases[] = {{"9", 8}, {"0", 1}, {"-3", 1}, {"4", 4}, {"0x8", 8}, {"010", 8}, {"", 1}, {"x", 1}};
  for (const Case& c : cases) EXPECT_EQ(correctExchangeSize(boxNumber(c.text)), c.size) << c.text;
}

// The address corrected here is that of the block's last byte. The lowest one allowed is therefore
// size - 1: four bytes cannot end at 0x0001, so it is raised to 0x0003. For the EEPROM the same
// rule applies to the offset from its base, giving 0x2000 + 3 = 0x2003.
TEST(ExchangeAddress, CorrectionsOfBothAreas) {
  const ExchangeAreaLimits withEeprom{0x2000, 0x2000, true, 0x2000, 0x1000};
  // The code area is bounded by the second value: 0x3000 comes back as 0x1FF8, one below 0x1FF9,
  // although the first value is 0x2000.
  const ExchangeAreaLimits noEeprom{0x2000, 0x1FF9, false, 0, 0};
  struct Case {
    uint32_t shown;
    uint8_t size;
    ExchangeArea area;
    // Refers to one of the two locals above, which outlive the table.
    const ExchangeAreaLimits& limits;
    uint32_t corrected;
  } cases[] = {
      {0x3000, 4, ExchangeArea::Code, withEeprom, 0x1FFF},  // at or above the usable size
      {0x2000, 4, ExchangeArea::Code, withEeprom, 0x1FFF},
      {0x1FFF, 4, ExchangeArea::Code, withEeprom, 0x1FFF},
      {0x0001, 4, ExchangeArea::Code, withEeprom, 0x0003},  // below size - 1
      {0x0003, 4, ExchangeArea::Code, withEeprom, 0x0003},
      {0x3000, 8, ExchangeArea::Code, noEeprom, 0x1FF8},      // the reserved tail is not usable
      {0x1000, 4, ExchangeArea::Eeprom, withEeprom, 0x2003},  // below the base
      {0x2001, 4, ExchangeArea::Eeprom, withEeprom, 0x2003},  // offset below size - 1
      {0x2100, 4, ExchangeArea::Eeprom, withEeprom, 0x2100},
      {0x3000, 4, ExchangeArea::Eeprom, withEeprom, 0x2FFF},  // offset at the EEPROM size
      {0x2FFF, 4, ExchangeArea::Eeprom, withEeprom, 0x2FFF},
      {0x1234, 4, ExchangeArea::Eeprom, noEeprom, 0x0000},  // no EEPROM: reads 0x0000
  };
  for (const Case& c : cases) {
    // The size is widened to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(correctExchangeAddress(c.shown, c.size, c.area, c.limits), c.corrected)
        << std::hex << c.shown << " size " << int{c.size};
  }
}

TEST(ExchangeAddress, ADownloadTakesTheFirstAddressInTheFlatImage) {
  const ExchangeAreaLimits limits{0x2000, 0x2000, true, 0x2000, 0x1000};
  UserExchange code;
  code.enabled = true;
  code.size = 4;
  // The request carries the first address, not the last: 0x3000 is corrected to 0x1FFF, and 0x1FFF
  // - 3 = 0x1FFC.
  code.address = 0x3000;  // shown as 0x1FFF: the data go to 0x1FFC..0x1FFF
  code.readCommand = commandBytes(std::string(300 * 2, '1'));
  UserExchangeRequest r = exchangeRequestOf(code, limits);
  EXPECT_EQ(r.imageAddress, 0x1FFCu);
  EXPECT_EQ(r.size, 4);
  EXPECT_EQ(r.readCommand.size(), kMaxCommandBytes);

  // Copied before the size is changed to 12 below, so the EEPROM case still works with four bytes.
  UserExchange eeprom = code;
  eeprom.area = ExchangeArea::Eeprom;
  eeprom.address = 0x2013;  // EEPROM offset 0x13: the last of four bytes at 0x10..0x13
  EXPECT_EQ(exchangeRequestOf(eeprom, limits).imageAddress, 0x2000u + 0x10u);

  // The size is corrected before the address is worked out: 12 becomes 8, and 0x1FFF - 7 = 0x1FF8.
  // Subtracting with the raw 12 would give 0x1FF4.
  code.size = 12;  // a size the page would have corrected reads 8
  EXPECT_EQ(exchangeRequestOf(code, limits).size, 8);
  EXPECT_EQ(exchangeRequestOf(code, limits).imageAddress, 0x1FF8u);
}

TEST(ExchangePlacement, RefusedOverSerialNumbersTheIdAreaAndBeyondTheImage) {
  HardwareOptions idOn, idOff;
  // Option byte 15 is the one set differently in the two: four bytes at 0x1FFC are refused with
  // idOn and accepted with idOff.
  idOn[15] = 0x02;
  idOff[15] = 0x00;
  // The four serial bytes occupy 0x1000..0x1003. The cases touch both edges: 0x0FFD with 4 bytes
  // ends on 0x1000 and is refused, while 0x0FF8 with 8 ends on 0x0FFF and passes, as does a start
  // at 0x1004.
  std::array<SerialField, 2> serials{SerialField{true, 0x1000, {1, 2, 3, 4}}, SerialField{}};
  auto request = [](uint32_t address, uint8_t size) {
    UserExchangeRequest r;
    r.enabled = true;
    r.imageAddress = address;
    r.size = size;
    return r;
  };
  struct Case {
    UserExchangeRequest r;
    const HardwareOptions& options;
    const char* refusal;  // a part of the English text; null: accepted
  } cases[] = {
      {request(0x0FFD, 4), idOff, "overlaps the serial number at 0x1000..0x1003"},
      {request(0x1003, 2), idOff, "overlaps the serial number"},
      {request(0x1004, 4), idOff, nullptr},
      {request(0x0FF8, 8), idOff, nullptr},
      {request(0x1FFC, 4), idOn, "the user data at 0x1FFC..0x1FFF overlaps the chip ID"},
      {request(0x1FEA, 4), idOn, "reset block"},
      {request(0x1FFC, 4), idOff, nullptr},
      {request(0xFFFE, 4), idOff, "beyond the 64 KB download image"},
  };
  for (const Case& c : cases) {
    auto why = exchangePlacementRefusal(c.r, serials, 0x2000, c.options);
    if (!c.refusal) {
      // The streamed text is evaluated only when the expectation fails, which is when why holds a
      // refusal to read.
      EXPECT_FALSE(why) << std::hex << c.r.imageAddress << ": " << why->en;
    } else {
      // Must be an ASSERT, since the lines after it read through why.
      ASSERT_TRUE(why) << std::hex << c.r.imageAddress;
      EXPECT_NE(why->en.find(c.refusal), std::string::npos) << why->en;
      EXPECT_FALSE(why->zh.empty());
    }
  }
  // This range lies exactly on the serial number, so it is accepted just because the request is
  // disabled.
  UserExchangeRequest off = request(0x1000, 4);
  off.enabled = false;
  EXPECT_FALSE(exchangePlacementRefusal(off, serials, 0x2000, idOn));
}

// The second number is a position in the order none, odd, even, mark, space; the third is passed
// on unchanged as the stop bit code.
TEST(ExchangeLine, ParityAndStopBitPositions) {
  struct Case {
    ExchangeLine line;
    LineSettings settings;
  } cases[] = {
      {{9600, 0, 0}, {9600, Parity::None, 0}},   {{4800, 1, 2}, {4800, Parity::Odd, 2}},
      {{19200, 2, 1}, {19200, Parity::Even, 1}}, {{9600, 3, 0}, {9600, Parity::Mark, 0}},
      {{9600, 4, 0}, {9600, Parity::Space, 0}},
  };
  for (const Case& c : cases) {
    LineSettings s = lineSettingsOf(c.line);
    EXPECT_EQ(s.baud, c.settings.baud);
    EXPECT_EQ(s.parity, c.settings.parity) << int{c.line.parity};
    EXPECT_EQ(s.stopBitCode, c.settings.stopBitCode);
  }
}

TEST(ResetSequence, ParsedAndChecked) {
  using K = ResetStep::Kind;
  auto seq = parseResetSequence("dtr:0,rts:1,wait:100,rts:0");
  ASSERT_TRUE(seq);
  // Stops the test here on a wrong count, before the steps are indexed.
  ASSERT_EQ(seq->steps.size(), 4u);
  EXPECT_EQ(seq->steps[0], (ResetStep{K::Line, ModemLine::Dtr, false, 0}));
  EXPECT_EQ(seq->steps[1], (ResetStep{K::Line, ModemLine::Rts, true, 0}));
  EXPECT_EQ(seq->steps[2], (ResetStep{K::Wait, ModemLine::Dtr, false, 100}));
  EXPECT_EQ(seq->steps[3], (ResetStep{K::Line, ModemLine::Rts, false, 0}));
  EXPECT_EQ(seq->text, "dtr:0,rts:1,wait:100,rts:0");

  // Empty text is a success with no steps, which callers can tell from a failed parse.
  ASSERT_TRUE(parseResetSequence(""));
  EXPECT_TRUE(parseResetSequence("")->empty());
  EXPECT_EQ(parseResetSequence(" dtr:1 , wait:5 ")->steps.size(), 2u);

  struct Bad {
    const char* text;
    const char* reason;
  } bad[] = {
      {"dtr", "step 1 \"dtr\""},           {"dtr:2", "step 1"},
      {"rts:1,cts:1", "step 2 \"cts:1\""}, {"wait:0", "1 to 10000 ms"},
      {"wait:10001", "1 to 10000 ms"},     {"wait:-5", "1 to 10000 ms"},
      {"dtr:1,", "step 2 \"\""},           {"power-cycle", "preset"},
  };
  for (const Bad& b : bad) {
    // Made anew for each text, so a reason left by the previous one cannot satisfy the check.
    // Steps are counted from 1, and a trailing comma counts as opening an empty step: "dtr:1,"
    // fails at step 2.
    OwnedMessage why;
    EXPECT_FALSE(parseResetSequence(b.text, &why)) << b.text;
    EXPECT_NE(why.en.find(b.reason), std::string::npos) << b.text << ": " << why.en;
  }
  std::string many;
  // Builds 33 valid steps with no comma at either end, so the count is the sole ground for
  // refusal.
  for (int i = 0; i < 33; ++i) many += i ? ",wait:1" : "wait:1";
  OwnedMessage why;
  EXPECT_FALSE(parseResetSequence(many, &why));
  EXPECT_NE(why.en.find("more than 32 steps"), std::string::npos);
}

// A preset's name and its written-out sequence must parse to the same steps, but the parsed text
// keeps the name as it was given.
TEST(ResetSequence, PresetsAreValidSequencesThatEndWithTheTargetRunning) {
  for (const ResetPreset& p : kResetPresets) {
    auto byName = parseResetSequence(p.name);
    auto bySequence = parseResetSequence(p.sequence);
    ASSERT_TRUE(byName && bySequence) << p.name;
    EXPECT_EQ(byName->steps, bySequence->steps) << p.name;
    EXPECT_EQ(byName->text, p.name);
    // One line toggled away and back: the last step restores what the first one changed.
    const ResetStep& first = byName->steps.front();
    const ResetStep& last = byName->steps.back();
    EXPECT_EQ(first.line, last.line) << p.name;
    EXPECT_NE(first.asserted, last.asserted) << p.name;
  }
}

}  // namespace
}  // namespace vor
