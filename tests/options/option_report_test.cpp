// The option report against status frames decoded by hand, and after option writes.
#include <gtest/gtest.h>

#include "options/OptionItems.h"
#include "options/OptionReport.h"
#include "options/OptionWrite.h"
#include "options_fixture.h"

namespace vor {
namespace {

using test::frame;
using test::joined;
using test::model;

// Handshake rate handed to the reports. The clock counts built in variant4Frame give the intended
// frequency at this rate only.
constexpr uint32_t kBaud = 2400;
// Seven distinct bytes, so a swapped order or a lost leading zero shows in the printed
// 01020304050607.
constexpr std::array<uint8_t, 7> kId = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};

// The report texts used below, by their identifiers.
const char* const T1 = "  . System use 12T mode\r\n";
const char* const T2 = "  . System use 6T(double speed) mode\r\n";
const char* const T3 = "  . The gain of oscillator is full\r\n";
const char* const T4 = "  . The gain of oscillator is 1/2\r\n";
const char* const T5 = "  . Any reset source can stop WatchDog if WatchDog timer is running\r\n";
const char* const T6 =
    "  . Can stop WatchDog only after power-down if WatchDog timer is running\r\n";
const char* const T7 = "  . Internal XRAM is ENABLE\r\n";
const char* const T8 = "  . Internal XRAM is DISABLE\r\n";
const char* const T9 = "  . ALE pin behaves as ALE function pin\r\n";
const char* const T10 = "  . ALE pin behaves as I/O pin (P4.5)\r\n";
// The download condition names P1.0 and P1.1 in the cases of layouts C, D and E and in those of
// layout A; from layout F on, the texts with P3.2 and P3.3 are expected instead.
const char* const T11 = "  . Do not detect the level of P1.0 and P1.1 next download\r\n";
const char* const T12 = "  . P1.0 and P1.1 need to be low for next download\r\n";
const char* const T13 = "  . Do not erase user EEPROM area at next download\r\n";
const char* const T14 = "  . Erase user EEPROM area at next download\r\n";
const char* const T15 = "  . Current system clock source is external crystal oscillator\r\n";
const char* const T16 = "  . Current system clock source is internal IRC oscillator\r\n";
const char* const T17 = "  . Hardware do not enable Watch-Dog-Timer\r\n";
const char* const T18 = "  . Hardware enable Watch-Dog-Timer when power-on reset\r\n";
const char* const T19 = "  . Watch-Dog-Timer continue count in idle mode\r\n";
const char* const T20 = "  . Watch-Dog-Timer stop count in idle mode\r\n";
const char* const T21 = "  . Program can modify the Watch-Dog-Timer scalar\r\n";
const char* const T22 = "  . Program can NOT modify the Watch-Dog-Timer scalar\r\n";
const char* const T23 = "  . Oscillator gain is HIGH\r\n";
const char* const T24 = "  . Oscillator gain is LOW\r\n";
// Expected for family 9 and for family 10, but not for families 11 and 12 of the same layout as
// 10, which matches the RESET2 rows of the panel.
const char* const T26 = "  . MCU will reset when the level on RESET2 pin is under 1.33V\r\n";
const char* const T27 = "  . Power-on reset, use the general power-on delay\r\n";
const char* const T28 = "  . Power-on reset, use the extra power-on delay\r\n";
const char* const T29 = "  . RESET pin behaves as reset pin\r\n";
// Differs from the next text only in "IO" against "I/O". The layout E cases expect this form and
// those of F, G and H the other, so the two must not be merged.
const char* const T30 = "  . RESET pin behaves as IO pin\r\n";
const char* const T31 = "  . RESET pin behaves as I/O pin\r\n";
const char* const T32 = "  . Do not detect the level of P3.2 and P3.3 next download\r\n";
const char* const T33 = "  . P3.2 and P3.3 need to be low for next download\r\n";
const char* const T34 = "  . Reset while detect a Low-Voltage\r\n";
const char* const T35 = "  . Interrupt while detect a Low-Voltage\r\n";
const char* const T36 = "  . Inhibit EEPROM operation under Low-Voltage\r\n";
const char* const T37 = "  . Permit EEPROM operation under Low-Voltag\r\n";
const char* const T38 = "  . Do not control 485 at next download\r\n";
const char* const T39 = "  . Use IO control 485 at next download\r\n";
const char* const T40 = "  . Do not check user password next download\r\n";
const char* const T41 = "  . Need check user password next download\r\n";
const char* const T42 = "  . TXD pin singal source come from RXD\r\n";
const char* const T43 = "  . TXD is independent IO\r\n";
const char* const T45 = "  . TXD pin as quasi-bidirectional mode after reset\r\n";
// The pin depends on the family. Cases whose family names another pin, P1.0 for 43 and P3.3 for
// 35, spell the line out instead of using this constant.
const char* const T46 = "  . P2.0 output HIGH level after reset\r\n";
// The 11059200 Hz from context(), printed in MHz with three decimals.
const char* const kClockLine = "  . Current clock frequency: 11.059MHz\r\n";

// Fills the one %s of a format. The format must have exactly that one placeholder, as nothing
// checks it against the argument; a result of more than 255 characters would be cut off.
std::string v(const char* format, const char* value) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}
// The level is passed with its unit, "2.4 V", because the unit belongs to the table text and not
// to the format.
std::string lvd(const char* level) {
  return v("  . Thresh voltage level of the built-in LVD : %s\r\n", level);
}
std::string prescaler(const char* n) {
  return v("  . Watch-Dog-Timer pre-scalar : %s\r\n", n);
}

// Shared starting point for the reports. The default ID of all zeros suppresses the ID line, and
// the trim fields keep their initial values, so a test that wants trim lines has to set them
// afterwards.
ReportContext context(FirmwareVersion fw, std::array<uint8_t, 7> id = {}) {
  ReportContext c;
  c.modelName = "M-TEST";
  c.firmware = fw;
  c.handshakeBaud = kBaud;
  c.clockHz = 11059200;
  c.chipId = id;
  return c;
}

// One status frame and the text it must produce. The order of the lines matters, because they are
// joined and compared as a single string.
struct ReportCase {
  const char* what;
  OptionModel m;
  FirmwareVersion fw;
  std::vector<uint8_t> status;
  std::vector<std::string> lines;  // the layout's lines, before the closing lines
  // Stays all zeros unless a case sets it, and then no ID line may appear.
  std::array<uint8_t, 7> id{};
};

// The version byte holds one digit per half: 0x66 prints as 6.6. With a third part of 0 the text
// has two numbers only, here 6.6C.
constexpr FirmwareVersion k66C{0x66, 'C', 0};
// A third part other than 0 is printed between the digits and the letter: 7.2.5T.
constexpr FirmwareVersion k72T{0x72, 'T', 5};

// A frame whose clock count (status bytes 13..14) makes variant 4 compute 11.0592 MHz at 2400
// baud: (65536 - 0xFB80) * 4 * 2400.
std::vector<uint8_t> variant4Frame(std::initializer_list<std::pair<size_t, uint8_t>> bytes) {
  // The caller's bytes go in first and the clock count afterwards, so a value given for byte 13 or
  // 14 would be overwritten.
  std::vector<uint8_t> f = frame(bytes);
  // High byte first: 0xFB80 is 64384, which leaves 65536 - 64384 = 1152 counts, and 1152 * 4 *
  // 2400 = 11059200.
  f[13] = 0xFB;
  f[14] = 0x80;
  return f;
}

// Frames are built so that reading the wrong position changes the text. The first two cases use
// the same bytes, 0xFF at 1 and 0x00 at 19: new firmware takes byte 1 and prints T1, T3, T5, while
// old firmware takes byte 19 and prints T2, T4, T6. Likewise the two old layout C cases share one
// frame and differ in the fixed flag, which turns the internal clock line into the external one.
const ReportCase kCases[] = {
    {"A, new firmware, option byte 0xFF",
     model(2),
     k72T,
     frame({{1, 0xFF}, {19, 0x00}}),
     {kClockLine, T1, T3, T5, T7, T9, T11, T13}},
    {"A, old firmware reads byte 19",
     model(0),
     k66C,
     frame({{1, 0xFF}, {19, 0x00}}),
     {kClockLine, T2, T4, T6, T8, T10, T12, T14}},
    {"B", model(5), k66C, frame({{19, 0x08}}), {kClockLine, T2}},
    {"C, new firmware, 5 V",
     model(7, test::k5V),
     k72T,
     frame({{5, 0xFE}, {6, 0xD2}, {7, 0xFD}, {8, 0xBF}}),
     {T16, kClockLine, lvd("3.7 V"), T18, prescaler("8"), T20, T21, T12, T13}},
    {"C, old firmware, fixed options the loader cannot change",
     model(6, test::kFixed),
     FirmwareVersion{0x65, 'C', 0},
     frame({}),
     {T15, kClockLine, lvd("2.4 V"), T17, prescaler("256"), T19, T21, T12, T13}},
    {"C, old firmware, same frame without fixed options",
     model(6),
     FirmwareVersion{0x65, 'C', 0},
     frame({}),
     {T16, kClockLine, lvd("2.4 V"), T18, prescaler("2"), T20, T22, T12, T14}},
    {"D, old firmware",
     model(9),
     k66C,
     frame({{23, 0x3F}, {24, 0xFF}, {25, 0xFD}, {29, 0xBF}}),
     {T15, kClockLine, T24, T26, T28, T17, prescaler("256"), T19, T21, T11, T14}},
    {"E, new firmware, oscillator wait, chip ID",
     model(12),
     k72T,
     frame({{5, 0xFF}, {6, 0x7F}, {7, 0xBD}, {8, 0x9E}}),
     {T16, kClockLine, T24, T30, lvd("2.4 V"), "  . Waiting for oscillator stable : 8192\r\n", T27,
      T17, prescaler("256"), T19, T22, T11, T13, "\r\n  . MCU ID : 01020304050607"},
     kId},
    {"E, old firmware, fixed options the loader cannot change",
     model(11, test::kFixed),
     FirmwareVersion{0x70, 'M', 0},
     frame({}),
     {T15, kClockLine, T23, T29, lvd("2.4 V"), T27, T17, prescaler("256"), T19, T21, T12, T13}},
    {"F",
     model(33),
     FirmwareVersion{0x71, 'M', 0},
     frame({{23, 0x6F}, {24, 0x44}, {25, 0xD5}, {35, 0xFE}}),
     {T33, T28, T31, T34, lvd("2.42 V"), T37, T18, prescaler("64"), T20, T21, T13}},
    {"F, variant 4 prints the computed frequency first",
     model(33, test::kFixed | test::kVariant4),
     FirmwareVersion{0x70, 'M', 0},
     variant4Frame({{39, 0xFF}, {40, 0xFF}, {41, 0xFF}}),
     {"  . IRC frequency: 11.059MHz\r\n", T32, T27, T29, T34, lvd("3.08 V"), T36, T17,
      prescaler("256"), T19, T21, T13}},
    {"G with wake-up timer",
     model(58, test::kWakeup),
     k72T,
     frame({{1, 0x01},
            {2, 0x6E},
            {3, 0x36},
            {4, 0x00},
            {9, 0xF2},
            {13, 0x5A},
            {14, 0xA1},
            {15, 0x20},
            {23, 0x80},
            {24, 0x00}}),
     {"  . IRC frequency: 24.000MHz\r\n", "  . Wakeup Timer frequency: 32.768KHz\r\n", T23, T33,
      T27, T29, T34, lvd("2.70 V"), T17, prescaler("2"), T20, T22, T14, T39, T41, T42, T45, T46,
      "\r\n  . MCU ID : 01020304050607"},
     kId},
    {"H, family 43, internal clock never trimmed",
     model(43, test::kWakeup),
     k72T,
     frame({{1, 0xFF},
            {2, 0xFF},
            {5, 0xF7},
            {6, 0xBB},
            {7, 0x9F},
            {8, 0xFF},
            {9, 0xFF},
            {10, 0xFF},
            {11, 0xFF},
            {12, 0xF1},
            {37, 0xEC}}),
     {T16, "  . IRC is unadjusted\r\n", T32, T28, T31, T34, lvd("2.53 V"), T36,
      "  . CPU-Core supply level : 2.74 V\r\n", T17, prescaler("256"), T20, T21, T13, T39, T41, T43,
      T45, "  . P1.0 output HIGH level after reset\r\n"}},
    {"H, firmware 7.1 has no password line",
     model(43),
     FirmwareVersion{0x71, 'T', 0},
     frame({{1, 0xFF},
            {2, 0xFF},
            {5, 0xF7},
            {6, 0xBB},
            {7, 0x9F},
            {8, 0xFF},
            {9, 0xFF},
            {10, 0xFF},
            {11, 0xFF},
            {12, 0xF1},
            {37, 0xEC}}),
     {T16, "  . IRC is unadjusted\r\n", T32, T28, T31, T34, lvd("2.53 V"), T36,
      "  . CPU-Core supply level : 2.74 V\r\n", T17, prescaler("256"), T20, T21, T13, T39, T43, T45,
      "  . P1.0 output HIGH level after reset\r\n"}},
    {"H, external clock, no wake-up flag",
     model(36, test::k5V),
     k72T,
     frame({{1, 0x12},
            {2, 0x34},
            {5, 0xFF},
            {6, 0xFC},
            {7, 0x9E},
            {12, 0xFF},
            {13, 0x12},
            {14, 0x00}}),
     {T15, kClockLine, T23, T32, T28, T31, T35, lvd("3.61 V"), T36, T17, prescaler("256"), T19, T21,
      T14, T38, T40, T43, T45, T46}},
    {"H, family 35 names P3.3",
     model(35),
     k72T,
     frame({{5, 0xFF},
            {6, 0xFF},
            {7, 0xD7},
            {8, 0x00},
            {9, 0xA8},
            {10, 0xC0},
            {11, 0x00},
            {12, 0xFF}}),
     {T16, "  . IRC frequency: 11.059MHz\r\n", T32, T28, T31, T35, lvd("1.89 V"), T36, T17,
      prescaler("256"), T19, T21, T14, T38, T40, T42, T45,
      "  . P3.3 output LOW level after reset\r\n"}},
    {"H, variant 4 rebuilds its frame",
     model(36, test::kFixed | test::kVariant4 | test::kWakeup),
     k72T,
     variant4Frame({{23, 0x1F}, {24, 0x40}, {47, 0xFF}, {48, 0xFF}, {49, 0x9B}}),
     {T16,           "  . IRC frequency: 11.059MHz\r\n",
      T23,           "  . Wakeup Timer frequency: 8.000KHz\r\n",
      T32,           T28,
      T31,           T35,
      lvd("1.89 V"), T36,
      T17,           prescaler("256"),
      T19,           T21,
      T14,           T38,
      T40,           T43,
      T45,           T46}},
};

// Compares the complete text of each case, so an additional line or a changed order fails just as
// a wrong value does.
TEST(OptionReport, DecodesHandDecodedStatusFrames) {
  for (const ReportCase& c : kCases) {
    const OptionReport report(c.m, context(c.fw, c.id));
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    // The literal suffices because the cases with a third version part all use k72T. A new case
    // with another three-part version would need its text formed here as well.
    const char* version = c.fw.third != 0 ? "  F/W version: 7.2.5T\r\n" : nullptr;
    std::string versionLine = version ? version : "";
    if (!version) {
      char buffer[64];
      // Two-part versions: {0x65, 'C', 0} becomes 6.5C, with no trailing dot or zero.
      std::snprintf(buffer, sizeof buffer, "  F/W version: %d.%d%c\r\n", c.fw.major(), c.fw.minor(),
                    c.fw.letter);
      versionLine = buffer;
    }
    // The closing text starts with its own line break. That is why the ID lines in the cases begin
    // with one but end without: this one finishes them.
    expected += std::string("\r\n  . MCU type: M-TEST\r\n") + versionLine + "\r\n";
    EXPECT_EQ(joined(report.current(c.status), Language::English), expected) << c.what;
  }
}

TEST(OptionReport, ShortFramesReadAsErased) {
  // A 21-byte payload: the old positions of layout C lie beyond it.
  const OptionReport report(model(6), context(k66C));
  // Bytes past the end of the payload count as erased. The clock bit then reads as set, which
  // gives the external clock in T15, and the level comes out as 2.0 V. A full-length frame without
  // set bytes gives T16 and 2.4 V for this family with old firmware.
  const std::string text = joined(report.current(frame({}, 21)), Language::English);
  EXPECT_NE(text.find(T15), std::string::npos);
  EXPECT_NE(text.find(lvd("2.0 V")), std::string::npos);
}

TEST(OptionReport, ChineseLinesAndTheClosingLines) {
  // A local copy, changed step by step: first with complete trim results, then with the adjusted
  // frequency taken away.
  ReportContext ctx = context(FirmwareVersion{0x71, 'S', 5});
  ctx.trimmed = true;
  ctx.userHz = 11059200;
  ctx.adjustedHz = 11061000;
  ctx.trimErrorPercent = 0.016;
  const OptionReport report(model(43), ctx);
  // Byte 12 is 0xF0, with bit 0 clear, so the line says both pins must be low. The family 43 cases
  // above have 0xF1 there and print the opposite.
  const auto lines = report.current(frame({{5, 0xF7}, {6, 0xBB}, {7, 0x9F}, {12, 0xF0}}));
  // The decoded lines carry both languages. The same result is joined again in English further
  // down without another decoding.
  const std::string zh = joined(lines, Language::Chinese);
  EXPECT_NE(zh.find("  . 下次P3.2和P3.3同时为低电平时才可下载\r\n"), std::string::npos)
      << "condition bit 0 clear";
  EXPECT_NE(zh.find("  . 低压检测门槛电压 : 2.53 V\r\n"), std::string::npos);
  EXPECT_NE(zh.find("  . 芯片复位后,P1.0输出高电平\r\n"), std::string::npos);
  // Expected end of the Chinese report: model and version, then the three trim lines, in this
  // order.
  const std::string tail =
      "\r\n  单片机型号: M-TEST\r\n  固件版本号: 7.1.5S\r\n\r\n  . 用户设定频率: 11.059MHz\r\n"
      "  . 调节后的频率: 11.061MHz\r\n  . 频率调节误差: 0.016%\r\n\r\n";
  // Cuts as many characters from the end as the expected tail has. Were the report shorter than
  // the tail, the unsigned subtraction would wrap and substr would throw.
  EXPECT_EQ(zh.substr(zh.size() - tail.size()), tail);
  // Searching from the version line onward also fixes that the trim lines follow it directly,
  // after one blank line.
  const std::string en = joined(lines, Language::English);
  EXPECT_NE(en.find("  F/W version: 7.1.5S\r\n\r\n  . Set frequency: 11.059MHz\r\n"
                    "  . Adjusted frequency: 11.061MHz\r\n  . Trim error: 0.016%\r\n\r\n"),
            std::string::npos);

  // Trimming that produced no frequency prints no trim lines.
  ctx.adjustedHz = 0;
  // The trimmed flag is still set at this point; an adjusted frequency of 0 alone has to suppress
  // the lines.
  const std::string untrimmed =
      joined(OptionReport(model(43), ctx).current(frame({})), Language::English);
  EXPECT_EQ(untrimmed.find("Set frequency"), std::string::npos);
}

// All zeros and all 0xFF both count as no ID. The last check has six bytes of 0xFF and then 0xAB,
// so the decision must take in the seventh byte and not stop at the first ones.
TEST(OptionReport, ChipIdLine) {
  // Builds a new report for each ID, since the ID enters through the context and not through the
  // status frame.
  const auto text = [](std::array<uint8_t, 7> id) {
    return joined(OptionReport(model(36), context(k72T, id)).current(frame({})), Language::English);
  };
  EXPECT_EQ(text({}).find("MCU ID"), std::string::npos);
  EXPECT_EQ(text({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}).find("MCU ID"), std::string::npos);
  EXPECT_NE(text({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xAB}).find("MCU ID : FFFFFFFFFFFFAB"),
            std::string::npos);
}

// The second report reads what was written, wherever the layout keeps it.
TEST(OptionReport, AfterWrite) {
  struct Case {
    const char* what;
    OptionModel m;
    FirmwareVersion fw;
    // The payload as it was sent, with the bytes in front of the option values, so the positions
    // in it count from the start of the payload.
    std::vector<uint8_t> sent;
    // Payload of the chip's answer. Some cases leave it empty, and then nothing may depend on it.
    std::vector<uint8_t> reply;
    std::vector<std::string> lines;
  };
  // Payload and answer disagree where the source matters. For layout A with new firmware, 0x7C is
  // at byte 5 of the payload and 0xFF at byte 10 of the answer; with old firmware the answer has
  // 0x7C and the payload 0xF6. The expected lines are the same for both, so taking the wrong
  // source shows.
  const Case cases[] = {
      {"A, new firmware: the payload",
       model(3),
       k72T,
       {0x04, 0x00, 0x00, 0x5A, 0xA5, 0x7C},
       frame({{10, 0xFF}}),
       {kClockLine, T2, T3, T6, T7, T9, T11, T13}},
      {"A, old firmware: the answer",
       model(3),
       k66C,
       {0x8D, 0xFF, 0xFF, 0xF6, 0xFF},
       frame({{10, 0x7C}}),
       {kClockLine, T2, T3, T6, T7, T9, T11, T13}},
      {"B: the answer", model(5), k66C, {0x8D, 0x48}, frame({{10, 0x48}}), {kClockLine, T2}},
      {"C, old firmware: the answer echoes the old status",
       model(8),
       k66C,
       {0x8D},
       frame({{10, 0xFD}, {11, 0xF7}, {12, 0xF6}, {16, 0xBF}}),
       {T16, kClockLine, lvd("2.4 V"), T17, prescaler("256"), T20, T21, T12, T13}},
      {"E, new firmware: the payload",
       model(10),
       k72T,
       {0x04, 0x00, 0x00, 0x5A, 0xA5, 0x00, 0xA8, 0xC0, 0x00, 0xFD, 0xF7, 0x7F, 0xBE},
       {},
       {T15, kClockLine, T23, T30, T26, T28, T17, prescaler("256"), T20, T21, T11, T14}},
  };
  for (const Case& c : cases) {
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    const OptionReport report(c.m, context(c.fw));
    const std::string text = joined(report.afterWrite(c.sent, c.reply), Language::English);
    // Only the layout's own lines are compared, from the start of the text. Whatever follows them,
    // such as the model and version, is left to the tests of current().
    EXPECT_EQ(text.substr(0, expected.size()), expected) << c.what;
  }
}

// From the panel's defaults through the option block to the second report.
TEST(OptionReport, AfterWritingTheDefaults) {
  // Joins three steps that must agree on positions and polarity: defaultOptions fills the panel
  // bytes, buildOptionWrite turns them into a payload, and afterWrite decodes that payload.
  struct Case {
    const char* what;
    OptionModel m;
    FirmwareVersion fw;
    // Switches two settings at once. The H case with it expects T39 and T41; the G case without it
    // expects T38 and T40.
    bool rs485AndPassword;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"F: the chip's form of bytes 0 and 1",
       model(33),
       FirmwareVersion{0x71, 'M', 0},
       false,
       {T32, T27, T31, T34, lvd("2.42 V"), T36, T17, prescaler("256"), T20, T21, T13}},
      {"G",
       model(58, test::kWakeup),
       k72T,
       false,
       {"  . IRC frequency: 24.000MHz\r\n", T23, T32, T28, T31, T34, lvd("2.40 V"), T17,
        prescaler("256"), T20, T21, T13, T38, T40, T43, T45, T46}},
      {"H with RS485 and a next password",
       model(43, test::kWakeup),
       k72T,
       true,
       {T16, "  . IRC frequency: 24.000MHz\r\n", T32, T28, T31, T34, lvd("2.53 V"), T36,
        "  . CPU-Core supply level : 2.18 V\r\n", T17, prescaler("256"), T20, T21, T13, T39, T41,
        T43, T45, "  . P1.0 output HIGH level after reset\r\n"}},
  };
  for (const Case& c : cases) {
    HardwareOptions o = defaultOptions(c.m);
    OptionWriteParams p;
    p.h1 = 0x5A;
    p.h2 = 0xA5;
    // Printed as 24.000MHz in the G and H cases. The same value goes into the report's context
    // below, since there is no measured status frame here to take a frequency from.
    p.adjustedHz = 24000000;
    if (c.rs485AndPassword) {
      // Byte 16 lies outside the panel's items, so defaultOptions gives no RS485 control and the
      // test sets the byte itself.
      o[16] = 0xFE;
      // A length other than 0 is enough to bring up the line about the password check; no password
      // text is needed for it.
      p.nextPasswordLength = 4;
    }
    // The result may be empty, so it is asserted before it is dereferenced.
    const auto payload = buildOptionWrite(c.m, c.fw, o, p);
    ASSERT_TRUE(payload) << c.what;
    ReportContext ctx = context(c.fw);
    ctx.adjustedHz = p.adjustedHz;
    std::string expected;
    for (const std::string& line : c.lines) expected += line;
    // The empty answer forces the report to rely on the payload and the context alone.
    const std::string text =
        joined(OptionReport(c.m, ctx).afterWrite(*payload, {}), Language::English);
    EXPECT_EQ(text.substr(0, expected.size()), expected) << c.what;
    // The G and H models have the wake-up flag, and current() prints that timer for such a model
    // when the frame holds its count. The report after a write must leave the line out.
    EXPECT_EQ(text.find("Wakeup"), std::string::npos) << c.what;
  }
}

// Each block byte holds its own index, so an expected value below names the block position it was
// copied from.
TEST(StatusImage, RebuiltFromTheBlocks) {
  std::array<uint8_t, 64> block{};
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i);
  // For layout H the last three block bytes, 61 to 63, move to positions 5 to 7. The 32-bit number
  // goes to 8 to 11 with its high byte first: 0x01 at 8 and 0x04 at 11.
  const auto h = rebuildStatusImage(OptionLayout::H, block, 0x01020304);
  EXPECT_EQ(h[5], 61);
  EXPECT_EQ(h[6], 62);
  EXPECT_EQ(h[7], 63);
  EXPECT_EQ(h[8], 0x01);
  EXPECT_EQ(h[11], 0x04);
  EXPECT_EQ(h[12], 31);
  EXPECT_EQ(h[37], 55);
  // Positions that the rebuild does not fill are 0xFF, so the decoder sees them as erased.
  EXPECT_EQ(h[1], 0xFF);
  EXPECT_EQ(h[13], 0xFF);
  // Layout G works from a block of 40 bytes and puts the number at 1 to 4 instead. Its sources lie
  // near the end of that shorter block: 32, 36 and 38.
  const auto g = rebuildStatusImage(OptionLayout::G, std::span(block).first(40), 0x01020304);
  EXPECT_EQ(g[1], 0x01);
  EXPECT_EQ(g[4], 0x04);
  EXPECT_EQ(g[9], 32);
  EXPECT_EQ(g[13], 36);
  EXPECT_EQ(g[15], 38);
  EXPECT_EQ(g[23], 0xFF);
}

TEST(StatusImage, Variant4Clock) {
  EXPECT_EQ(variant4ClockHz(variant4Frame({}), kBaud), 11059200u);
  // The smallest distance from 65536: 65536 - 65535 = 1, and 1 * 4 * 9600 = 38400. The other baud
  // rate shows that the rate argument is used and not a constant.
  EXPECT_EQ(variant4ClockHz(frame({{13, 0xFF}, {14, 0xFF}}), 9600), 38400u);
}

}  // namespace
}  // namespace vor
