#include "tools/common/InitLines.h"

#include <utility>

namespace vor {

namespace {

InitLine make(InitLine::Kind kind, std::string target, int constant, OwnedMessage comment) {
  return {kind, std::move(target), constant, std::move(comment)};
}

// Keeps only the low byte, always as two digits: 0x1F0 gives "F0" and -1 gives "FF".
std::string hex2(int value) {
  return formatted("%02X", value & 0xFF);
}

// An assembler constant: A51 "#80H", "#0D0H" (fixed) or "#0%02XH" (value); sdas "#0x80".
std::string asmConstant(const InitLine& line, bool sdas) {
  if (line.kind == InitLine::Kind::Zero) return "#0";
  const std::string digits = hex2(line.constant);
  if (sdas) return "#0x" + digits;
  if (line.kind == InitLine::Kind::Value) return "#0" + digits + "H";
  // A51 would read a constant that starts with a letter as a name. Assign 0xD0 becomes "#0D0H" and
  // Assign 0x20 becomes "#20H", while Value 0x20 took the branch above and became "#020H".
  // Comparing with 'A' works because ASCII digits sort before letters.
  const bool letterFirst = digits[0] >= 'A';
  return std::string("#") + (letterFirst ? "0" : "") + digits + "H";
}

std::string asmCode(const InitLine& line, bool sdas) {
  using K = InitLine::Kind;
  switch (line.kind) {
    case K::SetBits:
      return "ORL " + line.target + "," + asmConstant(line, sdas);
    case K::ClearBits:
      return "ANL " + line.target + "," + asmConstant(line, sdas);
    case K::SetBit:
      return "SETB " + line.target;
    case K::ClearBit:
      return "CLR " + line.target;
    // Assign, Value and Zero all load the register; asmConstant makes the difference between them.
    default:
      return "MOV " + line.target + "," + asmConstant(line, sdas);
  }
}

std::string cCode(const InitLine& line) {
  using K = InitLine::Kind;
  switch (line.kind) {
    case K::SetBits:
      return line.target + " |= 0x" + hex2(line.constant) + ";";
    case K::ClearBits:
      return line.target + " &= 0x" + hex2(line.constant) + ";";
    case K::Zero:
      return line.target + " = 0;";
    case K::SetBit:
      return line.target + " = 1;";
    case K::ClearBit:
      return line.target + " = 0;";
    default:
      return line.target + " = 0x" + hex2(line.constant) + ";";
  }
}

// Assembly comments start at column 32 (tab stops of 8), at least one tab after the code.
std::string tabsAfter(const std::string& code) {
  // Starts at 8 because lineText puts a tab before the code. "MOV TMOD,#20H" has 13 characters, so
  // column 21 moves to 24 and then 32: two tabs. Code that already reaches column 32 still gets
  // one.
  std::size_t column = 8 + code.size();
  std::string tabs;
  while (column < 32 || tabs.empty()) {
    column = (column / 8 + 1) * 8;
    tabs += '\t';
  }
  return tabs;
}

}  // namespace

InitLine setBits(std::string target, int mask, OwnedMessage comment) {
  return make(InitLine::Kind::SetBits, std::move(target), mask, std::move(comment));
}
// The mask is written as it is, not inverted, so it names the bits to keep: 0x0F on TMOD gives
// "TMOD &= 0x0F;" and clears the high half.
InitLine clearBits(std::string target, int mask, OwnedMessage comment) {
  return make(InitLine::Kind::ClearBits, std::move(target), mask, std::move(comment));
}
InitLine assign(std::string target, int value, OwnedMessage comment) {
  return make(InitLine::Kind::Assign, std::move(target), value, std::move(comment));
}
InitLine value(std::string target, int value, OwnedMessage comment) {
  return make(InitLine::Kind::Value, std::move(target), value, std::move(comment));
}
InitLine zero(std::string target, OwnedMessage comment) {
  return make(InitLine::Kind::Zero, std::move(target), 0, std::move(comment));
}
InitLine setBit(std::string target, OwnedMessage comment) {
  return make(InitLine::Kind::SetBit, std::move(target), 1, std::move(comment));
}
InitLine clearBit(std::string target, OwnedMessage comment) {
  return make(InitLine::Kind::ClearBit, std::move(target), 0, std::move(comment));
}

std::string lineText(const InitLine& line, CodeLang code, Language lang) {
  const std::string& comment = line.comment.in(lang);
  if (!isAssembly(code)) return "\t" + cCode(line) + "\t\t//" + comment + "\r\n";
  const std::string text = asmCode(line, code == CodeLang::Sdas);
  return "\t" + text + tabsAfter(text) + ";" + comment + "\r\n";
}

}  // namespace vor
