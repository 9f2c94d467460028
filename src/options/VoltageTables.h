#pragma once
// Level texts for the low-voltage and CPU-core supply lists and the report lines that name a
// level. A list shows a row; the report indexes one.
#include <span>
#include <string_view>

#include "options/OptionModel.h"

namespace vor {

constexpr int kVoltageRowCount = 20;
constexpr int kCpuCoreRowCount = 6;

// Row 0..19 of the low-voltage table; an empty span for any other number.
std::span<const std::string_view> voltageRow(int row);
// Row 0..5 of the CPU-core supply table (32 entries each).
std::span<const std::string_view> cpuCoreRow(int row);

// The row the panel's level list shows for the model; -1 when its layout has no level list.
int panelVoltageRow(const OptionModel& m);

}  // namespace vor
