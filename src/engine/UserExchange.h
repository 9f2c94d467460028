#pragma once
// The two steps that talk to the user's running firmware before a download: the user exchange
// (read some bytes, then send a reset command) and the self-define command.
#include <cstdint>
#include <string>
#include <vector>

namespace vor {

// At most this many command bytes are handed to a download (and kept in a project).
constexpr size_t kMaxCommandBytes = 255;

// Line settings of both steps: the baud rate as a number, parity and stop-bit list indices
// (parity 0..4 = none, odd, even, mark, space; stop 0..2 = 1, 1.5, 2 bits).
struct ExchangeLine {
  uint32_t baud = 9600;
  uint8_t parity = 0;
  uint8_t stopBits = 0;

  friend bool operator==(const ExchangeLine&, const ExchangeLine&) = default;
};

enum class ExchangeArea : uint8_t { Code = 0, Eeprom = 1 };

struct UserExchange {
  bool enabled = false;
  ExchangeLine line;
  std::vector<uint8_t> readCommand;
  uint8_t size = 4;  // bytes to read, 1..8
  ExchangeArea area = ExchangeArea::Code;
  // The address of the data's last byte in the chosen area, as the page shows it.
  uint32_t address = 0;
  std::vector<uint8_t> resetCommand;

  friend bool operator==(const UserExchange&, const UserExchange&) = default;
};

// What a download takes of the user exchange: the reply's first address already in the
// download's flat image (the EEPROM follows the code area).
struct UserExchangeRequest {
  bool enabled = false;
  ExchangeLine line;
  std::vector<uint8_t> readCommand;   // at most kMaxCommandBytes
  std::vector<uint8_t> resetCommand;  // at most kMaxCommandBytes
  uint8_t size = 4;
  uint32_t imageAddress = 0;

  friend bool operator==(const UserExchangeRequest&, const UserExchangeRequest&) = default;
};

struct SelfDefineCommand {
  bool enabled = false;
  bool reload = false;  // reload and download when the code file changes
  ExchangeLine line;
  std::vector<uint8_t> command;
  // Boot entry by the port's modem lines before the handshake (a preset name or a sequence
  // such as "dtr:0,rts:1,wait:100,rts:0"); empty: none.
  std::string resetSequence;

  friend bool operator==(const SelfDefineCommand&, const SelfDefineCommand&) = default;
};

}  // namespace vor
