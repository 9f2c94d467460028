#pragma once
// The B3/B2 offline board as a plain serial pass-through to the chip in its socket, for the UART
// helper: asked for when the helper opens its port, left again when it closes it. The board
// answers 7F bytes with a frame of its own, then takes the line setting in the enter frame.
#include <cstdint>
#include <vector>

namespace vor {

class Clock;
class SerialDevice;

struct BridgeSetup {
  uint32_t baud = 9600;     // the helper's rate, from its Baudrate list
  uint8_t parityIndex = 0;  // position in the ParityBit list
  uint8_t pinCode = 0;      // item data of the main window's pins list entry
};

// The reload the board's UART takes for a rate: 65536 - 5529600 / baud.
uint16_t bridgeReload(uint32_t baud);

std::vector<uint8_t> enterBridgeFrame(const BridgeSetup& setup);
std::vector<uint8_t> leaveBridgeFrame();

// On a freshly opened port: the line at the setup's rate (at least 9600), even parity, one stop
// bit; up to 32 tries of one 7F byte with a 10 ms wait for an answer. When the board answers,
// its frame is read and dropped, the enter frame sent and 100 ms given to the board. False when
// nothing answered: the helper then opens without a bridge. The caller sets its own line after.
bool enterBridge(SerialDevice& device, const BridgeSetup& setup, Clock& clock);

}  // namespace vor
