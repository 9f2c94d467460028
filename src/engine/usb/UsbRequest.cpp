#include "engine/usb/UsbRequest.h"

#include <algorithm>
#include <numeric>

namespace vor {

namespace {

uint8_t negatedSum(std::span<const uint8_t> bytes) {
  unsigned sum = std::accumulate(bytes.begin(), bytes.end(), 0u);
  return static_cast<uint8_t>(0x100 - (sum & 0xFF));
}

}  // namespace

std::vector<uint8_t> encodeUsbRequest(std::span<const uint8_t> payload) {
  std::vector<uint8_t> stage;
  stage.reserve(usbDataStageLength(payload.size()));
  for (size_t at = 0; at < payload.size(); at += kUsbGroup) {
    auto group = payload.subspan(at, std::min(kUsbGroup, payload.size() - at));
    stage.insert(stage.end(), group.begin(), group.end());
    stage.push_back(negatedSum(group));
  }
  return stage;
}

uint8_t usbReplyCheck(std::span<const uint8_t> headAndPayload) {
  // The sum including the check byte is one short of a multiple of 256.
  return static_cast<uint8_t>(negatedSum(headAndPayload) - 1);
}

std::optional<UsbReply> decodeUsbReply(std::span<const uint8_t> received) {
  constexpr size_t kHead = 3;
  if (received.size() < kHead + 1 || received[0] != kUsbReplyStart1 ||
      received[1] != kUsbReplyStart2)
    return std::nullopt;
  const size_t length = received[2];
  // The check byte sits at L + 3: a length that puts it beyond the bytes received (or the
  // payload beyond the reply buffer) names no reply.
  if (length > kUsbReplyPayload || kHead + length + 1 > received.size()) return std::nullopt;
  if (usbReplyCheck(received.first(kHead + length)) != received[kHead + length])
    return std::nullopt;
  UsbReply reply;
  reply.length = static_cast<uint8_t>(length);
  const size_t copied = std::min(kUsbReplyPayload, received.size() - kHead);
  std::copy_n(received.begin() + kHead, copied, reply.bytes.begin());
  return reply;
}

}  // namespace vor
