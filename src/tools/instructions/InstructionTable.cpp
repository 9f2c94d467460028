/*
 * Holds the instruction timings and the chip series as constant tables and answers lookups on
 * them. The cells are texts, ready for display; clocksOf turns one into a number when a caller
 * needs to calculate. A TimingClass value is used directly as an index into the clocks of a row
 * and into the series texts, so the enum values and the order of the cells must stay in step. The
 * tables are never modified, and the spans and pointers handed out refer straight into them.
 */
#include "tools/instructions/InstructionTable.h"

#include <charconv>
#include <stdexcept>
#include <string>

namespace vor {

namespace {

// Each row gives the mnemonic, the length in bytes, then the clocks in the order QA, QB, QC, QD.
// For example "DJNZ direct,rel" takes 3 bytes and 24, 5, 5 or 3/1 clocks. "TOTAL" must stay last,
// because lookups stop just before it. A new instruction needs kInstructionCount raised as well,
// and the sums in the "TOTAL" row are typed in by hand, so they have to be updated with any
// changed cell.
constexpr std::array<InstructionRow, kInstructionCount + 1> kRows{{
    {"ADD A,Rn", "1", {"12", "2", "1", "1"}},
    {"ADD A,direct", "2", {"12", "3", "2", "1"}},
    {"ADD A,@Ri", "1", {"12", "3", "2", "1"}},
    {"ADD A,#data", "2", {"12", "2", "2", "1"}},
    {"ADDC A,Rn", "1", {"12", "2", "1", "1"}},
    {"ADDC A,direct", "2", {"12", "3", "2", "1"}},
    {"ADDC A,@Ri", "1", {"12", "3", "2", "1"}},
    {"ADDC A,#data", "2", {"12", "2", "2", "1"}},
    {"SUBB A,Rn", "1", {"12", "2", "1", "1"}},
    {"SUBB A,direct", "2", {"12", "3", "2", "1"}},
    {"SUBB A,@Ri", "1", {"12", "3", "2", "1"}},
    {"SUBB A,#data", "2", {"12", "2", "2", "1"}},
    {"INC A", "1", {"12", "2", "1", "1"}},
    {"INC Rn", "1", {"12", "3", "2", "1"}},
    {"INC direct", "2", {"12", "4", "3", "1"}},
    {"INC @Ri", "1", {"12", "4", "3", "1"}},
    {"INC DPTR", "1", {"24", "1", "1", "1"}},
    {"DEC A", "1", {"12", "2", "1", "1"}},
    {"DEC Rn", "1", {"12", "3", "2", "1"}},
    {"DEC direct", "2", {"12", "4", "3", "1"}},
    {"DEC @Ri", "1", {"12", "4", "3", "1"}},
    {"MUL AB", "1", {"48", "4", "2", "2"}},
    {"DIV AB", "1", {"48", "5", "6", "6"}},
    {"DA A", "1", {"12", "4", "3", "3"}},
    {"ANL A,Rn", "1", {"12", "2", "1", "1"}},
    {"ANL A,direct", "2", {"12", "3", "2", "1"}},
    {"ANL A,@Ri", "1", {"12", "3", "2", "1"}},
    {"ANL A,#data", "2", {"12", "2", "2", "1"}},
    {"ANL direct,A", "2", {"12", "4", "3", "1"}},
    {"ANL direct,#data", "3", {"24", "4", "3", "1"}},
    {"ORL A,Rn", "1", {"12", "2", "1", "1"}},
    {"ORL A,direct", "2", {"12", "3", "2", "1"}},
    {"ORL A,@Ri", "1", {"12", "3", "2", "1"}},
    {"ORL A,#data", "2", {"12", "2", "2", "1"}},
    {"ORL direct,A", "2", {"12", "4", "3", "1"}},
    {"ORL direct,#data", "3", {"24", "4", "3", "1"}},
    {"XRL A,Rn", "1", {"12", "2", "1", "1"}},
    {"XRL A,direct", "2", {"12", "3", "2", "1"}},
    {"XRL A,@Ri", "1", {"12", "3", "2", "1"}},
    {"XRL A,#data", "2", {"12", "2", "2", "1"}},
    {"XRL direct,A", "2", {"12", "4", "3", "1"}},
    {"XRL direct,#data", "3", {"24", "4", "3", "1"}},
    {"CLR A", "1", {"12", "1", "1", "1"}},
    {"CPL A", "1", {"12", "2", "1", "1"}},
    {"RL A", "1", {"12", "1", "1", "1"}},
    {"RLC A", "1", {"12", "1", "1", "1"}},
    {"RR A", "1", {"12", "1", "1", "1"}},
    {"RRC A", "1", {"12", "1", "1", "1"}},
    {"SWAP A", "1", {"12", "1", "1", "1"}},
    {"MOV A,Rn", "1", {"12", "1", "1", "1"}},
    {"MOV A,direct", "2", {"12", "2", "2", "1"}},
    {"MOV A,@Ri", "1", {"12", "2", "2", "1"}},
    {"MOV A,#data", "2", {"12", "2", "2", "1"}},
    {"MOV Rn,A", "1", {"12", "2", "1", "1"}},
    {"MOV Rn,direct", "2", {"24", "4", "3", "1"}},
    {"MOV Rn,#data", "2", {"12", "2", "2", "1"}},
    {"MOV direct,A", "2", {"12", "3", "2", "1"}},
    {"MOV direct,Rn", "2", {"24", "3", "2", "1"}},
    {"MOV direct,direct", "3", {"24", "4", "3", "1"}},
    {"MOV direct,@Ri", "2", {"24", "4", "3", "1"}},
    {"MOV direct,#data", "3", {"24", "3", "3", "1"}},
    {"MOV @Ri,A", "1", {"12", "3", "2", "1"}},
    {"MOV @Ri,direct", "2", {"24", "4", "3", "1"}},
    {"MOV @Ri,#data", "2", {"12", "3", "2", "1"}},
    {"MOV DPTR,#data16", "3", {"24", "3", "3", "1"}},
    {"MOVC A,@A+DPTR", "1", {"24", "4", "5", "4"}},
    {"MOVC A,@A+PC", "1", {"24", "4", "4", "3"}},
    {"MOVX A,@Ri", "1", {"24", "4", "3", "3"}},
    {"MOVX @Ri,A", "1", {"24", "3", "4", "3"}},
    {"MOVX A,@DPTR", "1", {"24", "3", "2", "2"}},
    {"MOVX @DPTR,A", "1", {"24", "3", "3", "2"}},
    {"PUSH direct", "2", {"24", "4", "3", "1"}},
    {"POP direct", "2", {"24", "3", "2", "1"}},
    {"XCH A,Rn", "1", {"12", "3", "2", "1"}},
    {"XCH A,direct", "2", {"12", "4", "3", "1"}},
    {"XCH A,@Ri", "1", {"12", "4", "3", "1"}},
    {"XCHD A,@Ri", "1", {"12", "4", "3", "1"}},
    {"CLR C", "1", {"12", "1", "1", "1"}},
    {"CLR bit", "2", {"12", "4", "3", "1"}},
    {"SETB C", "1", {"12", "1", "1", "1"}},
    {"SETB bit", "2", {"12", "4", "3", "1"}},
    {"CPL C", "1", {"12", "1", "1", "1"}},
    {"CPL bit", "2", {"12", "4", "3", "1"}},
    {"ANL C,bit", "2", {"24", "3", "2", "1"}},
    {"ANL C,/bit", "2", {"24", "3", "2", "1"}},
    {"ORL C,bit", "2", {"24", "3", "2", "1"}},
    {"ORL C,/bit", "2", {"24", "3", "2", "1"}},
    {"MOV C,bit", "2", {"12", "3", "2", "1"}},
    {"MOV bit,C", "2", {"24", "3", "3", "1"}},
    {"JC rel", "2", {"24", "3", "3", "3/1"}},
    {"JNC rel", "2", {"24", "3", "3", "3/1"}},
    {"JB bit,rel", "3", {"24", "4", "5", "3/1"}},
    {"JNB bit,rel", "3", {"24", "4", "5", "3/1"}},
    {"JBC bit,rel", "3", {"24", "5", "5", "3/1"}},
    {"ACALL addr11", "2", {"24", "6", "4", "3"}},
    {"LCALL addr16", "3", {"24", "6", "4", "3"}},
    {"RET", "1", {"24", "4", "4", "3"}},
    {"RETI", "1", {"24", "4", "4", "3"}},
    {"AJMP addr11", "2", {"24", "3", "3", "3"}},
    {"LJMP addr16", "3", {"24", "4", "4", "3"}},
    {"SJMP rel", "2", {"24", "3", "3", "3"}},
    {"JMP @A+DPTR", "1", {"24", "3", "5", "4"}},
    {"JZ rel", "2", {"24", "3", "4", "3/1"}},
    {"JNZ rel", "2", {"24", "3", "4", "3/1"}},
    {"CJNE A,direct,rel", "3", {"24", "5", "5", "3/1"}},
    {"CJNE A,#data,rel", "3", {"24", "4", "4", "3/1"}},
    {"CJNE Rn,#data,rel", "3", {"24", "4", "4", "3/1"}},
    {"CJNE @Ri,#data,rel", "3", {"24", "5", "5", "3/1"}},
    {"DJNZ Rn,rel", "2", {"24", "4", "4", "3/1"}},
    {"DJNZ direct,rel", "3", {"24", "5", "5", "3/1"}},
    {"NOP", "1", {"12", "1", "1", "1"}},
    {"TOTAL", "189", {"1944", "339", "283", "173/147"}},
}};

// The columns are the timing classes in enum order, and the names in a row have no relation to
// each other beyond sharing a line. A class with fewer names is filled up with {} cells: QA has
// names in the first four rows, QD in the first row only. The {} must be written out where a later
// column follows, or the names would slide into the wrong class.
constexpr std::array<SeriesRow, 10> kSeries{{
    {{{"M1 series (5V)", "M1 系列 (5V)"},
      {"M6a series", "M6a 系列"},
      {"M8-1K series", "M8-1K 系列"},
      {"M8d series", "M8d 系列"}}},
    {{{"M1 series (low-voltage)", "M1 系列 (低压)"},
      {"M6b series", "M6b 系列"},
      {"M8-5K series", "M8-5K 系列"},
      {}}},
    {{{"M2 series (5V)", "M2 系列 (5V)"},
      {"M6c series", "M6c 系列"},
      {"M8-40K series", "M8-40K 系列"},
      {}}},
    {{{"M2 series (low-voltage)", "M2 系列 (低压)"},
      {"M6d series", "M6d 系列"},
      {"M8-60K-E1K series", "M8-60K-E1K 系列"},
      {}}},
    {{{}, {"M6e series", "M6e 系列"}, {"M8-60K-E2K series", "M8-60K-E2K 系列"}, {}}},
    {{{}, {"M4-58K series", "M4-58K 系列"}, {"M8a-3K series", "M8a-3K 系列"}, {}}},
    {{{}, {"M4-5K series", "M4-5K 系列"}, {"M8b-1K/2K series", "M8b-1K/2K 系列"}, {}}},
    {{{}, {"M3 series", "M3 系列"}, {"M8b-8K/10K series", "M8b-8K/10K 系列"}, {}}},
    {{{},
      {"M8 version-A (first pair)", "M8 A版 (第一组)"},
      {"M8b-20K/40K series", "M8b-20K/40K 系列"},
      {}}},
    {{{},
      {"M8 version-A (second pair)", "M8 A版 (第二组)"},
      {"M8c-44K series", "M8c-44K 系列"},
      {}}},
}};

// One text per timing class, indexed by the enum value. These are separate from kSeries and
// nothing derives one from the other, so a change to the families of a class has to be made in
// both tables.
constexpr std::array<MessagePair, 4> kSeriesTexts{{
    {"Suitable for following series:\r\nM1 series\r\nM2 series\r\n",
     "适用于如下系列:\r\nM1 系列\r\nM2 系列\r\n"},
    {"Suitable for following series:\r\nM6 series\r\nM4 series\r\nM3 series\r\n"
     "M8 version-A parts (two model pairs)\r\n",
     "适用于如下系列:\r\nM6 系列\r\nM4 系列\r\nM3 系列\r\nM8 系列的A版型号 (两组)\r\n"},
    {"Suitable for following series:\r\nM8 series (except the version-A parts)\r\n",
     "适用于如下系列:\r\nM8 系列 (A版型号除外)\r\nM8b 系列\r\n"},
    {"Suitable for following series:\r\nM8d series\r\n", "适用于如下系列:\r\nM8d 系列\r\n"},
}};

}  // namespace

// The span includes the "TOTAL" row, so it has kInstructionCount + 1 elements; a caller that wants
// just instructions must leave out the last. It views static storage and stays valid for the whole
// run.
std::span<const InstructionRow> instructionRows() {
  return kRows;
}

// Compares the whole text exactly, including case and the absence of a space after the comma: "MOV
// A,Rn" is found, "mov a,rn" and "MOV A, Rn" are not. The returned pointer leads into the static
// table, so the caller must not free it.
const InstructionRow* findInstruction(std::string_view mnemonic) {
  // The bound is kInstructionCount rather than kRows.size(), which keeps "TOTAL" from being found
  // as if it were an instruction.
  for (std::size_t i = 0; i < kInstructionCount; ++i) {
    if (kRows[i].mnemonic == mnemonic) return &kRows[i];
  }
  return nullptr;
}

// Looks the row up by mnemonic, picks the cell of the class and parses its leading number. The
// class must be one of the four enumerators, since it is used as an index without a range check.
int clocksOf(std::string_view mnemonic, TimingClass cls) {
  const InstructionRow* row = findInstruction(mnemonic);
  // "TOTAL" ends here too, as findInstruction does not return it. The view is copied into a
  // std::string because a string_view cannot be appended with +.
  if (row == nullptr) throw std::out_of_range("no instruction " + std::string(mnemonic));
  const std::string_view cell = row->clocks[static_cast<std::size_t>(cls)];
  int value = 0;
  // from_chars stops at the first character that is not a digit, which is how a branch cell yields
  // its taken figure: "3/1" gives 3, while "24" is read whole. It takes an explicit end, so the
  // view needs no terminating zero.
  std::from_chars(cell.data(), cell.data() + cell.size(), value);
  return value;
}

std::span<const SeriesRow> seriesRows() {
  return kSeries;
}

// The pair is picked by the enum value alone, so kSeriesTexts must keep the order QA, QB, QC, QD.
MessagePair seriesText(TimingClass cls) {
  return kSeriesTexts[static_cast<std::size_t>(cls)];
}

}  // namespace vor
