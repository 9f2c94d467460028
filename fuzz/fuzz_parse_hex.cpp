// ParseHex and the HEX/binary decision on arbitrary bytes, then the loaders' placing rules with
// limits taken from the input's first bytes. Any broken limit, or a difference between the
// whole text and the same text read in pieces or only summed, traps.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "image/HexFile.h"
#include "image/ImageLoader.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

uint32_t take16(const uint8_t*& p, size_t& n) {
  if (n < 2) return 0;
  uint32_t v = uint32_t{p[0]} << 8 | p[1];
  p += 2;
  n -= 2;
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint8_t* p = data;
  size_t n = size;
  const uint8_t fill = n > 0 && (p[0] & 1) != 0 ? 0x00 : 0xFF;
  vor::AreaLimits limits;
  limits.codeSize = take16(p, n) + 1;
  limits.codeLimit = limits.codeSize - (take16(p, n) % limits.codeSize);
  limits.eepromSize = take16(p, n) & 0x3FFF;
  limits.eepromLimit = limits.eepromSize - (limits.eepromSize >= 1024 && (fill == 0) ? 1024 : 0);
  limits.eepromBase = (take16(p, n) & 1) != 0 && limits.eepromSize != 0 ? limits.codeSize : 0;
  vor::BufferSettings settings;
  settings.fill = fill;
  settings.codeStart = take16(p, n);
  settings.eepromStart = take16(p, n);
  settings.clearCode = (take16(p, n) & 1) != 0;

  std::span<const uint8_t> rest(p, n);
  (void)vor::looksLikeHexText(rest);
  vor::HexImage image = vor::ParseHex(std::string_view(reinterpret_cast<const char*>(p), n), fill);
  check(image.bytes.size() <= vor::kMaxHexImage);

  // Read in pieces, as files are, the text must give the same image.
  const size_t piece = 1 + (size > 0 ? data[size - 1] % 61 : 0);
  vor::HexReader reader(fill);
  for (size_t at = 0; at < n; at += piece) {
    reader.feed(std::string_view(reinterpret_cast<const char*>(p) + at, std::min(piece, n - at)));
  }
  vor::HexImage pieces = reader.finish();
  check(pieces.bytes == image.bytes && pieces.damaged == image.damaged &&
        pieces.firstDamagedLine == image.firstDamagedLine && pieces.clipped == image.clipped);
  // A sum the reading knew is the image's; so is the one of a reader that only sums.
  const uint32_t sum = vor::byteSum(image.bytes);
  check(!image.sum || *image.sum == sum);
  check(!pieces.sum || *pieces.sum == sum);
  vor::HexReader summer = vor::HexReader::summing(fill);
  for (size_t at = 0; at < n; at += piece) {
    summer.feed(std::string_view(reinterpret_cast<const char*>(p) + at, std::min(piece, n - at)),
                at + piece >= n);
  }
  if (std::optional<vor::HexSum> summed = summer.finishSum()) {
    check(summed->length == image.bytes.size() && summed->sum == sum &&
          summed->damaged == image.damaged && summed->firstDamagedLine == image.firstDamagedLine &&
          summed->clipped == image.clipped);
  }

  vor::ImageBuffers buffers;
  buffers.code.bytes.assign(n % 97, 0x11);
  vor::LoadResult result;
  vor::placeCodeImage(buffers, image.bytes, limits, settings, false, result);
  check(buffers.code.length() <= limits.codeLimit);
  check(buffers.eeprom.length() <= limits.eepromLimit);
  vor::placeEepromImage(buffers.eeprom, image.bytes, limits, settings, false, result);
  check(buffers.eeprom.length() <= limits.eepromLimit);
  check(result.messages.size() <= 2);
  return 0;
}
