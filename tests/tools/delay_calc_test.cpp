/*
 * Checks the delay routine generator, from the clock count of an interval to the exact text in
 * Keil C, A51 and SDCC. generateDelay() turns frequency and interval into clocks, planDelay()
 * picks the smallest fitting shape (inline NOPs, a NOP routine, or one to three nested loops) with
 * its loop counts and filler NOPs, and delayCosts() supplies the overhead and step costs behind
 * that choice. The tests call these layers separately, so a wrong number can be traced to its
 * layer. Expected values depend on the timing class and on whether the loops are compiled C or
 * assembly.
 */
#include <gtest/gtest.h>

#include "tools/delay/DelayCalc.h"

namespace vor {
namespace {

DelayResult delay(const char* mhz, const char* interval, bool ms, TimingClass cls, CodeLang lang) {
  return generateDelay({mhz, interval, ms, cls}, lang);
}

TEST(DelayCalc, WorkedExamples) {
  // For two loops the inner DJNZ runs b times in the first pass and 256 times in the others, so
  // the step count is 257a + b - 256.
  struct Case {
    const char* mhz;
    const char* interval;
    bool ms;
    TimingClass cls;
    CodeLang lang;
    DelayShape shape;
    uint32_t filler;
    std::array<uint32_t, 3> counts;
  };
  // First row: 11 and 190 make 257 * 11 + 190 - 256 = 2761 steps; at 4 clocks each, plus 12
  // overhead and 3 filler, that is 11059. The assembly row has 2207 steps of 5 plus 24, the same
  // 11059. The QA rows count machine cycles of 12 clocks: 497 * 2 + 6 = 1000 for 1 ms at 12 MHz.
  const Case cases[] = {
      {"11.0592", "1", true, TimingClass::QC, CodeLang::C51, DelayShape::TwoLoops, 3, {11, 190, 0}},
      {"11.0592", "1", true, TimingClass::QC, CodeLang::A51, DelayShape::TwoLoops, 0, {9, 150, 0}},
      {"11.0592",
       "100",
       false,
       TimingClass::QC,
       CodeLang::C51,
       DelayShape::TwoLoops,
       2,
       {2, 15, 0}},
      {"11.0592",
       "100",
       false,
       TimingClass::QC,
       CodeLang::A51,
       DelayShape::OneLoop,
       0,
       {218, 0, 0}},
      {"12", "1", true, TimingClass::QA, CodeLang::C51, DelayShape::TwoLoops, 0, {2, 239, 0}},
      {"12", "1", true, TimingClass::QA, CodeLang::A51, DelayShape::TwoLoops, 0, {2, 234, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mhz) + " " + c.interval);
    const DelayResult r = delay(c.mhz, c.interval, c.ms, c.cls, c.lang);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.plan.shape, c.shape);
    EXPECT_EQ(r.plan.filler, c.filler);
    EXPECT_EQ(r.plan.counts, c.counts);
  }
  // The product is rounded to the nearest clock: 11059.2 becomes 11059 and 1105.92 becomes 1106.
  EXPECT_EQ(delay("11.0592", "1", true, TimingClass::QC, CodeLang::C51).clocks, 11059u);
  EXPECT_EQ(delay("11.0592", "100", false, TimingClass::QC, CodeLang::C51).clocks, 1106u);
}

TEST(DelayCalc, WritesTheRoutinesTextsExactly) {
  // The three _nop_() lines are the filler of 3 from the first worked example; without them the
  // routine would end 3 clocks early.
  EXPECT_EQ(delay("11.0592", "1", true, TimingClass::QC, CodeLang::C51).text,
            "void Delay1ms()\t\t//@11.0592MHz\r\n{\r\n\tunsigned char i, j;\r\n\r\n"
            "\t_nop_();\r\n\t_nop_();\r\n\t_nop_();\r\n\ti = 11;\r\n\tj = 190;\r\n"
            "\tdo\r\n\t{\r\n\t\twhile (--j);\r\n\t} while (--i);\r\n}\r\n");
  // 100 us on VOR-QC: one loop in A51.
  EXPECT_EQ(delay("11.0592", "100", false, TimingClass::QC, CodeLang::A51).text,
            "DELAY100US:\t\t\t;@11.0592MHz\r\n\tPUSH 30H\r\n\tMOV 30H,#218\r\nNEXT:\r\n"
            "\tDJNZ 30H,NEXT\r\n\tPOP 30H\r\n\tRET\r\n");
  // Three loops in Keil C.
  const DelayResult three = delay("11.0592", "100", true, TimingClass::QC, CodeLang::C51);
  EXPECT_EQ(three.plan.shape, DelayShape::ThreeLoops);
  EXPECT_NE(three.text.find("\tunsigned char i, j, k;\r\n\r\n"), std::string::npos);
  EXPECT_NE(three.text.find("\t\t\twhile (--k);\r\n\t\t} while (--j);\r\n\t} while (--i);\r\n}"),
            std::string::npos);
  // SDCC: the assembly routine in a naked C function, with a local label.
  const DelayResult sdcc = delay("11.0592", "100", false, TimingClass::QC, CodeLang::Sdcc);
  // A naked function gets no compiler prologue or return, so the text must bring its own RET. PUSH
  // and POP keep the caller's byte at 0x30, and the count 218 equals A51's because the
  // instructions are the same: 16 + 218 * 5 = 1106.
  EXPECT_EQ(sdcc.text,
            "void Delay100us(void) __naked\t\t//@11.0592MHz\r\n{\r\n\t__asm\r\n\tPUSH 0x30\r\n"
            "\tMOV 0x30,#218\r\n00001$:\r\n\tDJNZ 0x30,00001$\r\n\tPOP 0x30\r\n\tRET\r\n"
            "\t__endasm;\r\n}\r\n");
}

TEST(DelayCalc, ShapeCostsComeFromTheInstructionTable) {
  struct Case {
    TimingClass cls;
    bool keilC;
    DelayCosts costs;
  };
  // The fields are the overhead of the NOP routine, the overhead for one, two and three loops, and
  // the cost of one loop step. Assembly pays more per extra loop because it saves and restores the
  // counter byte: 8 more on QC, against 2 in Keil C.
  const Case cases[] = {
      {TimingClass::QA, false, {4, {10, 16, 22}, 2}},
      {TimingClass::QB, false, {10, {20, 30, 40}, 5}},
      {TimingClass::QC, false, {8, {16, 24, 32}, 5}},
      {TimingClass::QA, true, {4, {5, 6, 7}, 2}},
      {TimingClass::QB, true, {10, {12, 14, 16}, 4}},
      {TimingClass::QC, true, {8, {10, 12, 14}, 4}},
  };
  for (const Case& c : cases) {
    const DelayCosts got = delayCosts(c.cls, c.keilC);
    EXPECT_EQ(got.nopRoutine, c.costs.nopRoutine);
    EXPECT_EQ(got.loops, c.costs.loops);
    EXPECT_EQ(got.step, c.costs.step);
  }
}

TEST(DelayCalc, ShapesChangeAfterTheirLimits) {
  // At a limit the smaller shape is used.
  EXPECT_EQ(planDelay(1280, TimingClass::QB, false).shape, DelayShape::OneLoop);
  // The limit 1280 is 5 * 256, although one loop with its overhead could reach 20 + 1280 = 1300.
  // Just past the limit the second loop comes in.
  EXPECT_EQ(planDelay(1281, TimingClass::QB, false).shape, DelayShape::TwoLoops);
  // A NOP routine on QB costs 10 before its first NOP, so 9 has to be made inline.
  EXPECT_EQ(planDelay(9, TimingClass::QB, false).shape, DelayShape::Inline);
  EXPECT_EQ(planDelay(24, TimingClass::QB, false).shape, DelayShape::NopRoutine);
  // 24 - 10 overhead leaves 14 NOPs. The shortest one-loop routine would take 20 + 5 = 25, one too
  // many.
  EXPECT_EQ(planDelay(24, TimingClass::QB, false).nopLines, 14u);
  EXPECT_EQ(planDelay(131073, TimingClass::QA, true).shape, DelayShape::ThreeLoops);
  // The inline shape has no header; nothing at all for no delay.
  std::string fiveNops;
  // 5 us at 1 MHz is 5 clocks, below the 8 that a NOP routine costs on QC, so bare one-clock NOPs
  // are expected.
  for (int i = 0; i < 5; ++i) fiveNops += "\tNOP\r\n";
  EXPECT_EQ(delay("1", "5", false, TimingClass::QC, CodeLang::A51).text, fiveNops);
  EXPECT_EQ(delay("12", "0", false, TimingClass::QC, CodeLang::C51).text, "");
}

TEST(DelayCalc, LoopSearchFindsTheSmallestReachableStepCount) {
  // Brute force in the page's search order over the counts the two loops can make.
  for (TimingClass cls : {TimingClass::QA, TimingClass::QC}) {
    for (uint32_t units : {513u, 1000u, 5000u, 11059u, 77777u, 131072u}) {
      const DelayPlan plan = planDelay(units, cls, cls == TimingClass::QA);
      // The formula below holds for two nested loops; a plan of another shape has nothing to
      // compare with it.
      if (plan.loops != 2) continue;
      const DelayCosts costs = delayCosts(cls, cls == TimingClass::QA);
      const uint64_t wanted = (units - costs.loops[1] - plan.filler) / costs.step;
      uint64_t best = 0;
      // best can use 0 for "not found" because the smallest count, with a and b both 1, is 2.
      for (uint64_t a = 1; a <= 256 && best == 0; ++a) {
        for (uint64_t b = 1; b <= 256; ++b) {
          // Counts rise steadily in this order: a given a ends at 257a and the next one starts at
          // 257a + 2. The first count that is large enough is therefore also the smallest.
          if (257 * a + b - 256 >= wanted) {
            best = 257 * a + b - 256;
            break;
          }
        }
      }
      EXPECT_EQ(plan.steps, best) << units;
      // When the wanted count falls in a gap the plan overshoots, but it must never be shorter
      // than asked.
      EXPECT_GE(plan.achieved, units);
    }
  }
  // N = 257a + 1 cannot be made: the next count is.
  DelayPlan plan;
  // At 1314 units (1314 - 24) / 5 = 258 = 257 + 1, which falls in the gap, so the plan takes 259
  // steps. If no gap were met, the last plan would fail the check after the loop.
  for (uint32_t units = 1300; units < 1500; ++units) {
    plan = planDelay(units, TimingClass::QC, false);
    if (plan.steps != (units - 24 - plan.filler) / 5) break;
  }
  EXPECT_EQ(plan.steps % 257, 2u);
}

TEST(DelayCalc, ClampsTheFrequencyAndRefusesWhatNoShapeReaches) {
  // The frequency is raised to 1 MHz, so 10 us make 10 clocks; the text that is no number in the
  // next check ends at 1 MHz as well.
  const DelayResult slow = delay("0.0001", "10", false, TimingClass::QC, CodeLang::C51);
  EXPECT_EQ(slow.frequencyText, "1");
  EXPECT_EQ(slow.clocks, 10u);
  EXPECT_EQ(delay("abc", "1", true, TimingClass::QC, CodeLang::A51).text.substr(0, 16),
            "DELAY1MS:\t\t\t;@1M");
  EXPECT_EQ(delay("12", "1.5", true, TimingClass::QC, CodeLang::C51).text.substr(0, 15),
            "void Delay0ms()");

  // The longest three-loop routine is made exactly; one clock more is refused.
  const uint64_t longest = longestDelay(TimingClass::QC, false);
  const DelayPlan at = planDelay(static_cast<uint32_t>(longest), TimingClass::QC, false);
  EXPECT_TRUE(at.reachable);
  EXPECT_EQ(at.counts, (std::array<uint32_t, 3>{256, 256, 256}));
  // 5 clocks are one whole loop step in the QC assembly costs.
  EXPECT_FALSE(planDelay(static_cast<uint32_t>(longest + 5), TimingClass::QC, false).reachable);
  const DelayResult tooLong = delay("40", "3", false, TimingClass::QC, CodeLang::C51);
  EXPECT_TRUE(tooLong.ok);
  // 40 MHz for 10 s is 400 million clocks, while three full loops make about 84 million. The count
  // still fits 32 bits, so it is the reach of the shapes that refuses it.
  const DelayResult refused = delay("40", "10000", true, TimingClass::QC, CodeLang::A51);
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(refused.text.empty());
  EXPECT_NE(refused.error.en.find("at most"), std::string::npos);
  EXPECT_FALSE(delay("40", "1e12", true, TimingClass::QA, CodeLang::C51).ok);
  EXPECT_FALSE(delay("40", "-5", true, TimingClass::QA, CodeLang::C51).ok);
}

}  // namespace
}  // namespace vor
