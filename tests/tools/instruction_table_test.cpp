/*
 * Checks the instruction table from three sides: its TOTAL row against the sums of the other rows,
 * lookups by mnemonic and timing class, and the block that lists the series of each class. Cells
 * are text holding one figure or a taken/not-taken pair, so the sums go through figures(), while
 * clocksOf() yields one plain number. The tests read shared tables and keep no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <charconv>
#include <string>

#include "tools/instructions/InstructionTable.h"

namespace vor {
namespace {

// The taken and not-taken figures of a cell ("3/1"; "2" is both).
std::pair<int, int> figures(std::string_view cell) {
  // For "3/1" the first parse stops at the slash and the second reads the 1, giving {3, 1}. For
  // "2" it consumes the whole cell, so notTaken keeps the copy and the result is {2, 2}. A cell
  // without a leading number gives {0, 0}, since from_chars leaves its target alone on failure.
  int taken = 0;
  auto r = std::from_chars(cell.data(), cell.data() + cell.size(), taken);
  int notTaken = taken;
  if (r.ptr != cell.data() + cell.size() && *r.ptr == '/') {
    std::from_chars(r.ptr + 1, cell.data() + cell.size(), notTaken);
  }
  return {taken, notTaken};
}

TEST(InstructionTable, TotalRowHoldsTheColumnSums) {
  const auto rows = instructionRows();
  ASSERT_EQ(rows.size(), kInstructionCount + 1);
  EXPECT_EQ(rows.back().mnemonic, "TOTAL");
  int bytes = 0;
  std::array<std::pair<int, int>, 4> sums{};
  for (std::size_t i = 0; i < kInstructionCount; ++i) {
    bytes += figures(rows[i].bytes).first;
    for (std::size_t c = 0; c < 4; ++c) {
      const auto [taken, notTaken] = figures(rows[i].clocks[c]);
      sums[c].first += taken;
      sums[c].second += notTaken;
    }
  }
  EXPECT_EQ(std::to_string(bytes), rows.back().bytes);
  EXPECT_EQ(std::to_string(sums[0].first), rows.back().clocks[0]);
  EXPECT_EQ(std::to_string(sums[1].first), rows.back().clocks[1]);
  EXPECT_EQ(std::to_string(sums[2].first), rows.back().clocks[2]);
  // Only the last column totals both figures; the other columns and the byte count hold a single
  // number.
  EXPECT_EQ(std::to_string(sums[3].first) + "/" + std::to_string(sums[3].second),
            rows.back().clocks[3]);
}

TEST(InstructionTable, ClassicCoreCountsWholeMachineCyclesAndBranchesShowBothFigures) {
  for (std::size_t i = 0; i < kInstructionCount; ++i) {
    const InstructionRow& row = instructionRows()[i];
    const int qa = clocksOf(row.mnemonic, TimingClass::QA);
    // One, two or four machine cycles of 12 clocks.
    EXPECT_TRUE(qa == 12 || qa == 24 || qa == 48) << row.mnemonic;
  }
  for (const char* branch : {"JC rel", "JNB bit,rel", "CJNE @Ri,#data,rel", "DJNZ direct,rel"}) {
    EXPECT_EQ(findInstruction(branch)->clocks[3], "3/1") << branch;
  }
  EXPECT_EQ(clocksOf("DJNZ direct,rel", TimingClass::QD), 3);  // the taken branch
  EXPECT_EQ(clocksOf("LCALL addr16", TimingClass::QB), 6);
  // The total row is part of instructionRows() but must not be found as an instruction.
  EXPECT_EQ(findInstruction("TOTAL"), nullptr);
  // An unknown mnemonic throws instead of yielding a count that could slip into a sum.
  EXPECT_THROW(clocksOf("MOVX A,@R2", TimingClass::QA), std::out_of_range);
}

TEST(InstructionTable, SeriesBlockNamesEachClassesSeries) {
  std::array<int, 4> filled{};
  for (const SeriesRow& row : seriesRows()) {
    // Counts the non-empty cells of each column; shorter columns are padded with empty cells up to
    // the ten rows.
    for (std::size_t c = 0; c < 4; ++c) filled[c] += row[c].en.empty() ? 0 : 1;
  }
  EXPECT_EQ(seriesRows().size(), 10u);
  EXPECT_EQ(filled, (std::array<int, 4>{4, 10, 10, 1}));
  for (TimingClass cls : {TimingClass::QA, TimingClass::QB, TimingClass::QC}) {
    EXPECT_TRUE(seriesText(cls).en.starts_with("Suitable for following series:\r\n"));
    EXPECT_TRUE(seriesText(cls).zh.starts_with("适用于如下系列:\r\n"));
  }
  EXPECT_NE(seriesText(TimingClass::QC).zh.find("M8b"), std::string_view::npos);
}

}  // namespace
}  // namespace vor
