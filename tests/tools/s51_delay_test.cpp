// The delay routines run on s51 for every class, shape and output language: the clocks from call
// to return must be those the calculator promised. s51 is a 12-clock core, so for VOR-QA its own
// count is compared; for every class the executed instructions are also counted by opcode and
// weighed with the instruction table.
#include <gtest/gtest.h>

#include "tools/S51Harness.h"
#include "tools/delay/DelayCalc.h"

namespace vor {
namespace {

// The opcodes the routines and the harness's call execute.
const std::map<int, std::string_view> kOpcodes{
    {0x00, "NOP"},         {0x12, "LCALL addr16"},     {0x22, "RET"},
    {0xC0, "PUSH direct"}, {0x75, "MOV direct,#data"}, {0xD5, "DJNZ direct,rel"},
    {0xD0, "POP direct"}};

struct Measured {
  uint64_t clocks = 0;   // s51's clocks from the call to the return
  uint64_t weighed = 0;  // the executed instructions weighed with the class's figures
  std::string problem;
};

Measured measure(s51::Run& run, TimingClass cls) {
  const std::string out = run.simulate(
      "break 0x0003\nbreak 0x0006\nrun\nstate\nrun\nstate\ndc 0x0100 0x0180\n"
      "statistic rom 0x0100 0x0180\n");
  Measured m;
  // The harness's call, once (stopping on it reads its opcode again).
  m.weighed = static_cast<uint64_t>(clocksOf("LCALL addr16", cls));
  static const std::regex kClocks(R"(Total time since last reset= \S+ sec \((\d+) clks\))");
  std::vector<uint64_t> clocks;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kClocks);
       it != std::sregex_iterator(); ++it) {
    clocks.push_back(std::stoull((*it)[1].str()));
  }
  if (clocks.size() != 2) {
    m.problem = "no clock counts in:\n" + out;
    return m;
  }
  m.clocks = clocks[1] - clocks[0];
  static const std::regex kReads(R"(rom\[0x([0-9a-f]+)\] writes=\s*\d+ \([^)]*\) reads=\s*(\d+))");
  std::map<int, uint64_t> reads;
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kReads); it != std::sregex_iterator();
       ++it) {
    reads[std::stoi((*it)[1].str(), nullptr, 16)] = std::stoull((*it)[2].str());
  }
  // Each executed instruction reads its opcode byte once.
  static const std::regex kDis(R"((?:^|\n)0x([0-9a-f]{4}) [ F?]{2} ([0-9a-f]{2})[ 0-9a-f]*[A-Z])");
  for (auto it = std::sregex_iterator(out.begin(), out.end(), kDis); it != std::sregex_iterator();
       ++it) {
    const int address = std::stoi((*it)[1].str(), nullptr, 16);
    const uint64_t times = reads[address];
    if (times == 0) continue;
    const int opcode = std::stoi((*it)[2].str(), nullptr, 16);
    const auto known = kOpcodes.find(opcode);
    if (known == kOpcodes.end()) {
      m.problem += "unexpected opcode " + (*it)[2].str() + " at " + (*it)[1].str() + "\n";
      continue;
    }
    m.weighed += times * static_cast<uint64_t>(clocksOf(known->second, cls));
  }
  return m;
}

struct Case {
  TimingClass cls;
  DelayShape shape;
  uint32_t units;  // machine cycles on VOR-QA, clocks on the others
};

class S51Delay : public ::testing::TestWithParam<std::tuple<Case, CodeLang>> {};

TEST_P(S51Delay, RoutineTakesThePromisedClocks) {
  if (!s51::available()) {
    GTEST_SKIP() << "s51, sdas8051, sdld or sdcc not installed";
  }
  const auto [c, lang] = GetParam();
  const uint64_t perUnit = c.cls == TimingClass::QA ? 12 : 1;
  // At 1 MHz a microsecond is a clock.
  const std::string micros = std::to_string(c.units * perUnit);
  const DelayResult r = generateDelay({"1", micros, false, c.cls}, lang);
  ASSERT_TRUE(r.ok);
  ASSERT_EQ(r.plan.shape, c.shape);
  std::string text = r.text;
  uint64_t promised = r.achievedClocks;
  bool built = false;
  s51::Run run;
  if (c.shape == DelayShape::Inline) {
    // Inline NOPs get a return of their own to be called; the call and return are added.
    promised += static_cast<uint64_t>(clocksOf("LCALL addr16", c.cls) + clocksOf("RET", c.cls));
    if (lang == CodeLang::Sdcc) {
      built = run.buildC("Inline",
                         "void Inline(void) __naked\n{\n" + text + "\t__asm ret __endasm;\n}\n");
    } else {
      built = run.buildAssembly(
          "INLINE", "INLINE:\n" + (lang == CodeLang::A51 ? s51::fromA51(text) : text) + "\tRET\n");
    }
  } else if (lang == CodeLang::Sdcc) {
    const std::size_t name = text.find("Delay");
    built = run.buildC(text.substr(name, text.find('(') - name), text);
  } else {
    const std::string entry = text.substr(0, text.find(':'));
    built = run.buildAssembly(entry, lang == CodeLang::A51 ? s51::fromA51(text) : text);
  }
  ASSERT_TRUE(built) << run.log() << "\n" << text;
  const Measured m = measure(run, c.cls);
  ASSERT_TRUE(m.problem.empty()) << m.problem;
  EXPECT_EQ(m.weighed, promised) << text;
  if (c.cls == TimingClass::QA) {
    EXPECT_EQ(m.clocks, promised) << text;
  }
  EXPECT_GE(promised, c.units * perUnit);
}

const Case kCases[] = {
    {TimingClass::QA, DelayShape::Inline, 3},
    {TimingClass::QA, DelayShape::NopRoutine, 9},
    {TimingClass::QA, DelayShape::OneLoop, 301},
    {TimingClass::QA, DelayShape::TwoLoops, 20001},
    {TimingClass::QA, DelayShape::ThreeLoops, 140003},
    {TimingClass::QB, DelayShape::Inline, 8},
    {TimingClass::QB, DelayShape::NopRoutine, 21},
    {TimingClass::QB, DelayShape::OneLoop, 1003},
    {TimingClass::QB, DelayShape::TwoLoops, 100002},
    {TimingClass::QB, DelayShape::ThreeLoops, 400001},
    {TimingClass::QC, DelayShape::Inline, 6},
    {TimingClass::QC, DelayShape::NopRoutine, 17},
    {TimingClass::QC, DelayShape::OneLoop, 1111},
    {TimingClass::QC, DelayShape::TwoLoops, 54321},
    {TimingClass::QC, DelayShape::ThreeLoops, 350007},
};

INSTANTIATE_TEST_SUITE_P(ClassesShapesLanguages, S51Delay,
                         ::testing::Combine(::testing::ValuesIn(kCases),
                                            ::testing::Values(CodeLang::A51, CodeLang::Sdas,
                                                              CodeLang::Sdcc)));

}  // namespace
}  // namespace vor
