#pragma once
// What an offline board says about itself in its "Q" status frame: firmware version, external
// flash and board type, and what the program makes of the version.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "support/MessagePair.h"

namespace vor {

constexpr uint8_t kBoardAnswer = 0x51;  // "Q"
constexpr uint8_t kChipAnswer = 0x50;   // a chip answered where a board was expected

struct BoardIdentity {
  uint8_t major = 0;
  uint8_t minor = 0;
  uint8_t flashType = 0;
  bool flashPresent = false;
  uint8_t typeCode = 0;
  size_t receivedLength = 0;  // payload, checksum and end byte

  // V = major × 256 + minor.
  uint16_t version() const { return static_cast<uint16_t>(major << 8 | minor); }
  // The external flash in KB; none when absent, 0 for a type code no table row has.
  std::optional<uint32_t> externalFlashKb() const;
  // The type name when the frame carries one this program knows (newer firmware only).
  std::optional<std::string> typeName() const;
};

// Payload positions of the board's status frame.
namespace board_status {
constexpr size_t kMajor = 1;
constexpr size_t kMinor = 2;
constexpr size_t kFlashType = 4;
constexpr size_t kFlashPresent = 5;
constexpr size_t kTypeCode = 15;
}  // namespace board_status

BoardIdentity readBoardStatus(std::span<const uint8_t> frame, size_t receivedLength);
// The name of a board type code; none for codes the table does not have.
std::optional<std::string> boardTypeName(uint8_t code);
// The type code of a name ("B3-5V"); none for names the table does not have.
std::optional<uint8_t> boardTypeCode(const std::string& name);

// Boards from this version on may speak more than this program knows.
constexpr uint16_t kBoardNewerThanProgram = 288;
// Versions whose firmware the program offers to replace: [first, end).
constexpr uint16_t kBoardUpdateFirst = 260;
constexpr uint16_t kBoardUpdateEnd = 287;
constexpr bool boardUpdateOffered(uint16_t v) {
  return v >= kBoardUpdateFirst && v < kBoardUpdateEnd;
}

// The identification lines of the log, as one text.
OwnedMessage boardIdentityText(const BoardIdentity& board);

}  // namespace vor
