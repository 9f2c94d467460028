#pragma once
// The offline board page's settings; the board link reads them when it builds its block.
#include <cstdint>

namespace vor {

constexpr uint8_t kMaxBoardHandshakeTimeout = 16;  // seconds; 0 never times out

struct BoardSettings {
  uint8_t svccVoltage = 0;        // S-VCC output voltage list index
  uint8_t powerOnDelay = 1;       // list index; the board gets index * 5
  bool keepPowerOnline = false;   // keep powering the target after on-line programming
  bool keepPowerOffline = false;  // likewise after off-line programming
  uint8_t highestBaud = 17;       // highest offline baud list index
  uint8_t handshakeTimeout = 5;   // seconds

  friend bool operator==(const BoardSettings&, const BoardSettings&) = default;
};

}  // namespace vor
