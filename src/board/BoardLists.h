#pragma once
// The entries of the offline board page's lists and the rules the page applies to its boxes.
// The program hands the board a list's index (the power-on delay as index × 5); what an index
// means on the board is the board firmware's.
#include <array>
#include <cstdint>
#include <string>

#include "engine/BoardSettings.h"
#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

// S-VCC: index 0 is 3.3 V, index 1 is 5.0 V (kSvcc3V3, kSvcc5V).
inline constexpr std::array<MessagePair, 2> kSvccEntries{{{"3.3 V", "3.3 V"}, {"5.0 V", "5.0 V"}}};
// Power-on delay: entry i hands the board the value i × 5, shown as that value.
constexpr int kPowerOnDelayEntries = 21;
// Highest off-line baud: entries 0..39, shown as their index; the index selects a rate of the
// board firmware's own table.
constexpr int kHighestBaudEntries = 40;

// What a model change sets: the highest baud for the model's family, S-VCC by its supply, the
// power-on delay entry 1; the rest stays.
BoardSettings boardSettingsForModel(const ModelRecord& model, BoardSettings current);

// The "SH Timeout" box as it is read on losing focus: an unsigned number, above 16 becomes 16.
uint8_t handshakeTimeoutFromText(const std::string& text);

}  // namespace vor
