#include "engine/IspFrame.h"

#include "engine/SerialLink.h"

namespace vor {

namespace {
// L minus the payload length: direction, length high byte, length, checksum, end byte.
constexpr size_t frameOverhead(bool twoByteChecksum) {
  return twoByteChecksum ? 6 : 5;
}
}  // namespace

uint32_t byteSum(const uint8_t* buffer, size_t count, size_t start) {
  if (buffer == nullptr) return 0;
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += buffer[start + i];
  return sum;
}

std::vector<uint8_t> buildFrame(uint8_t direction, std::span<const uint8_t> payload,
                                bool twoByteChecksum) {
  size_t limit = twoByteChecksum ? kMaxFramePayload2 : kMaxFramePayload1;
  size_t n = payload.size() < limit ? payload.size() : limit;
  // The limits keep this within one byte: 250 + 5 and 249 + 6 are both 255.
  auto length = static_cast<uint8_t>(n + frameOverhead(twoByteChecksum));
  std::vector<uint8_t> frame;
  frame.reserve(n + 8);
  frame.insert(frame.end(), {kFrameStart1, kFrameStart2, direction, 0x00, length});
  frame.insert(frame.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
  // The sum skips the two start bytes. For the payload 0x80 with a one-byte checksum it is 0x6A +
  // 0x00 + 0x06 + 0x80 = 0xF0, and the frame is 46 B9 6A 00 06 80 F0 16.
  uint32_t sum = byteSum(frame.data(), frame.size() - 2, 2);
  if (twoByteChecksum) frame.push_back(static_cast<uint8_t>(sum >> 8));
  frame.push_back(static_cast<uint8_t>(sum));
  frame.push_back(kFrameEnd);
  return frame;
}

bool sendFrame(SerialLink& link, std::span<const uint8_t> payload) {
  auto frame = buildFrame(kFrameFromHost, payload, link.twoByteChecksum());
  return link.write(frame.data(), frame.size());
}

namespace {
constexpr size_t kFrameHead = 5;  // start bytes, direction, 0x00, length
}  // namespace

bool sendSecretFrame(SerialLink& link, std::span<const uint8_t> payload, size_t secretFrom) {
  auto frame = buildFrame(kFrameFromHost, payload, link.twoByteChecksum());
  const size_t from = kFrameHead + secretFrom;
  TraceMask mask;
  if (frame.size() > from + 1) mask.add(from, frame.size() - 1 - from);  // not the end byte
  return link.write(frame.data(), frame.size(), mask);
}

bool sendMaskedFrame(SerialLink& link, std::span<const uint8_t> payload, const TraceMask& secret) {
  auto frame = buildFrame(kFrameFromHost, payload, link.twoByteChecksum());
  const size_t checksumAt = frame.size() - 1 - (link.twoByteChecksum() ? 2 : 1);
  TraceMask mask;
  for (const TraceMask::Span& s : secret.spans()) {
    const size_t from = kFrameHead + s.from;
    if (from < checksumAt) mask.add(from, std::min(s.length, checksumAt - from));
  }
  if (!mask.empty()) mask.add(checksumAt, frame.size() - 1 - checksumAt);
  return link.write(frame.data(), frame.size(), mask);
}

void FrameReceiver::reset() {
  state_ = 0;
  expected_ = 5;
  read_ = 0;
  inProgress_ = false;
}

// State 0: a byte that may start a frame, whole (0x46) or with its start bytes lost (direction).
void FrameReceiver::hunt(uint8_t byte, bool rs485Mode) {
  if (byte == kFrameStart1) {
    inProgress_ = true;
    state_ = 1;
    return;
  }
  if (byte == direction_) {
    inProgress_ = true;
    state_ = 3;
    return;
  }
  // In RS485 mode the host's own filler bytes come back as echo; they must not end a frame.
  if (!rs485Mode) inProgress_ = false;
  state_ = 0;
}

bool FrameReceiver::verifyChecksum(bool twoByteChecksum) const {
  size_t overhead = twoByteChecksum ? 3 : 2;  // checksum and end byte after the payload
  if (expected_ < overhead) return false;
  size_t p = expected_ - overhead;
  // The position p plus the overhead is the length byte L, and the 0x00 adds nothing. An answer
  // with the payload 0x50 gives 0x50 + 1 + 0x68 + 5 = 0xBE.
  uint32_t s = byteSum(buffer_.data(), p) + static_cast<uint32_t>(p) + direction_ +
               static_cast<uint32_t>(frameOverhead(twoByteChecksum));
  if (twoByteChecksum) {
    return buffer_[p] == static_cast<uint8_t>(s >> 8) &&
           buffer_[p + 1] == static_cast<uint8_t>(s) && buffer_[p + 2] == kFrameEnd;
  }
  return buffer_[p] == static_cast<uint8_t>(s) && buffer_[p + 1] == kFrameEnd;
}

uint32_t FrameReceiver::frameGapMs(uint32_t baud) {
  if (baud == 0) return kFrameGapMinMs;
  // Start, eight data bits, parity and stop bit.
  uint32_t chars = (kFrameGapChars * 11 * 1000 + baud - 1) / baud;
  return chars > kFrameGapMinMs ? chars : kFrameGapMinMs;
}

bool FrameReceiver::receive(ByteReader& source, bool verify, bool twoByteChecksum, bool rs485Mode) {
  for (;;) {
    if (state_ < 5) {
      uint8_t byte = 0;
      if (source.read(&byte, 1) == 0) return false;
      ++bytesTaken_;
      switch (state_) {
        case 0:
          hunt(byte, rs485Mode);
          break;
        case 1:
          if (byte == kFrameStart2)
            state_ = 2;
          else
            hunt(byte, rs485Mode);
          break;
        case 2:
          if (byte == direction_)
            state_ = 3;
          else
            hunt(byte, rs485Mode);
          break;
        case 3:
          if (byte == 0x00)
            state_ = 4;
          else
            hunt(byte, rs485Mode);
          break;
        case 4:
          // A length that cannot hold checksum and end byte describes no frame: noise.
          if (byte < frameOverhead(twoByteChecksum)) {
            state_ = 0;
            break;
          }
          // L also counts the direction, the 0x00 and itself, which have been read already. The
          // largest L, 255, leaves 252 bytes, which fit the buffer.
          expected_ = static_cast<size_t>(byte) - 3;
          read_ = 0;
          state_ = 5;
          break;
      }
      continue;
    }
    // No more than the rest of this frame is asked for, so bytes of a following frame stay in the
    // source.
    size_t got = source.read(buffer_.data() + read_, expected_ - read_);
    if (got == 0) return false;
    bytesTaken_ += got;
    read_ += got;
    if (read_ < expected_) continue;
    // The state goes back before the test, so after a damaged frame the loop hunts on in the bytes
    // that follow it.
    state_ = 0;
    if (!verify || verifyChecksum(twoByteChecksum)) return true;
  }
}

bool FrameReceiver::receive(SerialLink& link, bool verify) {
  Clock& clock = link.clock();
  // The gap is tested before reading, so a stale start is given up before new bytes could be added
  // to it.
  if (inProgress_ && clock.nowMs() - lastByteMs_ >= frameGapMs(link.baud())) {
    state_ = 0;
    inProgress_ = false;
  }
  uint64_t before = bytesTaken_;
  bool complete = receive(link, verify, link.twoByteChecksum(), link.rs485Mode);
  if (bytesTaken_ != before) lastByteMs_ = clock.nowMs();
  return complete;
}

// The width must be the one the frame came with. A frame with no room for a payload gives an empty
// span.
std::span<const uint8_t> FrameReceiver::payload(bool twoByteChecksum) const {
  size_t overhead = twoByteChecksum ? 3 : 2;
  size_t n = expected_ > overhead ? expected_ - overhead : 0;
  return {buffer_.data(), n};
}

}  // namespace vor
