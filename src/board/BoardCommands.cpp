/*
 * Turns board commands into payload bytes. The table gives a command its lead bytes, and
 * boardPayload finds the row and appends the caller's parameters; boardBlock builds on it for
 * commands that carry an address and data. Framing, sending and waiting are left to the caller,
 * who can read the answer time from the same row.
 */
#include "board/BoardCommands.h"

#include <array>

namespace vor {

namespace {

constexpr int32_t kLongMs = 10000;
constexpr int32_t kBlockMs = 2000;

// Short leads are zero-filled and Begin has a real 0x00 in its lead, so leadLength marks the end,
// not a zero. The commands with an answer time start with F1, F2, F3, F4 and F6, one row each,
// which lets BoardLink::transfer find the row by the first byte.
constexpr std::array<BoardCommandSpec, 18> kTable = {{
    {BoardCommand::StartTarget, {0xF8}, 1, 5, 0},
    {BoardCommand::LinkBaud, {0xFF, 0x02}, 2, 2, 0},
    {BoardCommand::ResultState, {0xFF, 0x04}, 2, 1, 0},
    {BoardCommand::Voltage, {0xFF, 0x01}, 2, 1, 0},
    {BoardCommand::PowerOn, {0xFF}, 1, 2, 0},
    {BoardCommand::PowerOff, {0xFF}, 1, 0, 0},
    {BoardCommand::EndOnline, {0xFF, 0x0C, 0x01}, 3, 0, 0},
    {BoardCommand::ResultSignal, {0xFF, 0x0D}, 2, 1, 0},
    {BoardCommand::Release, {0xFF, 0x07}, 2, 0, 0},
    {BoardCommand::PrepareFastLink, {0xFF, 0x06, 0xD0, 0xFF}, 4, 0, 0},
    {BoardCommand::Continue, {0xFF, 0x0A, 0x01}, 3, 0, 0},
    {BoardCommand::EnterUpdate, {0xFF, 0x0A, 0xD0}, 3, 0, 0},
    {BoardCommand::Restart, {0xFF, 0x08, 0x20, 0x36, 0xC9}, 5, 0, 0},
    {BoardCommand::Begin, {0xF1, 0x00}, 2, 0, kLongMs},
    {BoardCommand::LoaderBlock, {0xF2}, 1, 3, kBlockMs},
    {BoardCommand::Erase, {0xF3}, 1, 1, kLongMs},
    {BoardCommand::ImageBlock, {0xF4}, 1, 3, kBlockMs},
    {BoardCommand::FirmwareBlock, {0xF6}, 1, 3, kBlockMs},
}};

}  // namespace

const BoardCommandSpec& boardCommandSpec(BoardCommand id) {
  for (const BoardCommandSpec& s : kTable)
    if (s.id == id) return s;
  return kTable[0];  // every id has a row
}

std::vector<uint8_t> boardPayload(BoardCommand id, std::initializer_list<uint8_t> parameters) {
  const BoardCommandSpec& s = boardCommandSpec(id);
  std::vector<uint8_t> p(s.lead, s.lead + s.leadLength);
  p.insert(p.end(), parameters.begin(), parameters.end());
  return p;
}

std::vector<uint8_t> boardBlock(BoardCommand id, uint32_t address, std::span<const uint8_t> data) {
  std::vector<uint8_t> p =
      boardPayload(id, {static_cast<uint8_t>(address >> 16), static_cast<uint8_t>(address >> 8),
                        static_cast<uint8_t>(address)});
  p.insert(p.end(), data.begin(), data.end());
  return p;
}

// The division drops the remainder: 9600 gives 8 and 115200 gives 96 (0x60). That stays below
// 0x80, so the top bit tells the two units apart; 230400 gives 0x82.
uint8_t boardRateCode(uint32_t rate) {
  constexpr uint32_t kSlowUnit = 1200, kFastUnit = 115200;
  if (rate <= kFastUnit) return static_cast<uint8_t>(rate / kSlowUnit);
  return static_cast<uint8_t>(0x80 + rate / kFastUnit);
}

}  // namespace vor
