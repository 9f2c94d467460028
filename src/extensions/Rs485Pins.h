#pragma once
// The RS485 page's pin lists and how its settings go into the option record (bytes 16..18).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "extensions/Rs485Control.h"
#include "options/HardwareOptions.h"
#include "support/MessagePair.h"

namespace vor {

struct Rs485Pin {
  std::string_view name;  // "P3.2"
  uint8_t code;           // the pin's bit address
};
constexpr size_t kRs485PinCount = 46;
const std::array<Rs485Pin, kRs485PinCount>& rs485Pins();
// The list index of a pin code; empty for a code not in the list.
std::optional<size_t> rs485PinIndex(uint8_t code);
std::optional<uint8_t> rs485PinCode(std::string_view name);

inline constexpr std::array<MessagePair, 2> kRs485Levels{{
    {"High Enable", "高电平有效"},
    {"Low Enable", "低电平有效"},
}};

// Bytes 16..18 as a download writes them: filled only when control at the next program is on,
// byte 16 otherwise 0xFF.
void applyRs485(const Rs485Control& rs485, HardwareOptions& options);

// The command line's "rx=P3.4:low,tx=P3.5:high" (both parts, in either order). Empty with the
// reason in why when the text is not that.
std::optional<Rs485Control> parseRs485Spec(std::string_view text, OwnedMessage& why);

}  // namespace vor
