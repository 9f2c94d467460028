/*
 * Checks the timer calculator with an 11.0592 MHz clock. A request goes through generateTimer,
 * which turns the interval into a rounded tick count, subtracts that from the timer's range to get
 * the start value, and writes an init routine around the register bytes. The tests follow the same
 * path: first the numbers, then the exact routine text for each code language, then requests that
 * must be refused. The last test covers the lookup functions that tell which modes, clock choices
 * and ranges belong to a timer.
 */
#include <gtest/gtest.h>

#include "tools/timer/TimerCalc.h"

namespace vor {
namespace {

// Unit 0 is microseconds and 1 is milliseconds. The data value picks the timer but is not its
// number: 5 yields Timer4. With twelveT the timer counts once every 12 clocks.
TimerResult timer(const char* interval, int unit, int data, int mode, bool twelveT,
                  CodeLang code = CodeLang::C51, Language lang = Language::English) {
  return generateTimer({"11.0592", interval, unit, data, mode, twelveT}, code, lang);
}

TEST(TimerCalc, WorkedExamples) {
  struct Case {
    const char* interval;
    int unit, data, mode;
    bool twelveT;
    int ticks, low, high;
    const char* deviation;
  };
  // Row one: 11.0592 MHz times 1 ms is 11059.2, rounded to 11059 ticks; 65536 - 11059 = 54477 =
  // 0xD4CD. Row two divides by 12: 921.6 becomes 922, and 0.4 off 921.6 is the 0.04% deviation.
  // The last row has an 8-bit range: 256 - 92 = 164 = 0xA4.
  const Case cases[] = {
      {"1", 1, 0, 4, false, 11059, 0xCD, 0xD4, "0.00%"},
      {"1", 1, 0, 4, true, 922, 0x66, 0xFC, "0.04%"},
      {"1", 1, 0, 0, true, 922, 0x30, 0xE3, "0.04%"},
      {"100", 0, 0, 2, true, 92, 0xA4, 0x00, "0.17%"},
  };
  for (const Case& c : cases) {
    const TimerResult r = timer(c.interval, c.unit, c.data, c.mode, c.twelveT);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.ticks, c.ticks);
    EXPECT_EQ(r.low, c.low);
    EXPECT_EQ(r.high, c.high);
    EXPECT_EQ(r.deviation, c.deviation);
  }
  // Mode 0 of Timer0 has a 13-bit range: 8192 - 922 = 7270.
  EXPECT_EQ(timer("1", 1, 0, 0, true).value, 7270);
}

TEST(TimerCalc, WritesTheRoutineInEachLanguage) {
  // In mode 2 both registers receive 0xA4, although the result's high byte is 0 for this request:
  // TH0 holds the reload value. Tabs and CRLF line ends are part of the compared text.
  EXPECT_EQ(timer("100", 0, 0, 2, true).text,
            "void Timer0Init(void)\t\t//100us@11.0592MHz\r\n{\r\n"
            "\tAUXR &= 0x7F;\t\t//Timer clock is 12T mode\r\n"
            "\tTMOD &= 0xF0;\t\t//Set timer work mode\r\n"
            "\tTMOD |= 0x02;\t\t//Set timer work mode\r\n"
            "\tTL0 = 0xA4;\t\t//Initial timer value\r\n"
            "\tTH0 = 0xA4;\t\t//Set reload value\r\n"
            "\tTF0 = 0;\t\t//Clear TF0 flag\r\n"
            "\tTR0 = 1;\t\t//Timer0 start run\r\n}\r\n");
  // Timer2 reloads from RCAP2L and RCAP2H, so the routine writes the start value twice. The
  // leading 0 in 0FCH is needed because an assembler would take FCH for a symbol.
  EXPECT_EQ(timer("1", 1, 2, 0, true, CodeLang::A51).text,
            "TIMER2INIT:\t\t\t;1ms@11.0592MHz\r\n"
            "\tMOV T2MOD,#0\t\t;Initial timer work mode register\r\n"
            "\tMOV T2CON,#0\t\t;Initial timer control register\r\n"
            "\tMOV TL2,#066H\t\t;Initial timer value\r\n"
            "\tMOV TH2,#0FCH\t\t;Initial timer value\r\n"
            "\tMOV RCAP2L,#066H\t;Set reload value\r\n"
            "\tMOV RCAP2H,#0FCH\t;Set reload value\r\n"
            "\tSETB TR2\t\t;Timer2 start run\r\n\tRET\r\n");
  // Timer1 uses the upper half of TMOD, so the mask is 0FH and mode 1 becomes 10H. The language
  // changes only the comments, not the instructions.
  EXPECT_EQ(timer("1", 1, 1, 1, false, CodeLang::A51, Language::Chinese).text,
            "TIMER1INIT:\t\t\t;1毫秒@11.0592MHz\r\n"
            "\tORL AUXR,#40H\t\t;定时器时钟1T模式\r\n"
            "\tANL TMOD,#0FH\t\t;设置定时器模式\r\n"
            "\tORL TMOD,#10H\t\t;设置定时器模式\r\n"
            "\tMOV TL1,#0CDH\t\t;设置定时初值\r\n"
            "\tMOV TH1,#0D4H\t\t;设置定时初值\r\n"
            "\tCLR TF1\t\t\t;清除TF1标志\r\n"
            "\tSETB TR1\t\t;定时器1开始计时\r\n\tRET\r\n");
  const std::string t4 = timer("1", 1, 5, 0, true, CodeLang::Sdas).text;
  EXPECT_EQ(t4,
            "TIMER4INIT::\t\t;1ms@11.0592MHz\r\n"
            "\tANL T4T3M,#0xDF\t\t;Timer clock is 12T mode\r\n"
            "\tMOV T4L,#0x66\t\t;Initial timer value\r\n"
            "\tMOV T4H,#0xFC\t\t;Initial timer value\r\n"
            "\tORL T4T3M,#0x80\t\t;Timer4 start run\r\n\tRET\r\n");
  // SDCC compiles the same C.
  EXPECT_EQ(timer("5", 1, 3, 0, false, CodeLang::Sdcc).text,
            timer("5", 1, 3, 0, false, CodeLang::C51).text);
}

TEST(TimerCalc, RefusesWhatTheTimerCannotCount) {
  // 10 ms at 12T needs 9216 ticks, more than the 8192 that mode 0 can count.
  const TimerResult tooLong = timer("10", 1, 0, 0, true);
  EXPECT_FALSE(tooLong.ok);
  EXPECT_EQ(tooLong.error.en, "Cannot generate specified interval by current settings !");
  EXPECT_TRUE(tooLong.deviation.empty());
  EXPECT_FALSE(timer("-1", 1, 0, 1, false).ok);
  EXPECT_FALSE(timer("1e9", 2, 0, 1, false).ok);  // beyond 32 bits: must not wrap
  EXPECT_FALSE(timer("1", 1, 1, 4, false).ok);    // a mode Timer1 does not have
  // Nothing to count is accepted: the timer runs its full range.
  const TimerResult none = timer("0", 0, 0, 1, false);
  ASSERT_TRUE(none.ok);
  EXPECT_EQ(none.value, 65536);
  // A deviation relative to an interval of zero has no value, so dashes stand in for the
  // percentage.
  EXPECT_EQ(none.deviation, "--");
}

TEST(TimerCalc, TimerChoiceSetsModesAndClock) {
  // Fatal, because the next line indexes the sixth entry.
  ASSERT_EQ(timerChoices().size(), 6u);
  EXPECT_EQ(timerChoices()[5].data, 2);
  // Data values 2 and 3 both mean Timer2. Value 2 is the form with a fixed 12T clock, as the
  // checks on timerModes(2) show.
  EXPECT_EQ(timerNumber(3), 2);
  EXPECT_EQ(timerNumber(2), 2);
  const TimerModes t0 = timerModes(0);
  EXPECT_EQ(t0.modes.size(), 5u);
  EXPECT_EQ(t0.selected, 4);
  const TimerModes m12 = timerModes(2);
  EXPECT_TRUE(m12.twelveT);
  EXPECT_FALSE(m12.clockChoice);
  EXPECT_FALSE(timerModes(4).twelveT);
  EXPECT_TRUE(timerModes(4).clockChoice);
  EXPECT_EQ(timerRange(1, 3), 65536);
  EXPECT_EQ(timerRange(0, 3), 256);
}

}  // namespace
}  // namespace vor
