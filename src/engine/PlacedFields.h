#pragma once
// What a download places into the image beside the user's code: serial numbers, the user
// exchange's reply and the line's per-chip data; and the areas it writes itself at the end of
// the code area (the chip ID and the reset block), which none of them may cover.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "engine/DownloadSettings.h"
#include "model/ModelRecord.h"
#include "options/HardwareOptions.h"
#include "support/MessagePair.h"

namespace vor {

// A code-area field must not cover what the download itself writes at the end of the code
// area when option byte 15 bit 1 asks for it: the chip ID (codeSize − 7) and the reset block
// (codeSize − 22). The refusal names the field (fieldName), its range and the one it overlaps.
constexpr uint32_t kChipIdBytes = 7;       // the chip ID at codeSize - 7
constexpr uint32_t kIdAndResetBytes = 22;  // and the reset block's 15 bytes in front of it
extern const MessagePair kSerialNumberField;
extern const MessagePair kUserDataField;  // the user exchange's reply
std::optional<OwnedMessage> overlapRefusal(const SerialField& field, uint32_t codeSize,
                                           const HardwareOptions& options,
                                           const MessagePair& fieldName = kSerialNumberField);

// Bytes the line's own systems give one chip (a MAC address, a calibration value, a key): at an
// offset of the code area or of the EEPROM.
enum class ChipDataArea { Code, Eeprom };
struct ChipData {
  ChipDataArea area = ChipDataArea::Code;
  uint32_t offset = 0;
  std::vector<uint8_t> bytes;

  friend bool operator==(const ChipData&, const ChipData&) = default;
};

// The image fields the data takes (an EEPROM offset at the code size plus the offset, as the
// image lays the EEPROM after the code), or the refusal naming both ranges: outside its area,
// over another piece of the data, a serial number, the exchange reply or the chip ID and reset
// block.
std::optional<OwnedMessage> chipDataFields(std::span<const ChipData> data, const ModelRecord& model,
                                           const HardwareOptions& options,
                                           const std::array<SerialField, 2>& serials,
                                           const SerialField& exchangeReply,
                                           std::vector<SerialField>& fields);

}  // namespace vor
