#pragma once
// The UART helper's line choices: the baud-rate list and the parity and stop-bit lists, whose
// positions are the codes the line settings take.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/SerialDevice.h"
#include "support/MessagePair.h"

namespace vor::uart {

// Position 10 (115200) is the default.
inline constexpr std::array<std::string_view, 20> kBaudRates{
    "1200",   "2400",   "4800",   "9600",    "14400",   "19200",  "28800",
    "38400",  "56000",  "57600",  "115200",  "128000",  "230400", "256000",
    "460800", "500000", "921600", "1000000", "1500000", "2000000"};
inline constexpr int kDefaultBaudIndex = 10;

inline constexpr std::array<MessagePair, 5> kParityNames{{
    {"None", "无校验"},
    {"Odd", "奇校验"},
    {"Even", "偶校验"},
    {"Mark", "1 校验"},
    {"Space", "0 校验"},
}};

inline constexpr std::array<MessagePair, 3> kStopBitNames{{
    {"1bit", "1位"},
    {"1.5bit", "1.5位"},
    {"2bit", "2位"},
}};

// The parity of a list position (none, odd, even, mark, space).
inline constexpr Parity parityAt(int position) {
  constexpr std::array<Parity, 5> kCodes{Parity::None, Parity::Odd, Parity::Even, Parity::Mark,
                                         Parity::Space};
  return position >= 0 && position < 5 ? kCodes[static_cast<size_t>(position)] : Parity::None;
}

// A typed or listed rate: decimal, 0x hex or 0 octal like the list has always taken it; nothing
// for text that is not a whole positive number or too large for the port.
std::optional<uint32_t> parseBaudText(std::string_view text);

}  // namespace vor::uart
