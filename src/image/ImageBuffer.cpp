#include "image/ImageBuffer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace vor {

uint32_t clampCodeStart(uint32_t value, const AreaLimits& limits) {
  if (limits.codeLimit == 0) return 0;
  return value >= limits.codeLimit ? limits.codeLimit - 1 : value;
}

uint32_t clampEepromStart(uint32_t value, const AreaLimits& limits) {
  if (limits.eepromSize == 0) return 0;
  uint32_t first = limits.eepromBase;
  uint32_t last = limits.eepromBase + limits.eepromSize - 1;
  return std::clamp(value, first, last);
}

void FillBuffer(DataBuffer& buffer, uint32_t start, uint32_t end, uint8_t value, uint32_t limit,
                uint8_t fill) {
  if (limit == 0) return;
  // With start 0x20, end 0x10 and limit 0x18, lo is 0x10 and hi is 0x17, so the buffer grows to at
  // least 24 bytes. A range wholly past the limit lands on the last allowed byte.
  uint32_t lo = std::min(std::min(start, end), limit - 1);
  uint32_t hi = std::min(std::max(start, end), limit - 1);
  if (buffer.bytes.size() < size_t{hi} + 1) buffer.bytes.resize(size_t{hi} + 1, fill);
  std::fill(buffer.bytes.begin() + lo, buffer.bytes.begin() + hi + 1, value);
}

void ClearBuffer(DataBuffer& buffer) {
  buffer.bytes.clear();
  buffer.sourcePath.clear();
}

void ClearAll(ImageBuffers& buffers) {
  ClearBuffer(buffers.code);
  ClearBuffer(buffers.eeprom);
}

uint32_t byteSum(std::span<const uint8_t> bytes) {
  // Eight bytes at a time in four 16-bit lanes; a lane gains at most 510 per word, so it is
  // folded into the total every 128 words.
  constexpr uint64_t kLanes = 0x00FF00FF00FF00FFull;
  uint64_t total = 0;
  size_t i = 0;
  while (bytes.size() - i >= 8) {
    uint64_t lanes = 0;
    // 128 words add at most 128 * 510 = 65280 to a lane, which still fits in 16 bits; more could
    // carry into the neighbouring lane.
    size_t words = std::min<size_t>((bytes.size() - i) / 8, 128);
    for (size_t w = 0; w < words; ++w, i += 8) {
      uint64_t v;
      std::memcpy(&v, bytes.data() + i, 8);
      lanes += (v & kLanes) + ((v >> 8) & kLanes);
    }
    total += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
  }
  for (; i < bytes.size(); ++i) total += bytes[i];
  return static_cast<uint32_t>(total);
}

std::string formatSizeValue(size_t length) {
  char text[8];
  std::snprintf(text, sizeof text, "%04XH", static_cast<unsigned>(length & 0xFFFF));
  return text;
}

std::string formatChecksumValue(uint32_t sum) {
  char text[16];
  std::snprintf(text, sizeof text, "%06XH", static_cast<unsigned>(sum));
  return text;
}

std::vector<uint8_t> joinDownloadImage(std::span<const uint8_t> code,
                                       std::span<const uint8_t> eeprom, uint32_t codeSize,
                                       uint8_t fill) {
  size_t length = eeprom.empty() ? code.size() : size_t{codeSize} + eeprom.size();
  length = std::max(length, code.size());  // a code buffer is never longer than codeSize
  length = (length + kDownloadImageUnit - 1) / kDownloadImageUnit * kDownloadImageUnit;
  std::vector<uint8_t> image(length, fill);
  std::copy(code.begin(), code.end(), image.begin());
  // Without EEPROM data the image may end before codeSize: no iterator may point past it.
  if (!eeprom.empty()) std::copy(eeprom.begin(), eeprom.end(), image.begin() + codeSize);
  return image;
}

}  // namespace vor
