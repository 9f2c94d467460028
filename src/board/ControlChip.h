#pragma once
// Making a blank chip a board's control chip: which chips the two control-chip models accept,
// the variant byte that tells the firmware which board it runs on, and the firmware image with
// that byte in place.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"

namespace vor {

constexpr uint16_t kControlChip5V = 0xF449;
constexpr uint16_t kControlChip3V = 0xF4C9;

// The magics a control-chip download accepts: the model's and its board variants'. Empty for a
// model that is no control-chip model.
std::optional<std::array<uint16_t, 4>> controlChipMagics(uint16_t modelMagic);
// From the magic the chip reported, its firmware version byte and status byte 45.
uint8_t controlChipVariantByte(uint16_t reportedMagic, uint8_t firmwareVersion, uint8_t status45);
// The control chip's fixed options on top of base: external crystal, programmable next time only
// with P3.2 and P3.3 low, no longer power-on delay, the pin-state box checked.
HardwareOptions controlChipOptions(const ModelRecord& model, HardwareOptions base);
// The same as option edits for the command line (KEY=VALUE).
std::vector<std::string> controlChipOptionEdits();

// The wrapped firmware with its last byte replaced by the variant byte, wrapped again.
std::vector<uint8_t> controlChipFirmware(std::span<const uint8_t> wrapped, uint8_t variant);

}  // namespace vor
