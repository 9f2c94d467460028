#pragma once
// The commands an offline board takes, as a table: each with its fixed leading bytes, the
// parameters that follow, and whether (and how long) the board is waited for.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

namespace vor {

enum class BoardCommand {
  StartTarget,      // F8 v rs485 s delay K: power up and start the target handshake
  LinkBaud,         // FF 02 rate parity: board-to-target baud rate
  ResultState,      // FF 04 x: 0 before the handshake, 1/0 success/failure at the end
  Voltage,          // FF 01 v
  PowerOn,          // FF s v
  PowerOff,         // FF
  EndOnline,        // FF 0C 01
  ResultSignal,     // FF 0D x: the board's beep
  Release,          // FF 07: last frame of every session through a board
  PrepareFastLink,  // FF 06 D0 FF: the host moves to 115200 baud next
  Continue,         // FF 0A 01
  EnterUpdate,      // FF 0A D0
  Restart,          // FF 08 20 36 C9
  Begin,            // F1 00: start of a transfer into the board
  LoaderBlock,      // F2 address(3) data: driver or firmware-loader block
  Erase,            // F3 n: n × 512 bytes
  ImageBlock,       // F4 address(3) data: off-line image block, firmware header
  FirmwareBlock,    // F6 address(3) data: firmware from offset 2048 on
};

struct BoardCommandSpec {
  BoardCommand id;
  uint8_t lead[5];
  uint8_t leadLength;
  uint8_t parameters;       // bytes the caller adds (blocks: the address, then data)
  int32_t answerTimeoutMs;  // 0: the board does not answer
};

const BoardCommandSpec& boardCommandSpec(BoardCommand id);
// The payload: the command's lead bytes, then the parameters.
std::vector<uint8_t> boardPayload(BoardCommand id, std::initializer_list<uint8_t> parameters = {});
// A block command: lead byte, 24-bit address (high first), the data.
std::vector<uint8_t> boardBlock(BoardCommand id, uint32_t address, std::span<const uint8_t> data);

// Data blocks carry up to this much; the address advances by it.
constexpr uint32_t kBoardBlockSize = 128;
constexpr uint32_t kBoardPageSize = 512;
constexpr uint8_t kBoardErasePagesUserData = 0x80;
constexpr uint8_t kBoardAck = 0x54;  // "T" after the command as the answer
// The host's rate once a board has been identified.
constexpr uint32_t kBoardLinkBaud = 115200;

// The board's code for a target rate: rate / 1200 up to 115200, 0x80 + rate / 115200 above.
uint8_t boardRateCode(uint32_t rate);

}  // namespace vor
