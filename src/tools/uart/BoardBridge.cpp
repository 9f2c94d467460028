/*
 * Switches the offline board into serial pass-through and builds the frame that ends it.
 * enterBridge() wakes the board with single bytes, drains its answer and sends the enter frame,
 * while leaveBridgeFrame() leaves the sending to its caller.
 */
#include "tools/uart/BoardBridge.h"

#include <algorithm>
#include <array>

#include "engine/IspFrame.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace vor {

namespace {

constexpr uint8_t kBridgeCommand = 0xFF;
constexpr uint8_t kBridgeSubCommand = 0x09;
constexpr uint32_t kBoardClockDivided = 5529600;  // the board's UART clock over its divider
constexpr uint32_t kLowestBridgeBaud = 9600;
constexpr int kWakeTries = 32;
constexpr uint32_t kWakeWaitMs = 10;
constexpr uint32_t kSettleMs = 100;
constexpr uint8_t kWakeByte = 0x7F;
constexpr size_t kReplyHead = 5;  // 46 B9 68 00 L: L counts from the direction byte on

}  // namespace

uint16_t bridgeReload(uint32_t baud) {
  // At 9600 baud the divisor is 576 and the reload 64960 (0xFDC0). A baud of 0 is treated as 1,
  // and divisors above 65536 are capped, giving reload 0.
  const uint32_t divisor = kBoardClockDivided / std::max<uint32_t>(baud, 1);
  return static_cast<uint16_t>(0x10000u - std::min<uint32_t>(divisor, 0x10000u));
}

std::vector<uint8_t> enterBridgeFrame(const BridgeSetup& setup) {
  const uint16_t reload = bridgeReload(setup.baud);
  // The reload goes low byte first, so 9600 baud sends C0 FD.
  const std::array<uint8_t, 7> payload{kBridgeCommand,
                                       kBridgeSubCommand,
                                       0x01,
                                       setup.parityIndex,
                                       static_cast<uint8_t>(reload & 0xFF),
                                       static_cast<uint8_t>(reload >> 8),
                                       setup.pinCode};
  return buildFrame(kFrameFromHost, payload, true);
}

std::vector<uint8_t> leaveBridgeFrame() {
  const std::array<uint8_t, 3> payload{kBridgeCommand, kBridgeSubCommand, 0x00};
  return buildFrame(kFrameFromHost, payload, true);
}

bool enterBridge(SerialDevice& device, const BridgeSetup& setup, Clock& clock) {
  if (!device.configure({std::max(setup.baud, kLowestBridgeBaud), Parity::Even, 0})) return false;
  // Drops stale input, which would otherwise pass for the board's answer.
  device.purge();
  std::vector<uint8_t> reply(kReplyHead);
  for (int attempt = 0; attempt < kWakeTries; ++attempt) {
    if (!device.write(&kWakeByte, 1)) return false;
    clock.sleepMs(kWakeWaitMs);
    uint8_t first = 0;
    if (device.readAvailable(&first, 1, 0) == 0) continue;
    // The board's answer: the head (first byte already in), then the rest its length names.
    reply[0] = first;
    const size_t head = 1 + device.read(reply.data() + 1, kReplyHead - 1);
    if (head == kReplyHead && reply[4] > 3) {
      // Three of the L bytes came with the head, so L = 10 leaves 7 to read; the check against 3
      // keeps the subtraction from wrapping.
      std::vector<uint8_t> rest(reply[4] - 3u);
      device.read(rest.data(), rest.size());
    }
    const std::vector<uint8_t> enter = enterBridgeFrame(setup);
    if (!device.write(enter.data(), enter.size())) return false;
    clock.sleepMs(kSettleMs);
    // True means that the enter frame was written; no reply to it is awaited.
    return true;
  }
  return false;
}

}  // namespace vor
