// The frame receiver fed arbitrary chip output, in arbitrary chunks, with both checksum widths
// and the RS485 rule: it must never read or write past its buffer, and every frame it accepts
// with verification must really carry a right checksum and end byte.
#include <cstddef>
#include <cstdint>

#include "engine/IspFrame.h"
#include "engine/SerialLink.h"

namespace {

void check(bool ok) {
  if (!ok) __builtin_trap();
}

// Hands out the input in chunks whose sizes come from the input itself.
class ChunkedInput final : public vor::ByteReader {
 public:
  ChunkedInput(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t read(uint8_t* buffer, size_t n) override {
    if (pos_ >= size_) return 0;
    size_t chunk = 1 + data_[pos_] % 8;  // the stream itself decides how the bytes arrive
    if (chunk > n) chunk = n;
    if (chunk > size_ - pos_) chunk = size_ - pos_;
    for (size_t i = 0; i < chunk; ++i) buffer[i] = data_[pos_ + i];
    pos_ += chunk;
    return chunk;
  }
  bool done() const { return pos_ >= size_; }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool twoByte = (data[0] & 1) != 0;
  const bool rs485 = (data[0] & 2) != 0;
  const bool verify = (data[0] & 4) != 0;
  ChunkedInput input(data + 1, size - 1);
  vor::FrameReceiver rx;
  rx.reset();
  for (int calls = 0; calls < 100000 && !input.done(); ++calls) {
    if (!rx.receive(input, verify, twoByte, rs485)) continue;
    check(rx.receivedLength() <= vor::FrameReceiver::kBufferSize);
    auto payload = rx.payload(twoByte);
    if (verify) {
      // Rebuild the frame the receiver says it got and compare the trailing bytes.
      auto frame = vor::buildFrame(vor::kFrameFromTarget, payload, twoByte);
      const uint8_t* tail = rx.buffer() + payload.size();
      size_t tailSize = rx.receivedLength() - payload.size();
      check(tailSize == (twoByte ? 3u : 2u));
      for (size_t i = 0; i < tailSize; ++i) check(tail[i] == frame[frame.size() - tailSize + i]);
    }
  }
  return 0;
}
