#pragma once
// Making a blank chip a board's control chip: which chips the two control-chip models accept,
// the variant byte that tells the firmware which board it runs on, and the firmware image with
// that byte in place.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vor {

constexpr uint16_t kControlChip5V = 0xF449;
constexpr uint16_t kControlChip3V = 0xF4C9;

// The magics a control-chip download accepts: the model's and its board variants'. Empty for a
// model that is no control-chip model.
std::optional<std::array<uint16_t, 4>> controlChipMagics(uint16_t modelMagic);
// From the magic the chip reported, its firmware version byte and status byte 45.
uint8_t controlChipVariantByte(uint16_t reportedMagic, uint8_t firmwareVersion, uint8_t status45);
// The wrapped firmware with its last byte replaced by the variant byte, wrapped again.
std::vector<uint8_t> controlChipFirmware(std::span<const uint8_t> wrapped, uint8_t variant);

}  // namespace vor
