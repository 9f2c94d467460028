/*
 * Turns a wanted delay into a routine of NOPs or counted loops. generateDelay converts the typed
 * texts to clocks and then to counting units, planDelay picks the shape and fills the units left
 * over with NOPs, searchCounts finds the counter values, and routineText writes the result. The
 * cost figures, the limit tables and the written instructions describe the same code, so a change
 * to one has to be carried through the others. There is no shared state; everything travels in the
 * request, plan and result.
 */
#include "tools/delay/DelayCalc.h"

#include <cmath>

#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kTooLong{
    "No delay routine can take this long: three loops reach at most %s clocks at these "
    "settings !",
    "延时太长, 三重循环最多只能延时 %s 个时钟 !"};
constexpr MessagePair kNegative{"The delay cannot be negative !", "延时不能为负数 !"};

// Rows follow indexOf, and each limit is inclusive. A nopRoutine limit must be high enough that
// the next count still pays for one loop and at least one step, and a oneLoop limit low enough
// that no more than 256 steps are needed.
constexpr std::array<DelayLimits, 3> kAsmLimits{{
    {3, 11, 512, 131072},
    {9, 24, 1280, 327680},
    {7, 20, 1280, 327680},
}};
constexpr std::array<DelayLimits, 3> kKeilCLimits{{
    {3, 6, 512, 131072},
    {9, 15, 512, 131072},
    {7, 13, 512, 131072},
}};

// VOR-QA counts machine cycles of 12 clocks.
int units(std::string_view mnemonic, TimingClass cls) {
  const int clocks = clocksOf(mnemonic, cls);
  return cls == TimingClass::QA ? clocks / 12 : clocks;
}

std::size_t indexOf(TimingClass cls) {
  return cls == TimingClass::QA ? 0 : cls == TimingClass::QB ? 1 : 2;
}

// The smallest step count not below n the counters can make, searched in the page's order.
void searchCounts(DelayPlan& plan, uint64_t n) {
  if (plan.loops == 1) {
    plan.counts = {static_cast<uint32_t>(n), 0, 0};
    plan.steps = n;
    return;
  }
  const uint64_t perOuter = plan.loops == 2 ? 257 : 65793;
  const uint64_t base = plan.loops == 2 ? 256 : 66048;
  // steps grow with (a, b, c) in search order; steps(a, 256, 256) = perOuter * a.
  uint64_t a = 1;
  while (perOuter * a < n) ++a;
  // An outer counter holds at most 256 passes. The counts stay 0 here, so the plan must not be
  // written out.
  if (a > 256) {
    plan.reachable = false;
    return;
  }
  // With a at least 1 the sum is larger than base, so the unsigned subtraction cannot wrap. Two
  // loops ignore c.
  const auto steps = [&](uint64_t b, uint64_t c) {
    return plan.loops == 2 ? 257 * a + b - base : 65793 * a + 257 * b + c - base;
  };
  for (uint64_t b = 1; b <= 256; ++b) {
    if (plan.loops == 2) {
      // For n = 1000, a is 4 (257 * 4 = 1028) and b is 228, which is exact. For n = 258, a is 2
      // and even b = 1 gives 259, so the result can be one step too long.
      if (steps(b, 0) >= n) {
        plan.counts = {static_cast<uint32_t>(a), static_cast<uint32_t>(b), 0};
        plan.steps = steps(b, 0);
        return;
      }
      continue;
    }
    for (uint64_t c = 1; c <= 256; ++c) {
      // For n = 70000 the search ends at a = 2, b = 17, c = 93: 65538 + 4369 + 93 = 70000.
      if (steps(b, c) >= n) {
        plan.counts = {static_cast<uint32_t>(a), static_cast<uint32_t>(b),
                       static_cast<uint32_t>(c)};
        plan.steps = steps(b, c);
        return;
      }
    }
  }
}

// 256 is written as 0: the counter is decremented before it is tested, so 0 wraps to 255 and runs
// 256 passes.
std::string counterText(uint32_t value) {
  return std::to_string(value & 0xFF);
}

// The routine's body lines in the assembly dialects (A51 with 30H and NEXT; sdas with 0x30 and a
// local label, so that several routines can share one file).
void writeAsmBody(std::string& out, const DelayPlan& plan, bool sdas) {
  const char* const regs[3] = {sdas ? "0x30" : "30H", sdas ? "0x31" : "31H", sdas ? "0x32" : "32H"};
  const std::string label = sdas ? "00001$" : "NEXT";
  if (plan.shape == DelayShape::NopRoutine) {
    for (uint32_t i = 0; i < plan.nopLines; ++i) out += "\tNOP\r\n";
    out += "\tRET\r\n";
    return;
  }
  for (uint32_t i = 0; i < plan.filler; ++i) out += "\tNOP\r\n";
  // The counters live in fixed RAM bytes, so their old contents are saved here and restored in
  // reverse order, as the stack demands.
  for (int i = 0; i < plan.loops; ++i) out += std::string("\tPUSH ") + regs[i] + "\r\n";
  for (int i = 0; i < plan.loops; ++i) {
    out += std::string("\tMOV ") + regs[i] + ",#" + counterText(plan.counts[i]) + "\r\n";
  }
  out += label + ":\r\n";
  // The innermost counter comes first and every DJNZ returns to the one label. The counters are
  // not reloaded, which is what the formulas in searchCounts rely on.
  for (int i = plan.loops - 1; i >= 0; --i) {
    out += std::string("\tDJNZ ") + regs[i] + "," + label + "\r\n";
  }
  for (int i = plan.loops - 1; i >= 0; --i) out += std::string("\tPOP ") + regs[i] + "\r\n";
  out += "\tRET\r\n";
}

void writeKeilCBody(std::string& out, const DelayPlan& plan) {
  if (plan.shape == DelayShape::NopRoutine) {
    for (uint32_t i = 0; i < plan.nopLines; ++i) out += "\t_nop_();\r\n";
    out += "}\r\n";
    return;
  }
  static constexpr const char* kDeclarations[3] = {"\tunsigned char i;\r\n\r\n",
                                                   "\tunsigned char i, j;\r\n\r\n",
                                                   "\tunsigned char i, j, k;\r\n\r\n"};
  static constexpr char kNames[3] = {'i', 'j', 'k'};
  out += kDeclarations[plan.loops - 1];
  for (uint32_t i = 0; i < plan.filler; ++i) out += "\t_nop_();\r\n";
  for (int i = 0; i < plan.loops; ++i) {
    out += std::string("\t") + kNames[i] + " = " + counterText(plan.counts[i]) + ";\r\n";
  }
  // The inner counters are set once, before the loops, so they start later passes at 0 just as in
  // the assembly. Moving an assignment inside a loop would change the timing.
  if (plan.loops == 1) {
    out += "\twhile (--i);\r\n";
  } else if (plan.loops == 2) {
    out += "\tdo\r\n\t{\r\n\t\twhile (--j);\r\n\t} while (--i);\r\n";
  } else {
    out +=
        "\tdo\r\n\t{\r\n\t\tdo\r\n\t\t{\r\n\t\t\twhile (--k);\r\n\t\t} while (--j);\r\n\t} while "
        "(--i);\r\n";
  }
  out += "}\r\n";
}

std::string routineText(const DelayRequest& request, const std::string& frequency,
                        const DelayPlan& plan, CodeLang lang) {
  std::string out;
  // Inline NOPs have no call or return to pay for, so they get no header. A count of 0 gives empty
  // text.
  if (plan.shape == DelayShape::Inline) {
    const char* nop = lang == CodeLang::C51    ? "\t_nop_();\r\n"
                      : lang == CodeLang::Sdcc ? "\t__asm nop __endasm;\r\n"
                                               : "\tNOP\r\n";
    for (uint32_t i = 0; i < plan.nopLines; ++i) out += nop;
    return out;
  }
  // The name needs a whole number, since a label or function name cannot hold a decimal point; the
  // delay itself is computed from the decimal value.
  const std::string length = std::to_string(plainInteger(request.intervalText));
  const bool ms = request.milliseconds;
  switch (lang) {
    case CodeLang::A51:
      out = "DELAY" + length + (ms ? "MS" : "US") + ":\t\t\t;@" + frequency + "MHz\r\n";
      writeAsmBody(out, plan, false);
      break;
    case CodeLang::Sdas:
      out = "DELAY" + length + (ms ? "MS" : "US") + "::\t\t;@" + frequency + "MHz\r\n";
      writeAsmBody(out, plan, true);
      break;
    case CodeLang::C51:
      out = "void Delay" + length + (ms ? "ms" : "us") + "()\t\t//@" + frequency + "MHz\r\n{\r\n";
      writeKeilCBody(out, plan);
      break;
    case CodeLang::Sdcc:
      // A naked function: SDCC adds neither prologue nor return, so every cycle is counted here.
      out = "void Delay" + length + (ms ? "ms" : "us") + "(void) __naked\t\t//@" + frequency +
            "MHz\r\n{\r\n\t__asm\r\n";
      writeAsmBody(out, plan, true);
      out += "\t__endasm;\r\n}\r\n";
      break;
  }
  return out;
}

}  // namespace

DelayCosts delayCosts(TimingClass cls, bool keilC) {
  DelayCosts costs;
  const int call = units("LCALL addr16", cls);
  const int ret = units("RET", cls);
  costs.nopRoutine = call + ret;
  // Per counter: A51 saves a RAM byte, loads it and restores it; Keil C loads a register.
  const int perCounter =
      keilC ? units("MOV Rn,#data", cls)
            : units("PUSH direct", cls) + units("MOV direct,#data", cls) + units("POP direct", cls);
  // If LCALL, PUSH, MOV, POP and RET each take 2 units, one assembly loop costs 2 + 6 + 2 = 10 and
  // two loops cost 16.
  for (int k = 0; k < 3; ++k) costs.loops[k] = call + (k + 1) * perCounter + ret;
  costs.step = units(keilC ? "DJNZ Rn,rel" : "DJNZ direct,rel", cls);
  return costs;
}

DelayLimits delayLimits(TimingClass cls, bool keilC) {
  return (keilC ? kKeilCLimits : kAsmLimits)[indexOf(cls)];
}

DelayPlan planDelay(uint32_t units, TimingClass cls, bool keilC) {
  const DelayCosts costs = delayCosts(cls, keilC);
  const DelayLimits limits = delayLimits(cls, keilC);
  DelayPlan plan;
  plan.units = units;
  if (units <= limits.inlineNops) {
    plan.shape = DelayShape::Inline;
    plan.nopLines = units;
    plan.achieved = units;
    return plan;
  }
  if (units <= limits.nopRoutine) {
    plan.shape = DelayShape::NopRoutine;
    // Unsigned: the limits must ensure that units is not below the cost of call and return.
    plan.nopLines = units - static_cast<uint32_t>(costs.nopRoutine);
    plan.achieved = units;
    return plan;
  }
  plan.loops = units <= limits.oneLoop ? 1 : units <= limits.twoLoops ? 2 : 3;
  plan.shape = plan.loops == 1   ? DelayShape::OneLoop
               : plan.loops == 2 ? DelayShape::TwoLoops
                                 : DelayShape::ThreeLoops;
  const uint32_t overhead = static_cast<uint32_t>(costs.loops[plan.loops - 1]);
  const uint32_t step = static_cast<uint32_t>(costs.step);
  uint32_t rest = units - overhead;
  // Each filler NOP counts as one unit. With an overhead of 10 and a step of 2, 101 units leave
  // 91, so one NOP is added and 45 steps remain.
  while (rest % step != 0) {
    ++plan.filler;
    --rest;
  }
  searchCounts(plan, rest / step);
  plan.achieved = overhead + plan.filler + step * plan.steps;
  return plan;
}

uint64_t longestDelay(TimingClass cls, bool keilC) {
  const DelayCosts costs = delayCosts(cls, keilC);
  // The step formula with all three counters at 256, which comes to 16843008.
  const uint64_t steps = 65793ull * 256 + 257 * 256 + 256 - 66048;
  return static_cast<uint64_t>(costs.loops[2]) + static_cast<uint64_t>(costs.step) * steps;
}

DelayResult generateDelay(const DelayRequest& request, CodeLang lang) {
  DelayResult result;
  result.frequencyText = request.frequencyText;
  double hz = decimalValue(request.frequencyText) * 1000000.0;
  if (hz < 1000) {
    result.frequencyText = "1";
    hz = 1000000.0;
  }
  const double seconds =
      decimalValue(request.intervalText) * (request.milliseconds ? 0.001 : 0.000001);
  // The half rounds to the nearest clock: 100 us at 11.0592 MHz is 1105.92 and becomes 1106. On QA
  // that is 92 whole units, so 1104 clocks are achieved.
  const double clocks = seconds * hz + 0.5;
  // SDCC's C output wraps the assembly body, so only C51 uses the Keil costs.
  const bool keilC = lang == CodeLang::C51;
  const uint64_t perUnit = request.cls == TimingClass::QA ? 12 : 1;
  const uint64_t longest = longestDelay(request.cls, keilC);
  const auto tooLong = [&] {
    const std::string most = std::to_string(longest * perUnit);
    result.error = formatPair(kTooLong, most.c_str());
    return result;
  };
  if (clocks < 0) {
    result.error = {std::string(kNegative.en), std::string(kNegative.zh)};
    return result;
  }
  // This test and the one for negative values must come before the cast, because converting a
  // double outside the range of uint32_t is undefined.
  if (clocks >= 4294967296.0) return tooLong();
  result.clocks = static_cast<uint32_t>(clocks);
  const uint32_t units = static_cast<uint32_t>(result.clocks / perUnit);
  result.plan = planDelay(units, request.cls, keilC);
  if (!result.plan.reachable) return tooLong();
  result.achievedClocks = result.plan.achieved * perUnit;
  result.text = routineText(request, result.frequencyText, result.plan, lang);
  result.ok = true;
  return result;
}

}  // namespace vor
