#include "options/VoltageTables.h"

#include <array>

namespace vor {
namespace {

using Row = std::span<const std::string_view>;

// Rows 0 to 9 form pairs: the even row is for models that are not 5 V, the odd row after it for 5
// V models. panelVoltageRow relies on this when it adds 0 or 1 to the even number.
constexpr std::string_view kRow0[] = {"1.89 V", "2.00 V", "2.12 V", "2.26 V",
                                      "2.42 V", "2.61 V", "2.82 V", "3.08 V"};
constexpr std::string_view kRow1[] = {"3.14 V", "3.28 V", "3.43 V", "3.61 V",
                                      "3.82 V", "4.05 V", "4.32 V", "4.64 V"};
constexpr std::string_view kRow2[] = {"2.0 V", "2.4 V"};
constexpr std::string_view kRow3[] = {"3.3 V", "3.8 V"};
constexpr std::string_view kRow4[] = {"2.1 V", "2.4 V"};
constexpr std::string_view kRow5[] = {"3.7 V", "4.1 V"};
// Has the same texts as row 4, yet must stay a row of its own: its 5 V partner, row 7, starts at
// 3.5 V where row 5 starts at 3.7 V.
constexpr std::string_view kRow6[] = {"2.1 V", "2.4 V"};
constexpr std::string_view kRow7[] = {"3.5 V", "4.1 V"};
// Repeats row 2 for the same reason: its partner, row 9, ends at 3.7 V and row 3 at 3.8 V.
constexpr std::string_view kRow8[] = {"2.0 V", "2.4 V"};
constexpr std::string_view kRow9[] = {"3.3 V", "3.7 V"};
// From here on the rows have no 5 V partner, apart from 11 and 12, which are cut from rows 0 and
// 1. Row 10 belongs to family 42 and has 16 levels.
constexpr std::string_view kRow10[] = {"2.19 V", "2.20 V", "2.28 V", "2.41 V", "2.57 V", "2.74 V",
                                       "2.94 V", "3.18 V", "3.44 V", "3.60 V", "3.76 V", "3.94 V",
                                       "4.14 V", "4.29 V", "4.44 V", "4.61 V"};
constexpr std::string_view kRow13[] = {"2.05 V", "2.15 V", "2.27 V", "2.39 V", "2.53 V", "2.69 V",
                                       "2.78 V", "2.86 V", "2.96 V", "3.06 V", "3.18 V", "3.29 V",
                                       "3.42 V", "3.51 V", "3.60 V", "3.70 V"};
constexpr std::string_view kRow14[] = {"2.10 V", "2.22 V", "2.34 V", "2.47 V", "2.62 V", "2.79 V",
                                       "2.88 V", "2.98 V", "3.07 V", "3.18 V", "3.29 V", "3.46 V",
                                       "3.50 V", "3.67 V", "3.78 V", "3.90 V"};
constexpr std::string_view kRow15[] = {"2.13 V", "2.24 V", "2.37 V", "2.50 V", "2.66 V", "2.82 V",
                                       "2.91 V", "2.98 V", "3.09 V", "3.20 V", "3.32 V", "3.45 V",
                                       "3.58 V", "3.67 V", "3.78 V", "3.89 V"};
constexpr std::string_view kRow16[] = {"2.14 V", "2.25 V", "2.38 V", "2.52 V", "2.66 V", "2.83 V",
                                       "2.93 V", "2.99 V", "3.10 V", "3.21 V", "3.32 V", "3.45 V",
                                       "3.59 V", "3.69 V", "3.79 V", "3.89 V"};
constexpr std::string_view kRow17[] = {"2.23 V", "2.33 V", "2.50 V", "2.63 V", "2.78 V", "2.98 V",
                                       "3.06 V", "3.15 V", "3.25 V", "3.38 V", "3.50 V", "3.61 V",
                                       "3.76 V", "3.86 V", "3.96 V", "4.08 V"};
// The single row of layout G, with four levels whether or not the model is a 5 V one.
constexpr std::string_view kRow19[] = {"2.20 V", "2.40 V", "2.70 V", "3.00 V"};

// Rows 11 and 12 (the layout F panel) are the first six entries of rows 0 and 1; row 18
// (family number 41) repeats row 16.
constexpr std::array<Row, kVoltageRowCount> kVoltageRows = {
    Row(kRow0),  Row(kRow1),  Row(kRow2),  Row(kRow3),  Row(kRow4),    Row(kRow5),    Row(kRow6),
    Row(kRow7),  Row(kRow8),  Row(kRow9),  Row(kRow10), Row(kRow0, 6), Row(kRow1, 6), Row(kRow13),
    Row(kRow14), Row(kRow15), Row(kRow16), Row(kRow17), Row(kRow16),   Row(kRow19)};

// Each CPU-core row needs 32 entries, because a five-bit level can take any value from 0 to 31.
// Level 24 of this row, for example, is "3.30 V".
constexpr std::string_view kCore0[] = {
    "2.18 V", "2.22 V", "2.27 V", "2.32 V", "2.36 V", "2.41 V", "2.46 V", "2.50 V",
    "2.55 V", "2.60 V", "2.64 V", "2.69 V", "2.74 V", "2.78 V", "2.83 V", "2.88 V",
    "2.93 V", "2.95 V", "3.02 V", "3.07 V", "3.12 V", "3.16 V", "3.21 V", "3.25 V",
    "3.30 V", "3.35 V", "3.40 V", "3.44 V", "3.49 V", "3.54 V", "3.58 V", "3.63 V"};
constexpr std::string_view kCore1[] = {
    "2.22 V", "2.27 V", "2.32 V", "2.37 V", "2.42 V", "2.46 V", "2.52 V", "2.56 V",
    "2.61 V", "2.66 V", "2.71 V", "2.76 V", "2.81 V", "2.86 V", "2.91 V", "2.96 V",
    "3.02 V", "3.07 V", "3.12 V", "3.17 V", "3.22 V", "3.27 V", "3.32 V", "3.37 V",
    "3.42 V", "3.47 V", "3.52 V", "3.57 V", "3.63 V", "3.68 V", "3.73 V", "3.78 V"};
constexpr std::string_view kCore2[] = {
    "2.20 V", "2.24 V", "2.29 V", "2.34 V", "2.39 V", "2.44 V", "2.49 V", "2.54 V",
    "2.59 V", "2.63 V", "2.68 V", "2.73 V", "2.78 V", "2.83 V", "2.88 V", "2.93 V",
    "2.98 V", "3.03 V", "3.08 V", "3.13 V", "3.18 V", "3.23 V", "3.28 V", "3.33 V",
    "3.39 V", "3.44 V", "3.48 V", "3.54 V", "3.59 V", "3.64 V", "3.69 V", "3.75 V"};
constexpr std::string_view kCore3[] = {
    "2.20 V", "2.25 V", "2.30 V", "2.34 V", "2.40 V", "2.44 V", "2.49 V", "2.54 V",
    "2.59 V", "2.64 V", "2.69 V", "2.74 V", "2.79 V", "2.84 V", "2.89 V", "2.94 V",
    "2.99 V", "3.04 V", "3.09 V", "3.14 V", "3.19 V", "3.24 V", "3.29 V", "3.34 V",
    "3.39 V", "3.44 V", "3.49 V", "3.54 V", "3.60 V", "3.65 V", "3.70 V", "3.75 V"};
constexpr std::string_view kCore4[] = {
    "2.19 V", "2.24 V", "2.29 V", "2.34 V", "2.39 V", "2.44 V", "2.48 V", "2.53 V",
    "2.58 V", "2.63 V", "2.68 V", "2.73 V", "2.78 V", "2.83 V", "2.88 V", "2.93 V",
    "2.98 V", "3.03 V", "3.08 V", "3.13 V", "3.18 V", "3.23 V", "3.28 V", "3.33 V",
    "3.38 V", "3.43 V", "3.48 V", "3.53 V", "3.58 V", "3.63 V", "3.68 V", "3.73 V"};
constexpr std::string_view kCore5[] = {
    "2.27 V", "2.29 V", "2.34 V", "2.38 V", "2.43 V", "2.48 V", "2.53 V", "2.58 V",
    "2.63 V", "2.68 V", "2.73 V", "2.77 V", "2.82 V", "2.87 V", "2.92 V", "2.97 V",
    "3.02 V", "3.07 V", "3.12 V", "3.17 V", "3.22 V", "3.27 V", "3.32 V", "3.37 V",
    "3.43 V", "3.48 V", "3.53 V", "3.58 V", "3.63 V", "3.68 V", "3.74 V", "3.79 V"};

// The order here is the numbering cpuCoreRowOf returns. Raising kCpuCoreRowCount without adding a
// row would compile and leave an empty span at the end.
constexpr std::array<Row, kCpuCoreRowCount> kCpuCoreRows = {Row(kCore0), Row(kCore1), Row(kCore2),
                                                            Row(kCore3), Row(kCore4), Row(kCore5)};

}  // namespace

// The range check lets the -1 of panelVoltageRow be passed straight in: the result is an empty
// row, not a read outside the table.
std::span<const std::string_view> voltageRow(int row) {
  if (row < 0 || row >= kVoltageRowCount) return {};
  return kVoltageRows[static_cast<size_t>(row)];
}

std::span<const std::string_view> cpuCoreRow(int row) {
  if (row < 0 || row >= kCpuCoreRowCount) return {};
  return kCpuCoreRows[static_cast<size_t>(row)];
}

int panelVoltageRow(const OptionModel& m) {
  const FamilyTraits& t = m.traits();
  if (t.voltageRow < 0) return -1;
  return t.voltageRow + (t.voltageTwin && m.is5V() ? 1 : 0);
}

}  // namespace vor
