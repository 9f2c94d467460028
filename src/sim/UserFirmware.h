#pragma once
// The user's own firmware, as far as a chip running it talks to the host before a download: it
// answers its read command with its reply bytes, and its reset command (or the self-define
// command it was built to recognise) makes it jump into the boot loader without a power cycle.
// It listens on its own UART line; bytes sent at another rate or parity reach it as garbage.
//
// Syntax (also in vorisp-sim --help): comma-separated NAME=VALUE items, e.g.
//   "read=A1,reply=12345678,reset=A2,entry=1234567890ABCDEF,baud=9600,parity=none,stop=1"
//   read, reply, reset, entry   hexadecimal bytes (empty or missing: none)
//   baud                        the firmware's rate (default 9600)
//   parity                      none, odd, even, mark or space (default none)
//   stop                        1, 1.5 or 2 (default 1)
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/Uart.h"

namespace vor::sim {

struct UserFirmwareSpec {
  std::vector<uint8_t> read;
  std::vector<uint8_t> reply;
  std::vector<uint8_t> reset;
  std::vector<uint8_t> entry;
  UartLine line{9600, Parity::None, 0};

  // Empty with a message in error when the text does not follow the syntax above.
  static std::optional<UserFirmwareSpec> parse(std::string_view text, std::string* error = nullptr);
};

// What the firmware does with the bytes it receives.
class UserFirmware {
 public:
  enum class Action { None, Reply, EnterBootLoader };

  explicit UserFirmware(UserFirmwareSpec spec) : spec_(std::move(spec)) {}
  const UserFirmwareSpec& spec() const { return spec_; }

  // One byte as the firmware's UART received it: the action once a command is complete.
  Action receive(uint8_t byte);
  // The firmware starts again (reset, power-on): nothing half received survives.
  void restart() { recent_.clear(); }
  // Read commands it has answered, resets it obeyed (for tests and the state file).
  uint32_t replies() const { return replies_; }
  uint32_t bootEntries() const { return bootEntries_; }

 private:
  bool endsWith(const std::vector<uint8_t>& command) const;

  UserFirmwareSpec spec_;
  std::deque<uint8_t> recent_;
  uint32_t replies_ = 0;
  uint32_t bootEntries_ = 0;
};

}  // namespace vor::sim
