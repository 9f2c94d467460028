/*
 * Decodes a board's status frame and turns it into log text. readBoardStatus copies the raw bytes
 * into a BoardIdentity, whose methods interpret them later through the two tables here. Whether a
 * field is reported at all depends on the firmware version, so boardIdentityText leaves out lines
 * that older boards can't back up.
 */
#include "board/BoardIdentity.h"

#include <array>

#include "support/Format.h"

namespace vor {

namespace {

struct TypeRow {
  uint8_t code;
  const char* name;
};
constexpr std::array<TypeRow, 12> kBoardTypes = {{
    {0x50, "B3X"},
    {0x51, "B3-3V"},
    {0x52, "B3-5V"},
    {0x40, "B3X-Mini"},
    {0x41, "B3-Mini-3V"},
    {0x42, "B3-Mini-5V"},
    {0x30, "B2X"},
    {0x31, "B2-3V"},
    {0x32, "B2-5V"},
    {0x20, "B2X-Mini"},
    {0x21, "B2-Mini-3V"},
    {0x22, "B2-Mini-5V"},
}};

// Two codes stand for the same size: 17 and 124 both give 128 KB.
struct FlashRow {
  uint8_t codeA, codeB;
  uint32_t kb;
};
constexpr std::array<FlashRow, 4> kFlashTypes = {{
    {16, 123, 64},
    {17, 124, 128},
    {18, 125, 256},
    {19, 126, 512},
}};

// The type byte exists only in the longer frames of newer firmware.
constexpr uint16_t kTypeShownAbove = 283;
constexpr size_t kTypeShownLongerThan = 18;
// Older firmware does not report its flash.
constexpr uint16_t kFlashShownAbove = 256;

constexpr MessagePair kBoardType{"  Board Type: %s\r\n", "  下载板类型: %s\r\n"};
// Both texts take the same two integers but pad differently: major 1, minor 5 reads "1.5" in
// English and "v1.05" in Chinese.
constexpr MessagePair kBoardVersion{"  Board version: %d.%d\r\n", "  下载板版本号: v%d.%02d\r\n"};
constexpr MessagePair kFlashSize{"  Have %dKB external Flash\r\n", "  外挂 %dKB Flash\r\n"};
constexpr MessagePair kFlashUnknown{"  Have unknown external Flash\r\n",
                                    "  外挂未知型号的 Flash\r\n"};
constexpr MessagePair kNoFlash{"  No external Flash\r\n", "  没有外挂 Flash\r\n"};

}  // namespace

// Callers must keep "none" and 0 apart: none means no flash, 0 means a flash of unknown size.
// BoardLink applies the internal capacity limit only to none.
std::optional<uint32_t> BoardIdentity::externalFlashKb() const {
  if (!flashPresent) return std::nullopt;
  for (const FlashRow& r : kFlashTypes)
    if (flashType == r.codeA || flashType == r.codeB) return r.kb;
  return 0;
}

// Both conditions must hold. 283 is version 1.27, so names start with 1.28, and the frame must be
// longer than 18 bytes; otherwise typeCode may not come from this frame.
std::optional<std::string> BoardIdentity::typeName() const {
  if (version() <= kTypeShownAbove || receivedLength <= kTypeShownLongerThan) return std::nullopt;
  return boardTypeName(typeCode);
}

BoardIdentity readBoardStatus(std::span<const uint8_t> frame, size_t receivedLength) {
  // Positions past the end of the span read as 0, so a short frame yields zero fields instead of a
  // read out of bounds.
  auto at = [&](size_t i) -> uint8_t { return i < frame.size() ? frame[i] : 0; };
  BoardIdentity b;
  b.major = at(board_status::kMajor);
  b.minor = at(board_status::kMinor);
  b.flashType = at(board_status::kFlashType);
  b.flashPresent = at(board_status::kFlashPresent) != 0;
  b.typeCode = at(board_status::kTypeCode);
  b.receivedLength = receivedLength;
  return b;
}

std::optional<std::string> boardTypeName(uint8_t code) {
  for (const TypeRow& r : kBoardTypes)
    if (r.code == code) return std::string(r.name);
  return std::nullopt;
}

std::optional<uint8_t> boardTypeCode(const std::string& name) {
  for (const TypeRow& r : kBoardTypes)
    if (name == r.name) return r.code;
  return std::nullopt;
}

OwnedMessage boardIdentityText(const BoardIdentity& board) {
  OwnedMessage text;
  // Appends one line in both languages from the same arguments, which keeps the two texts in step.
  auto add = [&](const MessagePair& m, auto... args) {
    text.en += formatPrintf(m.en, args...);
    text.zh += formatPrintf(m.zh, args...);
  };
  if (auto name = board.typeName()) add(kBoardType, name->c_str());
  add(kBoardVersion, int{board.major}, int{board.minor});
  // 256 is version 1.0; up to there nothing is said about flash, not even that it is absent.
  if (board.version() > kFlashShownAbove) {
    std::optional<uint32_t> kb = board.externalFlashKb();
    if (!kb)
      add(kNoFlash);
    else if (*kb == 0)
      add(kFlashUnknown);
    else
      add(kFlashSize, static_cast<int>(*kb));
  }
  text.en += "\r\n";
  text.zh += "\r\n";
  return text;
}

}  // namespace vor
