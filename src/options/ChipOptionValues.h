#pragma once
// The chip's reported options in the panel's form, so that a download can start from what the
// chip holds instead of the panel's defaults.
#include "options/HardwareOptions.h"
#include "options/OptionModel.h"
#include "options/StatusOptions.h"

namespace vor {

// base with every item the chip reports set to the chip's value. Items whose bits the chip does
// not report (byte 15's tool flags, layout G's user EEPROM size, layout F's forced bit) keep
// base's value, and bytes 16..18 stay as they are.
HardwareOptions panelOptionsFromChip(const OptionModel& m, const ChipOptions& chip,
                                     const HardwareOptions& base);

}  // namespace vor
