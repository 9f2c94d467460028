#include "extensions/ExchangeRules.h"

#include <algorithm>
#include <cstdlib>

#include "engine/Programming.h"
#include "extensions/SerialNumbers.h"
#include "platform/UartLists.h"
#include "support/Format.h"
#include "support/HexBytes.h"

namespace vor {

namespace {

constexpr MessagePair kNoSend{"No Send", "不发送"};
constexpr MessagePair kOverlapsSerial{
    "the user data at 0x%04X..0x%04X overlaps the serial number at 0x%04X..0x%04X; move one of "
    "them",
    "用户数据 0x%04X..0x%04X 与序列号 0x%04X..0x%04X 重叠; 请移动其中之一"};
constexpr MessagePair kOutsideImage{
    "the user data at 0x%04X..0x%04X lies beyond the 64 KB download image",
    "用户数据 0x%04X..0x%04X 超出了 64 KB 的下载映像"};

}  // namespace

std::vector<uint8_t> commandBytes(std::string_view text) {
  std::vector<uint8_t> bytes = parseHexText(text);
  if (bytes.size() > kMaxCommandBytes) bytes.resize(kMaxCommandBytes);
  return bytes;
}

std::string commandTooltip(std::span<const uint8_t> bytes, bool noneText, Language lang) {
  if (bytes.empty()) return noneText ? std::string(kNoSend.in(lang)) : std::string();
  std::string tip;
  for (size_t i = 0; i < bytes.size(); ++i) {
    tip += formatPrintf("%02X ", unsigned{bytes[i]});
    if (i % 8 == 7) tip += "\r\n";
  }
  return tip;
}

uint32_t boxNumber(std::string_view text) {
  std::string s(text);
  size_t start = s.find_first_not_of(" \t");
  if (start == std::string::npos || s[start] == '-') return 0;
  unsigned long long v = std::strtoull(s.c_str() + start, nullptr, 0);
  return static_cast<uint32_t>(std::min<unsigned long long>(v, 0xFFFFFFFFull));
}

uint8_t correctExchangeSize(uint32_t size) {
  return static_cast<uint8_t>(std::clamp<uint32_t>(size, kMinExchangeSize, kMaxExchangeSize));
}

ExchangeAreaLimits exchangeLimitsOf(const ModelRecord& model) {
  return {model.codeSize, model.usableCodeSize(), model.eepromSize != 0, model.eepromBase,
          model.eepromSize};
}

uint32_t correctExchangeAddress(uint32_t shown, uint8_t size, ExchangeArea area,
                                const ExchangeAreaLimits& limits) {
  const uint32_t n = correctExchangeSize(size);
  if (area == ExchangeArea::Code) {
    if (limits.usableCodeSize < n)
      return limits.usableCodeSize == 0 ? 0 : limits.usableCodeSize - 1;
    if (shown >= limits.usableCodeSize) shown = limits.usableCodeSize - 1;
    if (shown < n - 1) shown = n - 1;
    return shown;
  }
  if (!limits.hasEeprom || limits.eepromSize < n) return 0;
  const uint32_t base = limits.eepromBase;
  if (shown < base) return base + n - 1;
  if (shown - base >= limits.eepromSize) return base + limits.eepromSize - 1;
  if (shown - base < n - 1) return base + n - 1;
  return shown;
}

uint32_t exchangeImageAddress(const UserExchange& exchange, const ExchangeAreaLimits& limits) {
  const uint32_t n = correctExchangeSize(exchange.size);
  const uint32_t shown =
      correctExchangeAddress(exchange.address, exchange.size, exchange.area, limits);
  if (exchange.area == ExchangeArea::Code) return shown - n + 1;
  return limits.codeSize + (shown - limits.eepromBase) - n + 1;
}

UserExchangeRequest exchangeRequestOf(const UserExchange& exchange,
                                      const ExchangeAreaLimits& limits) {
  auto cut = [](const std::vector<uint8_t>& c) {
    return std::vector<uint8_t>(
        c.begin(), c.begin() + static_cast<std::ptrdiff_t>(std::min(c.size(), kMaxCommandBytes)));
  };
  UserExchangeRequest r;
  r.enabled = exchange.enabled;
  r.line = exchange.line;
  r.readCommand = cut(exchange.readCommand);
  r.resetCommand = cut(exchange.resetCommand);
  r.size = correctExchangeSize(exchange.size);
  r.imageAddress = exchangeImageAddress(exchange, limits);
  return r;
}

SerialField exchangeField(const UserExchangeRequest& request, std::span<const uint8_t> reply) {
  SerialField f;
  f.enabled = request.enabled;
  f.address = request.imageAddress;
  f.bytes.assign(reply.begin(), reply.end());
  return f;
}

std::optional<OwnedMessage> exchangePlacementRefusal(const UserExchangeRequest& request,
                                                     const std::array<SerialField, 2>& serials,
                                                     uint32_t codeSize,
                                                     const HardwareOptions& options) {
  if (!request.enabled) return std::nullopt;
  const uint32_t first = request.imageAddress;
  const uint32_t last = first + request.size - 1;
  if (last >= kImageCapacity) return formatPair(kOutsideImage, first, last);
  for (const SerialField& s : serials) {
    if (!s.enabled || s.bytes.empty()) continue;
    if (first <= s.end() - 1 && s.address <= last)
      return formatPair(kOverlapsSerial, first, last, s.address, s.end() - 1);
  }
  SerialField field = exchangeField(request, std::vector<uint8_t>(request.size, 0xFF));
  return overlapRefusal(field, codeSize, options, kUserDataField);
}

LineSettings lineSettingsOf(const ExchangeLine& line) {
  return {line.baud, uart::parityAt(line.parity), line.stopBits <= 2 ? line.stopBits : 0};
}

}  // namespace vor
