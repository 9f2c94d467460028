#pragma once
// A hand-driven host for the simulator's tests: it builds frames with the frame codec and speaks
// to the chip through the in-process port, one command at a time, so each test states exactly
// the bytes a host would send.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "model/ModelTable.h"
#include "sim/SimulatedPort.h"

namespace vor::sim::test {

using Bytes = std::vector<uint8_t>;

// The first shipped row of a family with a protocol variant (and, optionally, flags it must have).
inline const ModelRecord& rowOf(unsigned family, int variant = -1, uint32_t flagsSet = 0,
                                uint32_t flagsClear = 0) {
  for (const auto& r : ModelTable::shipped().rows()) {
    if (r.family() == family && (variant < 0 || r.protocolVariant() == variant) &&
        (r.flags & flagsSet) == flagsSet && (r.flags & flagsClear) == 0) {
      return r;
    }
  }
  ADD_FAILURE() << "no row for family " << family << " variant " << variant;
  static ModelRecord none;
  return none;
}

class DeviceReader final : public ByteReader {
 public:
  explicit DeviceReader(SerialDevice& d) : d_(d) {}
  size_t read(uint8_t* buffer, size_t n) override { return d_.read(buffer, n); }

 private:
  SerialDevice& d_;
};

class Host {
 public:
  Host(const ModelRecord& model, FirmwareVersion fw, ChipConfig config = {})
      : target(model, fw, config), port(target.port()) {
    twoByte = model.protocolVariant() != 0;
    line(2400, model.protocolVariant() == 0 ? Parity::None : Parity::Even);
  }

  SimulatedChip& chip() { return target.chip; }
  uint32_t now() { return target.clock.nowMs(); }

  void line(uint32_t baud, Parity parity) {
    settings.baud = baud;
    settings.parity = parity;
    ASSERT_TRUE(port->configure(settings));
  }
  void baud(uint32_t rate) { line(rate, settings.parity); }

  void sendRaw(const Bytes& bytes) { port->write(bytes.data(), bytes.size()); }
  void send(const Bytes& payload) {
    auto frame = buildFrame(kFrameFromHost, payload, twoByte);
    port->write(frame.data(), frame.size());
  }

  // The next verified frame from the chip within the time-out (virtual milliseconds).
  std::optional<Bytes> receive(uint32_t timeoutMs = 2000, bool verify = true) {
    DeviceReader reader(*port);
    FrameReceiver rx;
    uint32_t start = now();
    while (static_cast<int32_t>(now() - start) < static_cast<int32_t>(timeoutMs)) {
      if (rx.receive(reader, verify, twoByte, false)) {
        auto p = rx.payload(twoByte);
        lastReceivedLength = rx.receivedLength();
        return Bytes(p.begin(), p.end());
      }
    }
    return std::nullopt;
  }
  std::optional<Bytes> exchange(const Bytes& payload, uint32_t timeoutMs = 2000) {
    send(payload);
    return receive(timeoutMs);
  }

  // 0x7F every 10 ms until a status frame comes (unverified, like the host's handshake).
  std::optional<Bytes> handshake(uint32_t timeoutMs = 3000) {
    DeviceReader reader(*port);
    FrameReceiver rx;
    uint32_t start = now();
    while (static_cast<int32_t>(now() - start) < static_cast<int32_t>(timeoutMs)) {
      if (!rx.frameInProgress()) sendRaw({0x7F});
      if (rx.receive(reader, false, twoByte, false)) {
        lastReceivedLength = rx.receivedLength();
        auto p = rx.payload(twoByte);
        return Bytes(p.begin(), p.end());
      }
    }
    return std::nullopt;
  }

  // Everything the chip sends within a while, raw.
  Bytes drain(uint32_t ms) {
    Bytes all;
    uint32_t start = now();
    while (static_cast<int32_t>(now() - start) < static_cast<int32_t>(ms)) {
      uint8_t b[64];
      size_t n = port->read(b, sizeof b);
      all.insert(all.end(), b, b + n);
    }
    return all;
  }

  SimulatedTarget target;
  std::unique_ptr<SerialDevice> port;
  LineSettings settings;
  bool twoByte = false;
  size_t lastReceivedLength = 0;
};

inline uint32_t be16(const Bytes& s, size_t at) {
  return static_cast<uint32_t>(s[at] << 8 | s[at + 1]);
}
inline uint32_t be32(const Bytes& s, size_t at) {
  return be16(s, at) << 16 | be16(s, at + 2);
}

}  // namespace vor::sim::test
