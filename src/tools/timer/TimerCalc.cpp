/*
 * Turns a clock frequency, an interval and a timer mode into the timer's start value, the
 * deviation of the interval that whole ticks give, and an initialisation routine in C or assembly.
 * generateTimer() looks up the count range, computes ticks and register bytes, then has
 * bodyLines() list the register writes, which lineText() renders as code. Callers name a timer by
 * its data value; timerNumber() maps that to the number used in names. No state is kept between
 * calls.
 */
#include "tools/timer/TimerCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "tools/common/InitLines.h"

namespace vor {

namespace {

constexpr MessagePair kCannot{"Cannot generate specified interval by current settings !",
                              "当前的设定无法产生指定的时间 !"};

constexpr std::array<TimerChoice, 6> kTimers{{
    {{"Timer0", "定时器0"}, 0},
    {{"Timer1", "定时器1"}, 1},
    {{"Timer2(M8 Series)", "定时器2(M8系列)"}, 3},
    {{"Timer3(M8 Series)", "定时器3(M8系列)"}, 4},
    {{"Timer4(M8 Series)", "定时器4(M8系列)"}, 5},
    {{"Timer2(M1/M2 Series)", "定时器2(M1/M2系列)"}, 2},
}};

constexpr MessagePair k13Bit{"13-Bit", "13位"};
constexpr MessagePair k16Bit{"16-Bit", "16位"};
constexpr MessagePair k8BitReload{"8-Bit Auto-Reload", "8位自动重载"};
constexpr MessagePair kDual8Bit{"Dual 8-Bit", "双8位"};
constexpr MessagePair k16BitReloadM8{"16-Bit Auto-Reload (M8 Series)", "16位自动重载 (M8系列)"};
constexpr MessagePair k16BitReload{"16-Bit Auto-Reload", "16位自动重载"};

constexpr std::array<MessagePair, 5> kTimer0Modes{k13Bit, k16Bit, k8BitReload, kDual8Bit,
                                                  k16BitReloadM8};
constexpr std::array<MessagePair, 4> kTimer1Modes{k13Bit, k16Bit, k8BitReload, k16BitReloadM8};
constexpr std::array<MessagePair, 1> kSingleMode{k16BitReload};

// Rows are timer data 0, 1, 2 and then 3 to 5 together; columns are modes. An entry is the number
// of counts up to overflow, such as 8192 for 13 bits, and 0 marks a mode the timer does not offer.
constexpr std::array<std::array<int, 5>, 4> kRanges{{
    {8192, 65536, 256, 256, 65536},
    {8192, 65536, 256, 65536, 0},
    {65536, 0, 0, 0, 0},
    {65536, 0, 0, 0, 0},
}};

constexpr MessagePair k12TComment{"Timer clock is 12T mode", "定时器时钟12T模式"};
constexpr MessagePair k1TComment{"Timer clock is 1T mode", "定时器时钟1T模式"};
constexpr MessagePair kWorkMode{"Set timer work mode", "设置定时器模式"};
constexpr MessagePair kInitial{"Initial timer value", "设置定时初值"};
constexpr MessagePair kReload{"Set reload value", "设置定时重载值"};
constexpr MessagePair kModeRegister{"Initial timer work mode register", "初始化模式寄存器"};
constexpr MessagePair kControlRegister{"Initial timer control register", "初始化控制寄存器"};

OwnedMessage startComment(int number) {
  return {"Timer" + std::to_string(number) + " start run",
          "定时器" + std::to_string(number) + "开始计时"};
}

// The clock line of each timer: register, bit.
struct ClockBit {
  const char* reg;
  int bit;
};
// Indexed by timer number, not data: entry 2 belongs to data 3. Data 2 shares number 2 but gets no
// clock line.
constexpr std::array<ClockBit, 5> kClockBits{
    {{"AUXR", 0x80}, {"AUXR", 0x40}, {"AUXR", 0x04}, {"T4T3M", 0x02}, {"T4T3M", 0x20}}};

// In both registers a set bit selects 1T. Clearing passes the mask of bits to keep, so timer 0
// gives ~0x80 & 0xFF = 0x7F and the other timers' bits stay.
InitLine clockLine(int number, bool twelveT) {
  const ClockBit c = kClockBits[static_cast<std::size_t>(number)];
  return twelveT ? clearBits(c.reg, ~c.bit & 0xFF, owned(k12TComment))
                 : setBits(c.reg, c.bit, owned(k1TComment));
}

// Lists the writes with clock and mode first, then the count, and the run bit last, so that the
// timer does not start from an old value. Data outside 0 to 5 gives an empty list.
std::vector<InitLine> bodyLines(int data, int mode, bool twelveT, int low, int high) {
  std::vector<InitLine> lines;
  if (data == 0 || data == 1) {
    const std::string x = std::to_string(data);
    // 16-bit auto-reload stands last in each list (index 4 for timer 0, 3 for timer 1) but is mode
    // 0 in TMOD, so no mode bits are set after the clearing.
    const bool reload16 = (data == 0 && mode == 4) || (data == 1 && mode == 3);
    lines.push_back(clockLine(data, twelveT));
    lines.push_back(clearBits("TMOD", data == 0 ? 0xF0 : 0x0F, owned(kWorkMode)));
    if (!reload16 && mode >= 1 && mode <= 3) {
      lines.push_back(setBits("TMOD", data == 0 ? mode : mode << 4, owned(kWorkMode)));
    }
    lines.push_back(value("TL" + x, low, owned(kInitial)));
    if (mode == 2) {
      // In 8-bit auto-reload the hardware copies TH into TL at overflow, so TH gets the low byte
      // too.
      lines.push_back(value("TH" + x, low, owned(kReload)));
    } else if (!(data == 0 && mode == 3)) {
      // Timer 0 in dual 8-bit mode skips this write, as TH0 then counts as a separate timer.
      lines.push_back(value("TH" + x, high, owned(kInitial)));
    }
    lines.push_back(clearBit("TF" + x, {"Clear TF" + x + " flag", "清除TF" + x + "标志"}));
    lines.push_back(setBit("TR" + x, startComment(data)));
  } else if (data == 2) {
    lines.push_back(zero("T2MOD", owned(kModeRegister)));
    lines.push_back(zero("T2CON", owned(kControlRegister)));
    lines.push_back(value("TL2", low, owned(kInitial)));
    lines.push_back(value("TH2", high, owned(kInitial)));
    // The chip reloads from RCAP2H and RCAP2L at overflow, so giving them the start value makes
    // later periods as long as the first.
    lines.push_back(value("RCAP2L", low, owned(kReload)));
    lines.push_back(value("RCAP2H", high, owned(kReload)));
    lines.push_back(setBit("TR2", startComment(2)));
  } else if (data >= 3 && data <= 5) {
    const int number = data - 1;
    const std::string x = std::to_string(number);
    lines.push_back(clockLine(number, twelveT));
    lines.push_back(value("T" + x + "L", low, owned(kInitial)));
    lines.push_back(value("T" + x + "H", high, owned(kInitial)));
    static constexpr std::array<ClockBit, 3> kRun{
        {{"AUXR", 0x10}, {"T4T3M", 0x08}, {"T4T3M", 0x80}}};
    const ClockBit run = kRun[static_cast<std::size_t>(number - 2)];
    lines.push_back(setBits(run.reg, run.bit, startComment(number)));
  }
  return lines;
}

}  // namespace

std::span<const TimerChoice> timerChoices() {
  return kTimers;
}

int timerNumber(int timerData) {
  return timerData <= 2 ? timerData : timerData - 1;
}

TimerModes timerModes(int timerData) {
  switch (timerData) {
    case 0:
      return {kTimer0Modes, 4, false, true};
    case 1:
      return {kTimer1Modes, 3, false, true};
    case 2:
      return {kSingleMode, 0, true, false};
    default:
      return {kSingleMode, 0, false, true};
  }
}

int timerRange(int timerData, int mode) {
  if (timerData < 0 || timerData > 5 || mode < 0 || mode > 4) return 0;
  return kRanges[static_cast<std::size_t>(std::min(timerData, 3))][static_cast<std::size_t>(mode)];
}

TimerResult generateTimer(const TimerRequest& request, CodeLang code, Language lang) {
  static constexpr double kScale[3] = {0.000001, 0.001, 1.0};
  TimerResult result;
  const double hz = decimalValue(request.frequencyText) * 1000000.0;
  const double seconds =
      decimalValue(request.intervalText) * kScale[static_cast<std::size_t>(request.unit)];
  const int range = timerRange(request.timer, request.mode);
  const int div = request.twelveT ? 12 : 1;
  // Adding 0.5 makes the later cast round to the nearest tick. For example, 100 us at 11.0592 MHz
  // in 1T gives 1106.42, so 1106 ticks, and a 16-bit range leaves 65536 - 1106 = 64430, or 0xFBAE.
  // Written as !(ticks >= 0), the test below also rejects NaN.
  const double ticks = hz / div * seconds + 0.5;
  // A count beyond 32 bits is as impossible as one beyond the range; it must not wrap.
  if (!(ticks >= 0) || ticks >= 2147483648.0 || static_cast<int>(ticks) > range) {
    result.error = owned(kCannot);
    return result;
  }
  result.ticks = static_cast<int>(ticks);
  result.value = range - result.ticks;
  if (request.mode == 0 && request.timer <= 1) {
    result.low = (result.value * 8) & 0xFF;
    result.high = (result.value >> 5) & 0xFF;
  } else {
    result.low = result.value & 0xFF;
    result.high = (result.value >> 8) & 0xFF;
  }
  // With no clock or no interval the relative error has no value.
  if (hz > 0 && seconds > 0) {
    // Compares the interval the whole ticks give with the one asked for: 1106 ticks at 11.0592 MHz
    // in 1T last 100.007 us, shown as 0.01%.
    const double deviation = std::fabs(result.ticks * div / hz - seconds) / seconds * 100;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f%%", deviation);
    result.deviation = buffer;
  } else {
    result.deviation = "--";
  }

  const int number = timerNumber(request.timer);
  const std::string length = std::to_string(plainInteger(request.intervalText));
  const std::string unit(kTimerUnits[static_cast<std::size_t>(request.unit)].in(lang));
  const std::string name = std::to_string(number);
  if (code == CodeLang::A51 || code == CodeLang::Sdas) {
    // For Sdas the label ends in a double colon, which makes it global in that assembler.
    result.text = "TIMER" + name + "INIT" + (code == CodeLang::Sdas ? "::\t\t;" : ":\t\t\t;") +
                  length + unit + "@" + request.frequencyText + "MHz\r\n";
  } else {
    result.text = "void Timer" + name + "Init(void)\t\t//" + length + unit + "@" +
                  request.frequencyText + "MHz\r\n{\r\n";
  }
  for (const InitLine& line :
       bodyLines(request.timer, request.mode, request.twelveT, result.low, result.high)) {
    result.text += lineText(line, code, lang);
  }
  result.text += isAssembly(code) ? "\tRET\r\n" : "}\r\n";
  result.ok = true;
  return result;
}

}  // namespace vor
