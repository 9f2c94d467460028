#pragma once
// One line of a generated initialisation routine (timer and UART set-up), kept as what it does
// so that it can be written as C or in either assembler dialect with its comment.
#include <string>

#include "support/MessagePair.h"
#include "tools/common/CalcText.h"

namespace vor {

struct InitLine {
  enum class Kind { SetBits, ClearBits, Assign, Value, Zero, SetBit, ClearBit };
  Kind kind = Kind::Assign;
  std::string target;  // register or bit name
  int constant = 0;    // mask or value
  OwnedMessage comment;
};

InitLine setBits(std::string target, int mask, OwnedMessage comment);
InitLine clearBits(std::string target, int mask, OwnedMessage comment);
// A fixed constant (written "#0D0H" in A51: a leading 0 only before a letter digit).
InitLine assign(std::string target, int value, OwnedMessage comment);
// A computed register value (written "#0%02XH" in A51: always with the leading 0).
InitLine value(std::string target, int value, OwnedMessage comment);
InitLine zero(std::string target, OwnedMessage comment);
InitLine setBit(std::string target, OwnedMessage comment);
InitLine clearBit(std::string target, OwnedMessage comment);

// The line with its CR LF end; the comment in lang.
std::string lineText(const InitLine& line, CodeLang code, Language lang);

}  // namespace vor
