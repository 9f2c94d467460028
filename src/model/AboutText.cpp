/*
 * Builds the log text for a chosen model from its table row alone, and keeps no state between
 * calls. aboutText lets the family's aboutNote pick the route: M6 rows go to m6Note, the two size
 * kinds put optional size lines before a constant note, and the other rows are looked up by family
 * number in kFixedNotes. Both routes with sizes share sizeLines, which prints one line for each
 * side of a firmware threshold. Pieces are simply concatenated, so each one's leading and trailing
 * line breaks decide the layout.
 */
#include "model/AboutText.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "model/SizeChoice.h"

namespace vor {

namespace {

// Both ends of the range are inclusive, so 34..35 covers two families and 32..32 one. The ranges
// do not overlap, so the order of the rows does not affect the result.
struct Note {
  unsigned first, last;  // family numbers
  MessagePair text;
};

// The families whose note is a fixed text.
constexpr Note kFixedNotes[] = {
    {32,
     32,
     {"  No UART\r\n  Timer0 and Timer1 are usable, but no Timer2\r\n",
      "  无硬件串口,可用软件模拟串口 (范例代码中有参考代码)\r\n  有定时器0和定时器1 "
      "(注意:无定时器2)\r\n"}},
    {33,
     33,
     {"  Timer0 and Timer1 are usable, but no Timer2\r\n  ADC (8 Channels * 10 Bits)\r\n",
      "  有定时器0和定时器1 (注意:无定时器2)\r\n  有ADC (8通道, 10位精度)\r\n"}},
    {34,
     35,
     {"  No UART\r\n  Timer0 and Timer2 are usable, but no Timer1\r\n",
      "  无硬件串口,可用软件模拟串口 (范例代码中有参考代码)\r\n  有定时器0和定时器2 "
      "(注意:无定时器1)\r\n"}},
    {41,
     41,
     {"  No UART\r\n  Timer0 and Timer2 are usable, but no Timer1\r\n",
      "  无硬件串口,可用软件模拟串口 (范例代码中有参考代码)\r\n  有定时器0和定时器2 "
      "(注意:无定时器1)\r\n"}},
    {36,
     36,
     {"  Timer0, Timer1 and Timer2 are usable\r\n  Two UARTs (UART1 and UART2)\r\n  SPI, ADC and "
      "PCA\r\n",
      "  有定时器0、定时器1和定时器2\r\n  有两个硬件串口 (串口1和串口2)\r\n  有SPI、ADC和PCA\r\n"}},
    {37,
     38,
     {"  Timer0, Timer1 and Timer2 are usable\r\n  1UART11\r\n  SPI, ADC and PCA\r\n",
      "  有定时器0、定时器1和定时器2\r\n  有一个硬件串口 (串口1)\r\n  有SPI、ADC和PCA\r\n"}},
    {42,
     43,
     {"  Timer0 and Timer2 are usable, but no Timer1\r\n  CMP (can be used as ADC)\r\n",
      "  有定时器0和定时器2 (注意:无定时器1)\r\n  有比较器 (可当作ADC使用)\r\n"}},
    {44,
     45,
     {"  Timer0 and Timer2 are usable, but no Timer1\r\n  CMP, SPI\r\n",
      "  有定时器0和定时器2 (注意:无定时器1)\r\n  有比较器和SPI\r\n"}},
    {46,
     46,
     {"  Timer0 and Timer2 are usable, but no Timer1\r\n  CMP, SPI, PCA/PWM/CCP and ADC\r\n",
      "  有定时器0和定时器2 (注意:无定时器1)\r\n  有比较器、SPI、PCA/PWM/CCP和ADC\r\n"}},
    {47,
     47,
     {"  Timer0, Timer1, Timer2, Timer3 and Timer4\r\n  Four UARTs (UART1, UART2, UART3 and "
      "UART4)\r\n"
      "  SPI, ADC, PCA and PWM\r\n",
      "  有定时器0、定时器1、定时器2、定时器3和定时器4\r\n  有四个硬件串口 "
      "(串口1、串口2、串口3和串口4)\r\n"
      "  有SPI、ADC、PCA和PWM\r\n"}},
    {48,
     49,
     {"  Timer0, Timer1, Timer2\r\n  One UARTs (UART1)\r\n  SPI, ADC, PCA and PWM\r\n",
      "  有定时器0、定时器1和定时器2\r\n  有一个硬件串口 (串口1)\r\n  有SPI、ADC、PCA和PWM\r\n"}},
    {50,
     50,
     {"  Timer0, Timer1, Timer2, Timer3 and Timer4\r\n  Two UARTs (UART1, UART2)\r\n"
      "  SPI, ADC, PCA and PWM\r\n",
      "  有定时器0、定时器1、定时器2、定时器3和定时器4\r\n  有两个硬件串口 (串口1和串口2)\r\n"
      "  有SPI、ADC、PCA和PWM\r\n"}},
    {51,
     51,
     {"  Timer0, Timer1, Timer2, Timer3 and Timer4\r\n  One UART (UART1)\r\n"
      "  SPI, ADC, PCA and PWM\r\n",
      "  有定时器0、定时器1、定时器2、定时器3和定时器4\r\n  有一个硬件串口 (串口1)\r\n"
      "  有SPI、ADC、PCA和PWM\r\n"}},
};

// Ends without a line break, unlike the tail note.
constexpr MessagePair kIdNote = {
    "  If its F/W version is v6.6 or higher\r\n  . The ID number is valid\r\n"
    "  . The ID number will be copy to RAM F1H-F7H while power-on reset\r\n"
    "  . The ID number can be program to the end fo ROM via option",
    "  如果芯片的固件版本为v6.6及以上\r\n  . 芯片的ID号有效\r\n"
    "  . 上电复位时ID号会被复制到RAM的F1H-F7H\r\n"
    "  . 可通过选项将ID号写入程序区的末尾"};

// The seven bytes named here are why aboutText passes s - 8, not s - 1, as the last address.
constexpr MessagePair kTailNote = {
    "  The last 7 bytes in code area are used to store MCU ID\r\n  so user cannot use those 7 "
    "bytes\r\n",
    "  用户代码区的最后7个字节为全球唯一ID号\r\n  所以代码空间少7字节\r\n"};

// Starts with a line break because m6Note may append it to size lines that end without one.
constexpr MessagePair kBaudNote = {
    "\r\nATTN:Please select the MinBaud as 1200 \r\n     if using  B3/B2 at 20MHz or 24.576MHz\r\n",
    "\r\n注意:使用B3/B2在20MHz或24.576MHz下载时,\r\n     请将最低波特率选为1200\r\n"};

bool inRange(unsigned v, unsigned lo, unsigned hi) {
  return v >= lo && v <= hi;
}

// The capitalTypeHeader trait changes only the English wording; the Chinese header is the same for
// every family.
std::string header(const ModelRecord& row, Language lang) {
  if (lang == Language::Chinese)
    return "芯片型号 : " + row.name + "\r\n\r\n关于此芯片的重要说明:\r\n";
  return (row.traits().capitalTypeHeader ? "MCU Type : " : "MCU type : ") + row.name +
         "\r\n\r\nAbout this MCU:\r\n";
}

// The two size lines of an area for newer and older firmware; `a` and `b` are the sizes, each
// line shows the size and its last address. A user's table could give negative values: 0.
std::string sizeLines(Language lang, std::string_view area, std::string_view areaZh,
                      std::string_view version, long long a, long long aLast, long long b,
                      long long bLast) {
  // The callers subtract in signed 64-bit, so a size of 512 less 1024 arrives as -512 and prints
  // as 0. Clamping also matters for the addresses, because %llX would show a negative value as a
  // huge number.
  a = std::max(a, 0LL), aLast = std::max(aLast, 0LL), b = std::max(b, 0LL);
  bLast = std::max(bLast, 0LL);
  const bool zh = lang == Language::Chinese;
  const std::string name(zh ? areaZh : area);
  const std::string v(version);
  // Both languages must take the arguments in the same order: name, version, size, last address,
  // then the same four for older firmware. The second line has no line break, so a caller adds one
  // where it needs it.
  const char* fmt = zh ? "  %s(固件版本 >= %s) : %lld 字节(0000H-%04llXH)\r\n"
                         "  %s(固件版本 < %s)  : %lld 字节(0000H-%04llXH)"
                       : "  %s(F/W version >= %s) : %lld Bytes(0000H-%04llXH)\r\n"
                         "  %s(F/W version < %s)  : %lld Bytes(0000H-%04llXH)";
  // snprintf limits the result to 255 bytes plus the terminator, so a longer text would be cut,
  // not overrun the buffer.
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, name.c_str(), v.c_str(), a, aLast, name.c_str(), v.c_str(), b,
                bLast);
  return buf;
}

// One version serves as the threshold for both halves: that version itself belongs to the first
// half, anything lower to the second.
std::string fixedOptionNote(Language lang, std::string_view version) {
  const std::string v(version);
  if (lang == Language::Chinese) {
    return "  如果芯片的固件版本为" + v +
           "及以上\r\n  . 硬件选项可以修改\r\n  . 下载与P1.1/P1.1的状态无关\r\n" +
           "  如果芯片的固件版本低于" + v +
           "\r\n  . 硬件选项不能修改\r\n  . 只有P1.1/P1.1为0/0时才能下载\r\n";
  }
  return "  If its F/W version is " + v +
         " or higher\r\n  . The H/W option can be modified\r\n  . Program hasnot relation to "
         "P1.1/P1.1\r\n  If its F/W version is lower then " +
         v +
         "\r\n  . The H/W option cannot be modified\r\n  . Can program only when P1.1/P1.1 is "
         "0/0\r\n";
}

// Families 6..13: the fixed-option, IAP or EEPROM note (or none), then the B3/B2 note.
std::string m6Note(const ModelRecord& row, Language lang) {
  const std::string_view v = row.traits().aboutFirmware;
  // Widened to signed 64-bit before any subtraction; in the row's unsigned 32-bit type a small
  // size would wrap before sizeLines could clamp it.
  const long long f = row.flashSpan;
  const long long e = row.eepromSize;
  std::string note;
  // The order decides which note wins: fixed options hide the size lines even if the row has an
  // EEPROM, and an IAP row is described by its flash span, not its eepromSize.
  if (row.fixedOptions()) {
    note = fixedOptionNote(lang, v);
  } else if (row.isIap()) {
    // With a flash span of 16384 this prints 14336 bytes up to 37FFH for newer firmware and 13312
    // bytes up to 33FFH for older.
    note = sizeLines(lang, "EEPROM size", "EEPROM空间", v, f - 2048, f - 2049, f - 3072, f - 3073);
  } else if (e != 0) {
    // An EEPROM of 2048 bytes gives 2048 up to 07FFH and 1024 up to 03FFH. The added line break,
    // with the one that opens the baud note, leaves a blank line between them.
    note = sizeLines(lang, "EEPROM size", "EEPROM空间", v, e, e - 1, e - 1024, e - 1025) + "\r\n";
  }
  // In Chinese the header comes only with a note.
  std::string out = lang == Language::English || !note.empty() ? header(row, lang) + note : note;
  // The baud note is appended in every case, even when no other note applies.
  return out + std::string(kBaudNote.in(lang));
}

}  // namespace

std::string aboutText(const ModelRecord& row, Language lang) {
  const unsigned family = row.family();
  // Asks the same function that fills the size-choice list, so size lines appear here only for
  // models that offer a code size choice.
  const bool codeChoice = sizeChoiceFor(row).kind == SizeChoiceKind::CodeSize;
  const long long s = row.codeSize;
  const AboutNote note = row.traits().aboutNote;
  if (note == AboutNote::M6) return m6Note(row, lang);
  std::string out = header(row, lang);
  if (note == AboutNote::SizesAndId) {
    // A code size of 8192 prints 8192 bytes up to 1FFFH and 7168 bytes up to 1BFFH.
    if (codeChoice)
      out +=
          sizeLines(lang, "Code size", "程序空间", "v6.6.3", s, s - 1, s - 1024, s - 1025) + "\r\n";
    return out + std::string(kIdNote.in(lang));
  }
  if (note == AboutNote::SizesAndTail) {
    // The last addresses leave out the seven ID bytes while the byte counts include them: 8192
    // prints with 1FF8H, and 7168 with 1BF8H.
    if (codeChoice)
      out +=
          sizeLines(lang, "Code size", "程序空间", "v7.2.3", s, s - 8, s - 1024, s - 1032) + "\r\n";
    return out + std::string(kTailNote.in(lang));
  }
  for (const Note& n : kFixedNotes)
    if (inRange(family, n.first, n.last)) return out + std::string(n.text.in(lang));
  // A family with no row in the fixed table gets the header alone.
  return out;
}

}  // namespace vor
