/*
 * Computes a timer reload value for a wanted baud rate and writes the matching initialisation
 * routine. generateBaud() checks and rounds the divisor, then bodyLines() turns the request into a
 * list of register operations, which lineText() renders in the chosen language. UARTs and
 * generators are passed around as data codes, not list positions. uartSetup() says which
 * generators go with a UART, and bodyLines() relies on those pairings.
 */
#include "tools/baud/BaudCalc.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "tools/common/InitLines.h"

namespace vor {

namespace {

constexpr MessagePair kCannot{"Cannot generate specified baudrate by current settings !",
                              "当前的设定无法产生指定的波特率 !"};

// data is a code, not a position: the last entry has 1. Code that tests a UART compares this
// value.
constexpr std::array<UartChoice, 5> kUarts{{
    {{"UART1", "串口1"}, 0},
    {{"UART2 (M8 Series)", "串口2 (M8系列)"}, 2},
    {{"UART3 (M8 Series)", "串口3 (M8系列)"}, 3},
    {{"UART4 (M8 Series)", "串口4 (M8系列)"}, 4},
    {{"UART2 (M6 Series)", "串口2 (M6系列)"}, 1},
}};

// Entries must stay in data order, since baudGenerator() uses data as the index. The last number
// is the count at which the timer overflows, from which the divisor is subtracted.
constexpr std::array<BaudGenerator, 6> kGenerators{{
    {0, {"Timer1(8-bit Reload)", "定时器1(8位自动重载)"}, 256},
    {1, {"Independent BRT", "独立波特率发生器"}, 256},
    {2, {"Timer1(16-bit Reload)(M8 Series)", "定时器1(16位自动重载)(M8系列)"}, 65536},
    {3, {"Timer2(16-bit Reload)(M8 Series)", "定时器2(16位自动重载)(M8系列)"}, 65536},
    {4, {"Timer3(16-bit Reload)(M8 Series)", "定时器3(16位自动重载)(M8系列)"}, 65536},
    {5, {"Timer4(16-bit Reload)(M8 Series)", "定时器4(16位自动重载)(M8系列)"}, 65536},
}};

constexpr MessagePair kSmodCaption{"Double Baudrate(SMOD)", "波特率倍速(SMOD)"};
constexpr MessagePair kS2modCaption{"Double Baudrate(S2MOD)", "波特率倍速(S2MOD)"};
constexpr MessagePair kInitial{"Initial timer value", "设定定时初值"};

std::string n(int number) {
  return std::to_string(number);
}

// "Timer1's clock is Fosc/12 (12T)" and alike, for a timer number or the BRT (0).
InitLine clockLine(const char* reg, int bit, bool twelveT, int timer) {
  const std::string who = timer == 0 ? "BRT" : "Timer" + n(timer);
  const std::string whoZh = timer == 0 ? "独立波特率发生器" : "定时器" + n(timer);
  if (twelveT) {
    // Clearing takes the inverted mask: bit 0x40 gives 0xBF. The & 0xFF drops the upper bits that
    // ~ sets in an int.
    return clearBits(reg, ~bit & 0xFF,
                     {who + "'s clock is Fosc/12 (12T)", whoZh + "时钟为Fosc/12,即12T"});
  }
  return setBits(reg, bit, {who + "'s clock is Fosc (1T)", whoZh + "时钟为Fosc,即1T"});
}

OwnedMessage useTimer(int uart, int timer) {
  return {"Use Timer" + n(timer) + " as baudrate generator",
          "串口" + n(uart) + "选择定时器" + n(timer) + "为波特率发生器"};
}

OwnedMessage running(int timer) {
  return {"Timer" + n(timer) + " running", "启动定时器" + n(timer)};
}

// The UART's number as the comments name it (both UART2 entries are UART 2).
int uartNumber(int uartData) {
  // Codes 0 and 1 become UART 1 and 2; codes 2 to 4 already are the number.
  return uartData == 0 ? 1 : uartData == 1 ? 2 : uartData;
}

void timer1Lines(std::vector<InitLine>& lines, bool eightBit, bool twelveT, int low, int high) {
  lines.push_back(clockLine("AUXR", 0x40, twelveT, 1));
  // Clears the AUXR bit that the BRT and Timer2 branches set for UART1, which hands the UART back
  // to Timer1.
  lines.push_back(clearBits("AUXR", 0xFE, useTimer(1, 1)));
  if (eightBit) {
    // Mask 0x0F clears Timer1's half of TMOD and keeps Timer0's. The mode is OR-ed in afterwards,
    // so no old mode bits survive.
    lines.push_back(clearBits("TMOD", 0x0F, {"Mask Timer1 mode bit", "清除定时器1模式位"}));
    lines.push_back(setBits(
        "TMOD", 0x20, {"Set Timer1 as 8-bit auto reload mode", "设定定时器1为8位自动重装方式"}));
    lines.push_back(value("TL1", low, owned(kInitial)));
    // In 8-bit reload mode TL1 counts and is refilled from TH1, so both get the same byte: a
    // reload of 253 writes 0xFD twice.
    lines.push_back(value("TH1", low, {"Set reload value", "设定定时器重装值"}));
  } else {
    lines.push_back(clearBits(
        "TMOD", 0x0F, {"Set Timer1 as 16-bit auto reload mode", "设定定时器1为16位自动重装方式"}));
    lines.push_back(value("TL1", low, owned(kInitial)));
    lines.push_back(value("TH1", high, owned(kInitial)));
  }
  lines.push_back(clearBit("ET1", {"Disable Timer1 interrupt", "禁止定时器1中断"}));
  // The timer is started last, after its mode and count are in place.
  lines.push_back(setBit("TR1", running(1)));
}

std::vector<InitLine> bodyLines(const BaudRequest& r, bool doubled, int reload) {
  std::vector<InitLine> lines;
  // A 16-bit reload of 65248 (0xFEE0) splits into low 0xE0 and high 0xFE.
  const int low = reload & 0xFF;
  const int high = (reload >> 8) & 0xFF;
  // Where doubling does not apply, no line is written. Where it does, the bit is set or cleared
  // explicitly, so the routine does not depend on its earlier state.
  if (doublingAllowed(r.uart, r.generator)) {
    const bool uart1 = r.uart == 0;
    if (doubled) {
      lines.push_back(uart1
                          ? setBits("PCON", 0x80, {"Enable SMOD bit", "使能波特率倍速位SMOD"})
                          : setBits("AUXR", 0x08, {"Enable S2SMOD bit", "使能波特率倍速位S2SMOD"}));
    } else {
      lines.push_back(clearBits(uart1 ? "PCON" : "AUXR", uart1 ? 0x7F : 0xF7,
                                {"Baudrate no doubled", "波特率不倍速"}));
    }
  }
  const std::string scon = r.uart == 0 ? "SCON" : "S" + n(uartNumber(r.uart)) + "CON";
  const bool classic = r.uart <= 2;  // UART1 and both UART2 entries
  // Nine data bits add 0x80. For UART3 and UART4 bit 0x40 is left out, because there it selects
  // the timer. This whole-register assignment must come before the generator lines below, which
  // change that bit.
  const int sconValue = classic ? (r.nineBits ? 0xD0 : 0x50) : (r.nineBits ? 0x90 : 0x10);
  lines.push_back(assign(scon, sconValue,
                         r.nineBits
                             ? OwnedMessage{"9bit and variable baudrate", "9位数据,可变波特率"}
                             : OwnedMessage{"8bit and variable baudrate", "8位数据,可变波特率"}));
  switch (r.generator) {
    case 0:
    case 2:
      timer1Lines(lines, r.generator == 0, r.twelveT, low, high);
      break;
    case 1:
      lines.push_back(clockLine("AUXR", 0x04, r.twelveT, 0));
      lines.push_back(
          value("BRT", reload & 0xFF, {"Set BRT's reload value", "设定独立波特率发生器重装值"}));
      // Only UART1 needs a line to select the BRT.
      if (r.uart == 0) {
        lines.push_back(
            setBits("AUXR", 0x01,
                    {"Use BRT as baudrate generator", "串口1选择独立波特率发生器为波特率发生器"}));
      }
      lines.push_back(setBits("AUXR", 0x10, {"BRT running", "启动独立波特率发生器"}));
      break;
    case 3:
      if (r.uart == 0) lines.push_back(setBits("AUXR", 0x01, useTimer(1, 2)));
      // Clearing 0x40 selects Timer2 for UART3 and UART4; the Timer3 and Timer4 branch sets the
      // same bit.
      if (r.uart == 3) lines.push_back(clearBits("S3CON", 0xBF, useTimer(3, 2)));
      if (r.uart == 4) lines.push_back(clearBits("S4CON", 0xBF, useTimer(4, 2)));
      lines.push_back(clockLine("AUXR", 0x04, r.twelveT, 2));
      lines.push_back(value("T2L", low, owned(kInitial)));
      lines.push_back(value("T2H", high, owned(kInitial)));
      lines.push_back(setBits("AUXR", 0x10, running(2)));
      break;
    case 4:
    case 5: {
      // Codes 4 and 5 become Timer3 and Timer4. uartSetup() offers these only to the UART of the
      // same number, so one number names both the SxCON register and the timer.
      const int timer = r.generator - 1;
      lines.push_back(setBits("S" + n(timer) + "CON", 0x40, useTimer(timer, timer)));
      // In T4T3M the Timer4 bits are the Timer3 bits moved up by four: 0x02 becomes 0x20 and 0x08
      // becomes 0x80.
      lines.push_back(clockLine("T4T3M", timer == 3 ? 0x02 : 0x20, r.twelveT, timer));
      lines.push_back(value("T" + n(timer) + "L", low, owned(kInitial)));
      lines.push_back(value("T" + n(timer) + "H", high, owned(kInitial)));
      lines.push_back(setBits("T4T3M", timer == 3 ? 0x08 : 0x80, running(timer)));
      break;
    }
    default:
      break;
  }
  return lines;
}

}  // namespace

std::span<const UartChoice> uartChoices() {
  return kUarts;
}

const BaudGenerator& baudGenerator(int data) {
  // at() throws std::out_of_range for a code outside the table, including a negative one.
  return kGenerators.at(static_cast<std::size_t>(data));
}

UartSetup uartSetup(int uartData) {
  switch (uartData) {
    case 0:
      // The second member is a position in the list: 1 picks code 2, Timer1 with 16-bit reload.
      return {{1, 2, 3, 0}, 1, true, kSmodCaption};
    case 1:
      return {{1}, 0, true, kS2modCaption};
    case 3:
      return {{3, 4}, 0, false, kSmodCaption};
    case 4:
      return {{3, 5}, 0, false, kSmodCaption};
    default:
      return {{3}, 0, false, kSmodCaption};
  }
}

bool doublingAllowed(int uartData, int generatorData) {
  if (uartData == 1) return true;
  return uartData == 0 && (generatorData == 0 || generatorData == 1);
}

BaudResult generateBaud(const BaudRequest& request, CodeLang code, Language lang) {
  BaudResult result;
  const double hz = decimalValue(request.frequencyText) * 1000000.0;
  const int baud = plainInteger(request.baudText);
  // A tick that does not apply to this UART and generator is ignored, in both the rate and the
  // routine.
  const bool doubled = request.doubled && doublingAllowed(request.uart, request.generator);
  const int div = request.twelveT ? 12 : 1;
  const bool eightBitTimer = request.generator <= 1;
  // g is the baud rate at a divisor of 1. For 11.0592 MHz at 12T with 8-bit Timer1 undoubled it is
  // 28800, so 9600 baud gives divisor 3 and reload 253.
  const double g = eightBitTimer ? hz * (doubled ? 2 : 1) / div / 32 : hz / div / 4;
  const int range = baudGenerator(request.generator).range;
  // Adding 0.5 makes the later cast round to nearest. A baud of zero or less gives 0 and so fails
  // the next test.
  const double divisor = baud > 0 ? g / baud + 0.5 : 0;
  // Accepted divisors run from 1 to range - 1, which keeps the reload between 1 and range - 1. The
  // negated comparison also rejects NaN.
  if (!(divisor >= 1) || divisor >= range) {
    result.error = owned(kCannot);
    return result;
  }
  result.divisor = static_cast<int>(divisor);
  result.reload = range - result.divisor;
  char buffer[64];
  // Compares the rate really reached with the wanted one: 12 MHz, 1T, 16-bit Timer1 and 115200
  // baud give divisor 26, a rate of about 115385 and "0.16%".
  std::snprintf(buffer, sizeof buffer, "%.2f%%", std::fabs(g / result.divisor - baud) / baud * 100);
  result.deviation = buffer;

  if (isAssembly(code)) {
    result.text = std::string("UARTINIT") + (code == CodeLang::Sdas ? "::\t\t;" : ":\t\t\t;") +
                  request.baudText + "bps@" + request.frequencyText + "MHz\r\n";
  } else {
    result.text = "void UartInit(void)\t\t//" + request.baudText + "bps@" + request.frequencyText +
                  "MHz\r\n{\r\n";
  }
  for (const InitLine& line : bodyLines(request, doubled, result.reload)) {
    result.text += lineText(line, code, lang);
  }
  result.text += isAssembly(code) ? "\tRET\r\n" : "}\r\n";
  result.ok = true;
  return result;
}

}  // namespace vor
