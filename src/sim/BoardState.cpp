// The simulated board's state record.
#include <algorithm>
#include <string>

#include "board/BoardIdentity.h"
#include "board/OfflineImage.h"
#include "sim/BoardSim.h"
#include "sim/ChipState.h"
#include "support/Json.h"
#include "support/Sha256.h"

namespace vor::sim {

namespace {

// Builds one JSON object as text by appending pieces in a fixed order, the board's part first and
// the chip's after it. Byte buffers go out as a size and a SHA-256 digest instead of their
// contents, while the header of a stored image is read field by field. The image and its header
// are shown only while the board reports the image as stored; otherwise they become an empty entry
// and null.
std::string stored(const std::vector<uint8_t>& bytes) {
  return "{\"size\":" + std::to_string(bytes.size()) +
         ",\"sha256\":" + jsonString(bytes.empty() ? "" : sha256Hex(bytes)) + "}";
}

// The caller must make sure n bytes are readable at the pointer. The high nibble goes first, so
// 0x5A becomes "5A".
std::string hexOf(const uint8_t* at, size_t n) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    s += d[at[i] >> 4];
    s += d[at[i] & 15];
  }
  return s;
}

// The header fields a test or a user wants to see, read back as the board reads them.
std::string headerJson(const std::vector<uint8_t>& image) {
  namespace h = offline_header;
  // The reads at fixed offsets below have no bounds checks of their own and rely on this one. The
  // result is the JSON literal null, not a string.
  if (image.size() < kOfflineHeaderSize) return "null";
  const uint8_t* b = image.data();
  auto u = [](uint32_t v) { return std::to_string(v); };
  std::string j = "{\"dataLength\":" + u(headerWord32(b, h::kDataLength));
  // The high byte comes first: 0x12 and 0x34 print as 4660.
  j += ",\"magic\":" + u(static_cast<uint32_t>(b[h::kMagic] << 8 | b[h::kMagic + 1]));
  j += ",\"family\":" + u(b[h::kFamily]);
  j += ",\"flagsA\":" + u(b[h::kFlagsA]) + ",\"flagsB\":" + u(b[h::kFlagsB]) +
       ",\"flagsC\":" + u(b[h::kFlagsC]);
  // The byte counts steps of 1200 baud, so 2 prints as 2400.
  j += ",\"minBaud\":" + u(b[h::kMinBaud] * 1200u);
  j += ",\"maxBaudIndex\":" + u(b[h::kMaxBaudIndex]);
  j += ",\"svccVoltage\":" + u(b[h::kSvccVoltage]);
  j += ",\"powerOnDelay\":" + u(b[h::kPowerOnDelay]);
  j += ",\"handshakeTimeoutTenths\":" + u(b[h::kHandshakeTimeout]);
  j += ",\"targetFrequency\":" + u(headerWord32(b, h::kTargetFrequency));
  j += ",\"options\":" + jsonString(hexOf(b + h::kOptions, 16));
  // The two channels lie in parallel arrays with different strides: 4 bytes for the address, 1 for
  // length and format, 16 for the value. All 16 value bytes are printed, whatever the length says.
  for (size_t ch = 0; ch < 2; ++ch) {
    j += ",\"serial" + std::to_string(ch + 1) +
         "\":{\"address\":" + u(headerWord32(b, h::kSerialAddress + 4 * ch)) +
         ",\"length\":" + u(b[h::kSerialLength + ch]) +
         ",\"format\":" + u(b[h::kSerialFormat + ch]) +
         ",\"value\":" + jsonString(hexOf(b + h::kSerialValue + 16 * ch, 16)) + "}";
  }
  // The exchange the board runs with each chip before its download, when the header has one.
  if ((b[h::kFlagsB] & flags_b::kExchange) == 0) {
    j += ",\"exchange\":null";
  } else {
    // A length byte can say up to 255, so both lengths are capped before hexOf uses them as its
    // byte count.
    const size_t read = std::min<size_t>(b[h::kReadLength], kOfflineExchangeBytes);
    const size_t reset = std::min<size_t>(b[h::kResetLength], kOfflineExchangeBytes);
    j += ",\"exchange\":{\"baud\":" + u(b[h::kExchangeBaud] * 1200u) +
         ",\"read\":" + jsonString(hexOf(b + h::kReadCommand, read)) +
         ",\"replyLength\":" + u(b[h::kReplyLength]) +
         ",\"replyAddress\":" + u(headerWord32(b, h::kReplyAddress)) +
         ",\"reset\":" + jsonString(hexOf(b + h::kResetCommand, reset)) + "}";
  }
  j += ",\"passwordLength\":" + u(b[h::kPasswordLength]);
  j += "}";
  return j;
}

}  // namespace

std::string boardStateJson(const SimulatedBoard& board) {
  const BoardConfig& c = board.config();
  std::string j = "{\"board\":{\"type\":" + jsonString(boardTypeName(c.typeCode).value_or("?"));
  j += ",\"version\":" + std::to_string(board.version());
  j += ",\"powered\":" + std::string(board.powered() ? "true" : "false");
  j += ",\"sessions\":" + std::to_string(board.sessions());
  j += ",\"commands\":[";
  for (size_t i = 0; i < board.commands().size(); ++i)
    j += (i ? "," : "") + jsonString(board.commands()[i]);
  j += "],\"driver\":" + stored(board.driver());
  j += ",\"loader\":" + stored(board.loader());
  j += ",\"firmware\":" + stored(board.firmware());
  // Bytes held without the stored flag are reported as size 0 with an empty digest.
  j += ",\"image\":" + stored(board.imageStored() ? board.image() : std::vector<uint8_t>{});
  j += ",\"header\":" + (board.imageStored() ? headerJson(board.image()) : std::string("null"));
  j += ",\"offlineRuns\":[";
  for (size_t i = 0; i < board.offlineRuns().size(); ++i) {
    const OfflineRun& r = board.offlineRuns()[i];
    j += std::string(i ? "," : "") + "{\"serial1\":" + jsonString(r.serial1) +
         ",\"serial2\":" + jsonString(r.serial2) +
         ",\"dataLength\":" + std::to_string(r.dataLength) + "}";
  }
  j += "]}";
  const SimulatedChip& chip = board.chip();
  // The newest listed session is used; the current one stands in while the list is empty, where
  // back() would be undefined.
  const SessionRecord& s = chip.sessions().empty() ? chip.currentSession() : chip.sessions().back();
  j += ",\"chip\":" + chipStateJson(chip, s) + "}";
  return j;
}

}  // namespace vor::sim
