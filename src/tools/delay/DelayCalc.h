#pragma once
// The software delay calculator: a delay turned into clocks, a code shape chosen for it, loop
// counts searched so that the routine, call and return included, comes as close to the delay as
// the shape allows, and the routine written out.
#include <array>
#include <cstdint>
#include <string>

#include "support/MessagePair.h"
#include "tools/common/CalcText.h"
#include "tools/instructions/InstructionTable.h"

namespace vor {

enum class DelayShape { Inline, NopRoutine, OneLoop, TwoLoops, ThreeLoops };

// What a shape costs, in the class's counting units (machine cycles on VOR-QA, clocks on the
// others): the fixed part of each shape and one loop step. Worked out from the instruction table.
struct DelayCosts {
  int nopRoutine = 0;          // call and return
  std::array<int, 3> loops{};  // one, two, three loops: call, counter set-up, return
  int step = 0;                // one decrement-and-branch
};

// The largest count each shape takes; above the two-loop limit the three-loop shape is used.
struct DelayLimits {
  uint32_t inlineNops = 0;
  uint32_t nopRoutine = 0;
  uint32_t oneLoop = 0;
  uint32_t twoLoops = 0;
};

// C shapes are those Keil C51 compiles the loops to; the assembly shapes serve A51 and both
// SDCC outputs (the SDCC C routine is the assembly routine inside the C function).
DelayCosts delayCosts(TimingClass cls, bool keilC);
DelayLimits delayLimits(TimingClass cls, bool keilC);

struct DelayPlan {
  DelayShape shape = DelayShape::Inline;
  uint32_t units = 0;     // the wanted count (M)
  uint32_t nopLines = 0;  // inline NOPs, or the NOPs of the NOP routine
  uint32_t filler = 0;    // NOPs before the loops
  int loops = 0;
  std::array<uint32_t, 3> counts{};  // counter values 1..256, outer first
  uint64_t steps = 0;                // loop steps the counters give
  uint64_t achieved = 0;             // units the code really takes
  bool reachable = true;             // false: more outer passes than a counter holds
};

DelayPlan planDelay(uint32_t units, TimingClass cls, bool keilC);

// The largest count a class reaches (three loops, every counter at 256).
uint64_t longestDelay(TimingClass cls, bool keilC);

struct DelayRequest {
  std::string frequencyText;  // MHz, as typed
  std::string intervalText;
  bool milliseconds = false;
  TimingClass cls = TimingClass::QC;
};

struct DelayResult {
  bool ok = false;
  std::string text;           // CR LF line ends
  std::string frequencyText;  // "1" when the typed frequency was below 1 kHz
  uint64_t clocks = 0;        // the wanted clock count
  uint64_t achievedClocks = 0;
  DelayPlan plan;
  OwnedMessage error;
};

DelayResult generateDelay(const DelayRequest& request, CodeLang lang);

}  // namespace vor
