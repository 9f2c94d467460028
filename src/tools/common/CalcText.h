#pragma once
// What the three code calculators share: the output languages, reading the fields the way the
// pages read them, and the small text helpers of the generated code.
#include <optional>
#include <string>
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

// Keil C51 and A51 as the pages write them; SDCC C and SDCC's assembler (sdas8051) beside them.
enum class CodeLang { C51, A51, Sdcc, Sdas };

inline bool isAssembly(CodeLang lang) {
  return lang == CodeLang::A51 || lang == CodeLang::Sdas;
}
// "c51", "a51", "sdcc", "sdas".
std::optional<CodeLang> parseCodeLang(std::string_view name);

// A decimal number at the start of the text (leading blanks skipped), 0 when there is none or it
// is not finite: "11.0592MHz" reads 11.0592, "abc" reads 0.
double decimalValue(std::string_view text);

// The field's value as a plain unsigned integer (blanks around it allowed); 0 for anything else,
// "1.5" included.
int plainInteger(std::string_view text);

// printf of one value into a std::string, without the log's length limit.
std::string formatted(const char* format, int value);

// The generated text (CR LF line ends) with plain '\n' ends, as the command line writes it.
std::string withLfEnds(std::string_view text);

}  // namespace vor
