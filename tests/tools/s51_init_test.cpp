// The timer and UART initialisation routines run on s51 in each output language: after the
// routine's last instruction before its return the registers must hold what was computed, bits
// the routine does not own must be kept, and the rate error must follow from the registers.
#include <gtest/gtest.h>

#include <cmath>

#include "tools/S51Harness.h"
#include "tools/baud/BaudCalc.h"
#include "tools/timer/TimerCalc.h"

namespace vor {
namespace {

// Registers preset by the harness before the call, to see which bits the routine changes.
const std::map<std::string, int> kPreset{{"TMOD", 0x55},  {"AUXR", 0x22}, {"T4T3M", 0x11},
                                         {"TCON", 0xA0},  {"PCON", 0x00}, {"IE", 0x08},
                                         {"S3CON", 0x40}, {"S4CON", 0x00}};

// Builds the routine, runs it up to its RET and reads every register of the harness.
std::map<std::string, int> runInit(const std::string& text, CodeLang lang, std::string& failure) {
  // The harness sets the presets, then calls the routine. The run breaks at 0x0100, where the
  // routine starts, and steps exactly over its instructions, so the registers are read with the
  // RET still to come. On failure the reason goes into failure and the map is empty, so callers
  // must test failure before they use the registers.
  s51::Run run;
  std::string presets;
  for (const auto& [name, value] : kPreset) {
    presets += "\tmov " + name + ",#" + std::to_string(value) + "\n";
  }
  bool built = false;
  if (lang == CodeLang::Sdcc) {
    // The harness needs the name to call: in C it stands between "void " and the parenthesis, in
    // assembly it is the label before the first colon.
    const std::size_t name = text.find("void ") + 5;
    const std::string function = text.substr(name, text.find('(') - name);
    built = run.buildC(function, text, presets);
  } else {
    const std::string entry = text.substr(0, text.find(':'));
    // A51 source is converted for the assembler; Sdas source is passed on as it is.
    built = run.buildAssembly(entry, lang == CodeLang::A51 ? s51::fromA51(text) : text, presets);
  }
  if (!built) {
    failure = run.log();
    return {};
  }
  // One instruction per line between the header and the return.
  int instructions = 0;
  // Counts the lines that begin with a tab. Moving on by one character after each match keeps the
  // search from finding the same line again.
  for (std::size_t at = 0; (at = text.find("\r\n\t", at)) != std::string::npos; ++at) {
    ++instructions;
  }
  // An assembly text with three instructions and RET counts four lines and is stepped three times.
  // In C the return is not in the text, so nothing is taken off. Each C statement must compile to
  // one instruction, or the RET check below fails.
  instructions -= lang == CodeLang::C51 || lang == CodeLang::Sdcc ? 0 : 1;  // RET
  std::string get = "get sfr";
  for (const auto& [name, address] : s51::registers()) get += " " + std::to_string(address);
  const std::string out =
      run.simulate("break 0x0100\nrun\nstep " + std::to_string(instructions) + "\n" + get + "\n");
  const std::size_t stepped = out.find("stepped");
  // RET must show up between the step report and the register dump, as the instruction to run
  // next. If it is absent, find() gives npos, the largest value, and the comparison catches that
  // too.
  if (stepped == std::string::npos || out.find("RET", stepped) > out.find("get sfr", stepped)) {
    failure = "the routine did not end in RET after " + std::to_string(instructions) +
              " instructions:\n" + out;
    return {};
  }
  const std::map<int, int> values = s51::sfrValues(out.substr(out.find("get sfr", stepped)));
  std::map<std::string, int> byName;
  for (const auto& [name, address] : s51::registers()) {
    // A register that s51 did not print is left out, so callers ask contains() before at().
    if (values.contains(address)) byName[name] = values.at(address);
  }
  return byName;
}

const CodeLang kLangs[] = {CodeLang::A51, CodeLang::Sdas, CodeLang::Sdcc};

// One request and the registers it must produce. Unit 0 is microseconds and 1 milliseconds. 1 ms
// at 11.0592 MHz is 11059 clocks undivided, so a 16-bit reload is 65536 - 11059 = 0xD4CD; with
// twelveT it is 922 counts and 0xFC66.
struct TimerCase {
  const char* interval;
  int unit, timer, mode;
  bool twelveT;
  // Only the registers named here are compared. They include shared ones whose other bits must
  // survive: setting up timer 0 turns TCON from 0xA0 into 0x90, which clears TF0, sets TR0 and
  // keeps TF1.
  std::map<std::string, int> expected;
};

class S51Timer : public ::testing::TestWithParam<std::tuple<TimerCase, CodeLang>> {};

TEST_P(S51Timer, InitialisationSetsTheComputedRegisters) {
  if (!s51::available()) {
    GTEST_SKIP() << "s51, sdas8051, sdld or sdcc not installed";
  }
  const auto [c, lang] = GetParam();
  const TimerResult r = generateTimer({"11.0592", c.interval, c.unit, c.timer, c.mode, c.twelveT},
                                      lang, Language::English);
  ASSERT_TRUE(r.ok);
  std::string failure;
  const auto regs = runInit(r.text, lang, failure);
  // Has to come before the register checks, which would otherwise report a missing name instead of
  // the build or run error.
  ASSERT_TRUE(failure.empty()) << failure << "\n" << r.text;
  for (const auto& [name, value] : c.expected) {
    ASSERT_TRUE(regs.contains(name)) << name;
    EXPECT_EQ(regs.at(name), value) << name << "\n" << r.text;
  }
}

// Presets TMOD 0x55, AUXR 0x22, T4T3M 0x11, TCON 0xA0 (TF1 and TF0 set).
const TimerCase kTimerCases[] = {
    {"1",
     1,
     0,
     4,
     false,
     {{"TL0", 0xCD}, {"TH0", 0xD4}, {"TMOD", 0x50}, {"AUXR", 0xA2}, {"TCON", 0x90}}},
    {"1",
     1,
     0,
     0,
     true,
     {{"TL0", 0x30}, {"TH0", 0xE3}, {"TMOD", 0x50}, {"AUXR", 0x22}, {"TCON", 0x90}}},
    {"100", 0, 0, 2, true, {{"TL0", 0xA4}, {"TH0", 0xA4}, {"TMOD", 0x52}}},
    {"2", 1, 0, 1, true, {{"TL0", 0xCD}, {"TH0", 0xF8}, {"TMOD", 0x51}}},
    {"20", 0, 0, 3, false, {{"TL0", 0x23}, {"TMOD", 0x53}}},
    {"1",
     1,
     1,
     3,
     false,
     {{"TL1", 0xCD}, {"TH1", 0xD4}, {"TMOD", 0x05}, {"AUXR", 0x62}, {"TCON", 0x60}}},
    {"1", 1, 1, 1, true, {{"TL1", 0x66}, {"TH1", 0xFC}, {"TMOD", 0x15}, {"AUXR", 0x22}}},
    {"1",
     1,
     2,
     0,
     true,
     {{"TL2", 0x66},
      {"TH2", 0xFC},
      {"RCAP2L", 0x66},
      {"RCAP2H", 0xFC},
      {"T2CON", 0x04},
      {"T2MOD", 0}}},
    {"1", 1, 3, 0, false, {{"T2L", 0xCD}, {"T2H", 0xD4}, {"AUXR", 0x36}}},
    {"1", 1, 4, 0, true, {{"T3L", 0x66}, {"T3H", 0xFC}, {"T4T3M", 0x19}}},
    {"1", 1, 5, 0, true, {{"T4L", 0x66}, {"T4H", 0xFC}, {"T4T3M", 0x91}}},
};

INSTANTIATE_TEST_SUITE_P(TimersAndLanguages, S51Timer,
                         ::testing::Combine(::testing::ValuesIn(kTimerCases),
                                            ::testing::ValuesIn(kLangs)));

// One request for a serial rate. The generator index selects the registers that hold the reload: 0
// is TH1 with 8 bits, 1 is BRT, 2 is timer 1 with 16 bits, and 3, 4 and 5 are T2H/T2L, T3H/T3L and
// T4H/T4L.
struct BaudCase {
  const char* mhz;
  const char* baud;
  int uart, generator;
  bool twelveT, doubled, nineBits;
  // In the first case IE goes from 0x08 to 0, because timer 1 now makes the rate and must not
  // interrupt, and TCON gains only TR1, from 0xA0 to 0xE0.
  std::map<std::string, int> expected;
};

class S51Baud : public ::testing::TestWithParam<std::tuple<BaudCase, CodeLang>> {};

// The rate error recomputed from what the registers hold, as the page shows it.
std::string deviationFromRegisters(const BaudCase& c, const std::map<std::string, int>& regs) {
  int reload = 0;
  // Generators 0 and 1 reload 8 bits and the others 16, which decides both the divider and the
  // counting range below.
  bool eightBit = c.generator <= 1;
  switch (c.generator) {
    case 0:
      reload = regs.at("TH1");
      break;
    case 1:
      reload = regs.at("BRT");
      break;
    case 2:
      reload = regs.at("TH1") << 8 | regs.at("TL1");
      break;
    case 3:
      reload = regs.at("T2H") << 8 | regs.at("T2L");
      break;
    case 4:
      reload = regs.at("T3H") << 8 | regs.at("T3L");
      break;
    default:
      reload = regs.at("T4H") << 8 | regs.at("T4L");
      break;
  }
  const int auxr = regs.at("AUXR");
  const int t4t3m = regs.at("T4T3M");
  // The timer's clock as the routine left it: 1T where its bit is set.
  const bool oneT = c.generator == 0 || c.generator == 2 ? (auxr & 0x40) != 0
                    : c.generator <= 3                   ? (auxr & 0x04) != 0
                    : c.generator == 4                   ? (t4t3m & 0x02) != 0
                                                         : (t4t3m & 0x20) != 0;
  // The first UART has its rate doubler in PCON bit 7, the others in AUXR bit 3. It only enters
  // the 8-bit formula.
  const bool doubled = c.uart == 0 ? (regs.at("PCON") & 0x80) != 0 : (auxr & 0x08) != 0;
  const double hz = std::stod(c.mhz) * 1e6;
  // The rate is g / n. An 8-bit generator is divided by a further 32, or 16 when doubled; a 16-bit
  // one by 4. At 11.0592 MHz, undivided and with 16 bits, g is 2764800.
  const double g =
      eightBit ? hz * (doubled ? 2 : 1) / (oneT ? 1 : 12) / 32 : hz / (oneT ? 1 : 12) / 4;
  // The timer counts up from the reload to its overflow. Reload 0xFEE0 gives 65536 - 65248 = 288
  // counts, and 2764800 / 288 is 9600 baud, an error of 0.00%.
  const int n = (eightBit ? 256 : 65536) - reload;
  const double baud = std::stod(c.baud);
  char text[32];
  // The calculator's result is text as well, so the rounding to two decimals and the missing sign
  // are part of the comparison.
  std::snprintf(text, sizeof text, "%.2f%%", std::fabs(g / n - baud) / baud * 100);
  return text;
}

TEST_P(S51Baud, InitialisationSetsTheComputedRegisters) {
  if (!s51::available()) {
    GTEST_SKIP() << "s51, sdas8051, sdld or sdcc not installed";
  }
  const auto [c, lang] = GetParam();
  // The values are matched by position and stand in a different order than in BaudCase, so a new
  // field must be placed with care.
  const BaudResult r =
      generateBaud({c.mhz, c.baud, c.doubled, c.uart, c.nineBits, c.generator, c.twelveT}, lang,
                   Language::English);
  ASSERT_TRUE(r.ok);
  std::string failure;
  const auto regs = runInit(r.text, lang, failure);
  ASSERT_TRUE(failure.empty()) << failure << "\n" << r.text;
  for (const auto& [name, value] : c.expected) {
    ASSERT_TRUE(regs.contains(name)) << name;
    EXPECT_EQ(regs.at(name), value) << name << "\n" << r.text;
  }
  // Ties the displayed error to what the chip would do. A wrong clock or doubler bit can show up
  // here even when its register is not among the expected ones.
  EXPECT_EQ(deviationFromRegisters(c, regs), r.deviation) << r.text;
}

// Presets AUXR 0x22, TMOD 0x55, IE 0x08 (ET1), S3CON 0x40, T4T3M 0x11.
const BaudCase kBaudCases[] = {
    {"11.0592",
     "9600",
     0,
     2,
     false,
     false,
     false,
     {{"SCON", 0x50},
      {"TL1", 0xE0},
      {"TH1", 0xFE},
      {"TMOD", 0x05},
      {"AUXR", 0x62},
      {"IE", 0},
      {"TCON", 0xE0}}},
    {"11.0592",
     "9600",
     0,
     0,
     true,
     true,
     true,
     {{"PCON", 0x80},
      {"SCON", 0xD0},
      {"TL1", 0xFA},
      {"TH1", 0xFA},
      {"TMOD", 0x25},
      {"AUXR", 0x22}}},
    {"22.1184", "19200", 0, 1, false, false, false, {{"BRT", 0xDC}, {"AUXR", 0x37}, {"PCON", 0}}},
    {"11.0592", "9600", 1, 1, true, true, false, {{"S2CON", 0x50}, {"BRT", 0xFA}, {"AUXR", 0x3A}}},
    {"11.0592",
     "115200",
     2,
     3,
     false,
     false,
     false,
     {{"S2CON", 0x50}, {"T2L", 0xE8}, {"T2H", 0xFF}}},
    {"11.0592",
     "115200",
     3,
     3,
     false,
     false,
     false,
     {{"S3CON", 0x10}, {"T2L", 0xE8}, {"AUXR", 0x36}}},
    {"11.0592",
     "57600",
     3,
     4,
     true,
     false,
     true,
     {{"S3CON", 0xD0}, {"T3L", 0xFC}, {"T3H", 0xFF}, {"T4T3M", 0x19}}},
    {"24",
     "4800",
     4,
     5,
     false,
     false,
     false,
     {{"S4CON", 0x50}, {"T4L", 0x1E}, {"T4H", 0xFB}, {"T4T3M", 0xB1}}},
};

// Each case runs in each of the three languages, so one set of expected values has to hold for all
// of them.
INSTANTIATE_TEST_SUITE_P(UartsAndLanguages, S51Baud,
                         ::testing::Combine(::testing::ValuesIn(kBaudCases),
                                            ::testing::ValuesIn(kLangs)));

}  // namespace
}  // namespace vor
