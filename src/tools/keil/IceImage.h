#pragma once
// The emulator (ICE) chips of the Keil page and the monitor image an emulator chip is
// programmed with. The monitor is the maker's: its parts come from the maker's folder, each
// stored wrapped; the image is put together as the chip expects and wrapped again.
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "support/MessagePair.h"

namespace vor::keil {

// The four ICE buttons: the model's signature (its key, sub-code 0) and its system.
struct IceChip {
  uint16_t magic;
  MessagePair system;     // the caption's tail
  MessagePair resources;  // the button's tooltip
};
std::span<const IceChip> iceChips();

struct IceImage {
  std::vector<uint8_t> wrapped;       // the image, wrapped with the data step; empty when missing
  std::vector<OwnedMessage> missing;  // the maker's files that are not in the folder
};
// 64 KB of pseudo-random bytes, the base at 0 and the model's part at its address (0xD400 for
// 0xF569, 0xE000 otherwise), as long as the end of the part.
IceImage buildIceImage(const std::filesystem::path& makerFolder, uint16_t magic);

// The wiring drawing and the usage notes shown when an ICE button is pressed.
MessagePair iceWiringText();

}  // namespace vor::keil
