#pragma once
// The 8051 instruction set with each instruction's length and its clocks on the four timing
// classes of the maker's cores, and the series each class applies to. The instruction page shows
// it and the delay calculator counts its routines with it, so both always agree.
#include <array>
#include <span>
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

enum class TimingClass { QA = 0, QB = 1, QC = 2, QD = 3 };

inline constexpr std::array<std::string_view, 4> kTimingClassNames{"VOR-QA", "VOR-QB", "VOR-QC",
                                                                   "VOR-QD"};

struct InstructionRow {
  std::string_view mnemonic;
  std::string_view bytes;
  // Per timing class; texts, since a conditional branch on VOR-QD reads "taken/not taken".
  std::array<std::string_view, 4> clocks;
};

// The 111 instructions in table order, then the "TOTAL" row with the column sums.
std::span<const InstructionRow> instructionRows();
inline constexpr std::size_t kInstructionCount = 111;

// The row of a mnemonic as the table writes it ("DJNZ direct,rel"); nullptr when unknown.
const InstructionRow* findInstruction(std::string_view mnemonic);

// Clocks of an instruction on a class; for "taken/not taken" cells the taken figure. VOR-QA
// counts clocks too (12 per machine cycle). Throws std::out_of_range for an unknown mnemonic.
int clocksOf(std::string_view mnemonic, TimingClass cls);

// The series block under the table: one row per line, one cell per class (empty where a class
// names fewer series).
using SeriesRow = std::array<MessagePair, 4>;
std::span<const SeriesRow> seriesRows();

// The delay calculator's text for a class: a heading and one family per line, CR LF ends.
MessagePair seriesText(TimingClass cls);

}  // namespace vor
