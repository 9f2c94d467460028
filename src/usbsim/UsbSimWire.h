#pragma once
// What the stand-in libusb and `vorisp-sim --usb` say to each other over a local seqpacket
// socket: one request a packet, one reply a packet. Both ends run on this machine, so the heads
// travel in its own byte order. The statuses are libusb's error numbers (the stand-in checks that
// they agree with its header), or for a transfer the bytes moved.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

namespace vor::usbsim {

constexpr uint32_t kWireMagic = 0x56555331;  // "VUS1"

enum class Op : uint8_t {
  Describe = 1,  // the device's identity; a probe that changes nothing
  Open,          // this connection becomes a handle (a permission fault refuses it)
  Claim,         // interface 0: plugs the chip in; busy while another handle holds it
  Release,
  Control,  // one control transfer
};

namespace status {
constexpr int32_t kSuccess = 0;
constexpr int32_t kIo = -1;
constexpr int32_t kInvalidParam = -2;
constexpr int32_t kAccess = -3;
constexpr int32_t kNoDevice = -4;
constexpr int32_t kNotFound = -5;
constexpr int32_t kBusy = -6;
constexpr int32_t kTimeout = -7;
constexpr int32_t kOverflow = -8;
constexpr int32_t kPipe = -9;
}  // namespace status

struct RequestHead {
  uint32_t magic = kWireMagic;
  uint32_t seq = 0;
  uint8_t op = 0;
  uint8_t requestType = 0;  // bmRequestType: bit 7 set for device to host
  uint8_t request = 0;
  uint8_t unused = 0;
  uint16_t value = 0;
  uint16_t index = 0;
  uint16_t length = 0;  // wLength: the bytes asked for (IN) or sent after the head (OUT)
  uint16_t unused2 = 0;
  uint32_t timeoutMs = 0;  // 0: no limit, as in libusb
};
static_assert(sizeof(RequestHead) == 24);

struct ReplyHead {
  uint32_t seq = 0;
  int32_t status = 0;  // a status above, or the bytes a transfer moved
};
static_assert(sizeof(ReplyHead) == 8);

// Describe's data: the descriptor fields the host sorts and matches by, and the instance, which
// changes whenever the simulator starts again, so a device plugged in anew is a new device.
struct Identity {
  uint16_t vendor = 0;
  uint16_t product = 0;
  uint16_t release = 0;  // bcdDevice
  uint16_t unused = 0;
  uint64_t instance = 0;
};
static_assert(sizeof(Identity) == 16);

constexpr size_t kMaxData = 0xFFFF;
constexpr size_t kMaxPacket = sizeof(RequestHead) + kMaxData;

// A head and its data in one packet.
template <class Head>
std::vector<uint8_t> packet(const Head& head, std::span<const uint8_t> data = {}) {
  std::vector<uint8_t> out(sizeof(Head) + data.size());
  std::memcpy(out.data(), &head, sizeof(Head));
  if (!data.empty()) std::memcpy(out.data() + sizeof(Head), data.data(), data.size());
  return out;
}

// The head of a packet, none when it is too short to hold one.
template <class Head>
std::optional<Head> headOf(std::span<const uint8_t> bytes) {
  if (bytes.size() < sizeof(Head)) return std::nullopt;
  Head head;
  std::memcpy(&head, bytes.data(), sizeof(Head));
  return head;
}

}  // namespace vor::usbsim
