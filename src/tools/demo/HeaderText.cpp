/*
 * Generates the register headers as text from constant tables, with no state kept between calls.
 * headerText picks a series by index and appends the include guard, the compiler macros, the
 * interrupt numbers, the byte registers, the family block if the series has one, and the bits. The
 * index 0..7 is shared by headerFileName, headerText and the result of headerTextIndex, so the
 * order of kSeries and the switch at the end must change together.
 */
#include "tools/demo/HeaderText.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vor::demo {

namespace {

// The note is printed inside a C comment, so it must not contain the closing comment mark.
struct Register {
  const char* name;
  uint8_t address;
  const char* note;
};

constexpr Register kStandard8051[] = {
    {"P0", 0x80, "port 0"},
    {"SP", 0x81, "stack pointer"},
    {"DPL", 0x82, "data pointer, low byte"},
    {"DPH", 0x83, "data pointer, high byte"},
    {"PCON", 0x87, "power control: SMOD, GF1, GF0, PD, IDL"},
    {"TCON", 0x88, "timer control"},
    {"TMOD", 0x89, "timer mode"},
    {"TL0", 0x8A, "timer 0, low byte"},
    {"TL1", 0x8B, "timer 1, low byte"},
    {"TH0", 0x8C, "timer 0, high byte"},
    {"TH1", 0x8D, "timer 1, high byte"},
    {"P1", 0x90, "port 1"},
    {"SCON", 0x98, "serial control"},
    {"SBUF", 0x99, "serial data buffer"},
    {"P2", 0xA0, "port 2"},
    {"IE", 0xA8, "interrupt enable"},
    {"P3", 0xB0, "port 3"},
    {"IP", 0xB8, "interrupt priority"},
    {"PSW", 0xD0, "program status word"},
    {"ACC", 0xE0, "accumulator"},
    {"B", 0xF0, "B register"},
};

constexpr Register kStandard8052[] = {
    {"T2CON", 0xC8, "timer 2 control"},
    {"T2MOD", 0xC9, "timer 2 mode"},
    {"RCAP2L", 0xCA, "timer 2 capture/reload, low byte"},
    {"RCAP2H", 0xCB, "timer 2 capture/reload, high byte"},
    {"TL2", 0xCC, "timer 2, low byte"},
    {"TH2", 0xCD, "timer 2, high byte"},
};

struct Bit {
  const char* name;
  uint8_t address;
};

// These are bit addresses: the register's own address plus the bit number. TR0 is bit 4 of TCON,
// 0x88 + 4 = 0x8C, and EA is bit 7 of IE, 0xA8 + 7 = 0xAF.
constexpr Bit kStandardBits[] = {
    {"IT0", 0x88},  {"IE0", 0x89},    {"IT1", 0x8A},  {"IE1", 0x8B}, {"TR0", 0x8C},
    {"TF0", 0x8D},  {"TR1", 0x8E},    {"TF1", 0x8F},  {"RI", 0x98},  {"TI", 0x99},
    {"RB8", 0x9A},  {"TB8", 0x9B},    {"REN", 0x9C},  {"SM2", 0x9D}, {"SM1", 0x9E},
    {"SM0", 0x9F},  {"EX0", 0xA8},    {"ET0", 0xA9},  {"EX1", 0xAA}, {"ET1", 0xAB},
    {"ES", 0xAC},   {"ET2", 0xAD},    {"EA", 0xAF},   {"PX0", 0xB8}, {"PT0", 0xB9},
    {"PX1", 0xBA},  {"PT1", 0xBB},    {"PS", 0xBC},   {"PT2", 0xBD}, {"P", 0xD0},
    {"OV", 0xD2},   {"RS0", 0xD3},    {"RS1", 0xD4},  {"F0", 0xD5},  {"AC", 0xD6},
    {"CY", 0xD7},   {"CP_RL2", 0xC8}, {"C_T2", 0xC9}, {"TR2", 0xCA}, {"EXEN2", 0xCB},
    {"TCLK", 0xCC}, {"RCLK", 0xCD},   {"EXF2", 0xCE}, {"TF2", 0xCF},
};

// The family registers our timer and UART code generators write, at the addresses our
// calculator tests run that code with.
constexpr Register kAuxr{"AUXR", 0x8E, "auxiliary: timer clocks (1T/12T), baud-rate generator"};
// This byte address equals the bit address of RB8, 0x9A. The two do not clash, because the 8051
// addresses bits and bytes with different instructions.
constexpr Register kS2con{"S2CON", 0x9A, "UART2 control"};
constexpr Register kBrt{"BRT", 0x9C, "independent baud-rate generator reload value"};
// These come on top of kStandard8052, so an M8 header declares both TH2 at 0xCD and T2H at 0xD6.
constexpr Register kM8Only[] = {
    {"S4CON", 0x84, "UART4 control"},
    {"S3CON", 0xAC, "UART3 control"},
    {"T4T3M", 0xD1, "timer 3 and timer 4 control"},
    {"T4H", 0xD2, "timer 4, high byte"},
    {"T4L", 0xD3, "timer 4, low byte"},
    {"T3H", 0xD4, "timer 3, high byte"},
    {"T3L", 0xD5, "timer 3, low byte"},
    {"T2H", 0xD6, "timer 2 (16-bit reload), high byte"},
    {"T2L", 0xD7, "timer 2 (16-bit reload), low byte"},
};

// Selects the extra register block: None leaves it out, M6 gives the two shared registers and BRT,
// M8 gives the two shared registers and kM8Only.
enum class FamilyRegisters { None, M6, M8 };

struct Series {
  const char* fileName;
  const char* title;
  FamilyRegisters registers;
};

// The position of a row is its text index. The last row must stay last, since the family header
// name is served from index kHeaderTextCount - 1. A row too few would still compile but leave null
// names at the end, which guardName would dereference.
constexpr std::array<Series, kHeaderTextCount> kSeries{{
    {"vor_m1.h", "M1 RC/RD+ series", FamilyRegisters::None},
    {"vor_m2ad.h", "M2 AD series", FamilyRegisters::None},
    {"vor_m6e.h", "M6e series", FamilyRegisters::M6},
    {"vor_m6c.h", "M6c series", FamilyRegisters::M6},
    {"vor_m6d.h", "M6d series", FamilyRegisters::M6},
    {"vor_m6a.h", "M6a, M6b, M3 and M4 series", FamilyRegisters::M6},
    {"vor_m8va.h", "M8 version-A models", FamilyRegisters::M8},
    {"vor_m8_2k.h", "M8, M8a, M8b, M8c and M8d series", FamilyRegisters::M8},
}};

// The number is item data, not a text index; headerTextIndex translates it, and several rows may
// share one value. kDefaultHeaderPosition counts rows from zero, so 4 means the M8c row, and
// inserting a row above it moves the default.
constexpr HeaderListEntry kList[] = {
    {{"M8 Series", "M8系列"}, 2},
    {{"M8a Series", "M8a系列"}, 2},
    {{"M8d Series", "M8d系列"}, 2},
    {{"M8b Series", "M8b系列"}, 4},
    {{"M8c Series", "M8c系列"}, 5},
    {{"M8 Version-A Series", "M8 A版系列"}, 0},
    {{"M3 Series", "M3系列"}, 6},
    {{"M4 Series", "M4系列"}, 7},
    {{"M6a Series", "M6a系列"}, 9},
    {{"M6b Series", "M6b系列"}, 10},
    {{"M6d Series", "M6d系列"}, 12},
    {{"M6c Series", "M6c系列"}, 11},
    {{"M6e Series", "M6e系列"}, 13},
    {{"M2 AD Series", "M2 AD系列"}, 16},
    {{"M2 RC/RD+ Series", "M2 RC/RD+系列"}, 15},
    {{"M1 RC/RD+ Series", "M1 RC/RD+系列"}, 14},
};

// Turns "vor_m8va.h" into "VOR_M8VA_H": lower-case letters are raised, dots become underscores,
// and digits and underscores pass unchanged.
std::string guardName(const char* fileName) {
  std::string guard;
  for (const char* c = fileName; *c != 0; ++c) {
    guard += *c >= 'a' && *c <= 'z' ? static_cast<char>(*c - 'a' + 'A') : *c == '.' ? '_' : *c;
  }
  return guard;
}

// The format must take a string, an unsigned number and a string, in this order. A line longer
// than 159 characters is cut, which would lose its CR LF and, for a register, the closing comment
// mark.
std::string line(const char* format, const char* name, unsigned address, const char* note) {
  char buffer[160];
  std::snprintf(buffer, sizeof buffer, format, name, address, note);
  return buffer;
}

void addRegisters(std::string& out, std::span<const Register> registers) {
  for (const Register& r : registers) {
    out += line("VOR_SFR(%s, 0x%02X);  /* %s */\r\n", r.name, r.address, r.note);
  }
}

}  // namespace

const char* headerFileName(int text) {
  // An index out of range gives an empty string, not null, so the result can be compared as text
  // without a check.
  if (text < 0 || text >= kHeaderTextCount) return "";
  return kSeries[static_cast<size_t>(text)].fileName;
}

std::string headerText(int text) {
  if (text < 0 || text >= kHeaderTextCount) return {};
  const Series& series = kSeries[static_cast<size_t>(text)];
  const std::string guard = guardName(series.fileName);
  std::string out;
  out += "/* " + std::string(series.fileName) + ": special function registers of the " +
         series.title + "\r\n";
  out +=
      " * For SDCC and Keil C51 alike. Only the standard 8051/8052 registers and the family\r\n"
      " * registers named below are declared; look up any other register in the chip's own\r\n"
      " * data sheet. */\r\n";
  out += "#ifndef " + guard + "\r\n#define " + guard + "\r\n\r\n";
  // The macros hide the syntax difference: VOR_SFR(P1, 0x90); becomes "__sfr __at(0x90) P1;" in
  // SDCC and "sfr P1 = 0x90;" in Keil C51. They carry no semicolon, so each line that uses one
  // supplies it.
  out +=
      "#if defined(__SDCC) || defined(SDCC)\r\n"
      "#define VOR_SFR(name, address) __sfr __at(address) name\r\n"
      "#define VOR_SBIT(name, address) __sbit __at(address) name\r\n"
      "#define VOR_INTERRUPT(number) __interrupt(number)\r\n"
      "#else /* Keil C51 */\r\n"
      "#define VOR_SFR(name, address) sfr name = address\r\n"
      "#define VOR_SBIT(name, address) sbit name = address\r\n"
      "#define VOR_INTERRUPT(number) interrupt number\r\n"
      "#endif\r\n\r\n";
  // By the formula in the text, UART1 with number 4 has its vector at 8 * 4 + 3 = 35, or 0x23.
  out +=
      "/* Interrupt numbers (vector = 8 * number + 3) */\r\n"
      "#define VOR_INT0_VECTOR 0\r\n#define VOR_TIMER0_VECTOR 1\r\n"
      "#define VOR_INT1_VECTOR 2\r\n#define VOR_TIMER1_VECTOR 3\r\n"
      "#define VOR_UART1_VECTOR 4\r\n#define VOR_TIMER2_VECTOR 5\r\n\r\n";
  out += "/* 8051 core */\r\n";
  addRegisters(out, kStandard8051);
  out += "\r\n/* 8052 timer 2 */\r\n";
  addRegisters(out, kStandard8052);
  if (series.registers != FamilyRegisters::None) {
    out += series.registers == FamilyRegisters::M6 ? "\r\n/* M6 series */\r\n"
                                                   : "\r\n/* M8 series */\r\n";
    std::vector<Register> family{kAuxr, kS2con};
    if (series.registers == FamilyRegisters::M6) family.push_back(kBrt);
    if (series.registers == FamilyRegisters::M8)
      family.insert(family.end(), std::begin(kM8Only), std::end(kM8Only));
    addRegisters(out, family);
  }
  out += "\r\n/* Bits */\r\n";
  // Bits have no note, but the format still ends in a %s to match the arguments line passes, so an
  // empty string fills it.
  for (const Bit& b : kStandardBits)
    out += line("VOR_SBIT(%s, 0x%02X);%s\r\n", b.name, b.address, "");
  static constexpr struct {
    const char* port;
    unsigned base;
  } kPorts[] = {{"P0", 0x80}, {"P1", 0x90}, {"P2", 0xA0}, {"P3", 0xB0}};
  for (const auto& port : kPorts) {
    // Port pins follow the same address rule as the other bits: P1_3 is 0x90 + 3 = 0x93.
    for (unsigned bit = 0; bit < 8; ++bit) {
      char name[8];
      std::snprintf(name, sizeof name, "%s_%u", port.port, bit);
      out += line("VOR_SBIT(%s, 0x%02X);%s\r\n", name, port.base + bit, "");
    }
  }
  out += "\r\n#endif /* " + guard + " */\r\n";
  return out;
}

std::span<const HeaderListEntry> headerList() {
  return kList;
}

// Item data 9 gives text 5, "vor_m6a.h". A value without a case, such as 2, 4 or 5, gives text 7,
// so the result is a valid index for any input.
int headerTextIndex(int itemData) {
  switch (itemData) {
    case 0:
    case 1:
      return 6;
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      return 5;
    case 11:
      return 3;
    case 12:
      return 4;
    case 13:
      return 2;
    case 14:
    case 15:
      return 0;
    case 16:
      return 1;
    default:
      return 7;
  }
}

}  // namespace vor::demo
