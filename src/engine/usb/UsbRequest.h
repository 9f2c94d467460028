#pragma once
// The USB boot loader's containers. A request's data stage is its payload cut into groups of
// seven bytes, each followed by a check byte that makes the group sum to 0 modulo 256 (a last,
// shorter group too). A reply is 46 B9 L, L payload bytes and a check byte that makes the sum of
// them all, plus one, 0 modulo 256.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vor {

// The value every password, erase, key, program and option request carries in its value field.
constexpr uint16_t kUsbGuard = 0x5AA5;
constexpr size_t kUsbGroup = 7;
constexpr size_t kUsbReplySize = 132;
constexpr size_t kUsbReplyPayload = 128;
constexpr uint8_t kUsbReplyStart1 = 0x46;
constexpr uint8_t kUsbReplyStart2 = 0xB9;

constexpr size_t usbDataStageLength(size_t payloadLength) {
  return (kUsbGroup + 1) * (payloadLength / kUsbGroup) + payloadLength % kUsbGroup +
         (payloadLength % kUsbGroup != 0 ? 1 : 0);
}

std::vector<uint8_t> encodeUsbRequest(std::span<const uint8_t> payload);

struct UsbReply {
  // The 128 bytes from byte 3 on: the payload first, its byte 0 the answer code.
  std::array<uint8_t, kUsbReplyPayload> bytes{};
  uint8_t length = 0;  // L
  std::span<const uint8_t> payload() const { return {bytes.data(), length}; }
  uint8_t answerCode() const { return bytes[0]; }
};

// The reply in the bytes received, or none when they hold no valid one: wrong start bytes, a
// length whose payload and check byte would lie beyond what came, or a wrong check byte.
std::optional<UsbReply> decodeUsbReply(std::span<const uint8_t> received);

// The check byte a reply with this start and payload needs (for simulated devices and tests).
uint8_t usbReplyCheck(std::span<const uint8_t> headAndPayload);

}  // namespace vor
