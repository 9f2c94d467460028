// The board's firmware update: its loader, then the firmware with the board's type in its last
// byte behind a header of its own; the board restarts with it and must be connected again.
#include <algorithm>

#include "board/BoardCommands.h"
#include "board/BoardLink.h"
#include "board/ControlChip.h"
#include "engine/IspFrame.h"
#include "engine/StepTimer.h"

namespace vor {

namespace {

constexpr MessagePair kUpgrading{"Upgrading firmware automatically, DO NOT PLUG OUT USB CABLE ... ",
                                 "正在自动更新固件, 请勿拔出 USB 线 ... "};
constexpr MessagePair kUpdateCompleted{"Completed !\r\n", "更新完成 !\r\n"};
constexpr uint32_t kEnterUpdateDelayMs = 100;
constexpr uint32_t kRestartDelayMs = 500;
constexpr uint32_t kReleaseDrainMs = 100;
constexpr MessagePair kLineEnd{"\r\n", "\r\n"};

}  // namespace

// Maps the type code a board reports to the byte its new firmware carries. Codes without a case
// pass unchanged; 0x00, which updateFirmware also uses when no identity is stored, becomes 0xFF.
uint8_t firmwareTypeByte(uint8_t code) {
  switch (code) {
    case 0x00:
    case 0x45:
      return 0xFF;
    case 0x03:
      return 0x11;
    case 0x05:
      return 0x12;
    case 0x13:
      return 0x31;
    case 0x15:
      return 0x32;
    default:
      return code;
  }
}

std::vector<uint8_t> firmwareUpdateHeader(const std::vector<uint8_t>& wrapped, bool svcc5V) {
  std::vector<uint8_t> h(kOfflineHeaderSize, 0xFF);
  h[0] = 0x5A;
  h[1] = 0xA5;
  // Of the byte sum only the low 16 bits are kept, high byte first; a sum of 0x12345 is stored as
  // 23 45.
  const uint32_t sum = byteSum(wrapped.data(), wrapped.size());
  h[4] = static_cast<uint8_t>(sum >> 8);
  h[5] = static_cast<uint8_t>(sum);
  const auto length = static_cast<uint32_t>(wrapped.size());
  for (int i = 0; i < 4; ++i)
    h[6 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (24 - 8 * i));
  // The header starts out filled with 0xFF, where OR-ing a flag in would change nothing; these
  // four bytes must be zero before the flag is set.
  std::fill_n(h.begin() + 16, 4, 0x00);
  if (svcc5V) h[16] |= flags_a::kSvcc5V;
  h[50] = 0x00;
  // Taken after the other fields are filled in, because a later change to them would not be in the
  // sum.
  const uint32_t headerSum = byteSum(h.data(), 1020, 4);
  h[2] = static_cast<uint8_t>(headerSum >> 8);
  h[3] = static_cast<uint8_t>(headerSum);
  return h;
}

// Expects the board to be identified already, since the type byte comes from identity_. The loader
// goes in first, then the erase, then header and firmware as one image; a step that fails ends the
// update with its result and no restart is sent.
StepResult BoardLink::updateFirmware(SessionContext& ctx, const std::vector<uint8_t>& firmware,
                                     const std::vector<uint8_t>& loader) {
  auto& link = ctx.link;
  StepTimer timer(link.clock());
  ctx.log.log(kUpgrading);
  send(ctx, BoardCommand::EnterUpdate);
  link.pauseMs(kEnterUpdateDelayMs);
  StepResult r = transfer(ctx, boardPayload(BoardCommand::Begin));
  if (r == StepResult::Success)
    r = sendBlocks(ctx, loader, BoardCommand::LoaderBlock, BoardCommand::LoaderBlock, 0);
  if (r != StepResult::Success) return r;
  const uint8_t type = identity_ ? identity_->typeCode : 0;
  std::vector<uint8_t> wrapped = controlChipFirmware(firmware, firmwareTypeByte(type));
  std::vector<uint8_t> image = firmwareUpdateHeader(wrapped, boardSvcc5V(ctx.settings.board));
  image.insert(image.end(), wrapped.begin(), wrapped.end());
  // Rounded up to whole pages: 1025 bytes need (1025 + 511) / 512 = 3. The count travels in one
  // byte, so it can express 255 pages at most, 130560 bytes.
  const auto pages = static_cast<uint8_t>((image.size() + kBoardPageSize - 1) / kBoardPageSize);
  if ((r = transfer(ctx, boardPayload(BoardCommand::Erase, {pages}))) != StepResult::Success)
    return r;
  // Blocks that start inside the header go out as ImageBlock, those from the end of the header on
  // as FirmwareBlock.
  r = sendBlocks(ctx, image, BoardCommand::ImageBlock, BoardCommand::FirmwareBlock,
                 static_cast<uint32_t>(kOfflineHeaderSize));
  if (r != StepResult::Success) return r;
  send(ctx, BoardCommand::Restart);
  link.pauseMs(kRestartDelayMs);
  ctx.log.logf(kStepOkElapsed, timer.seconds());
  ctx.log.log(kUpdateCompleted);
  ctx.log.log(kLineEnd);
  send(ctx, BoardCommand::Release);
  // The reconnection purges the port: the release must be out first.
  link.pauseMs(kReleaseDrainMs);
  // The old identification no longer holds. BoardReplaced makes checkBoard start its search again
  // from the beginning.
  link.viaBoard = false;
  return StepResult::BoardReplaced;
}

}  // namespace vor
