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

// The S-VCC list has two entries, 3.3 V (index 0) and 5.0 V (index 1); the board takes the
// index as its voltage item and 5 or 3 as the supply it switches on.
constexpr uint8_t kSvcc3V3 = 0;
constexpr uint8_t kSvcc5V = 1;
constexpr bool boardSvcc5V(const BoardSettings& s) {
  return s.svccVoltage == kSvcc5V;
}
constexpr uint8_t boardSupplyCode(const BoardSettings& s) {
  return boardSvcc5V(s) ? 5 : 3;
}
// The power-on delay the board waits, in its units: the list index × 5.
constexpr uint8_t boardPowerOnDelay(const BoardSettings& s) {
  return static_cast<uint8_t>(s.powerOnDelay * 5);
}

}  // namespace vor
