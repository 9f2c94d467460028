#pragma once
// The frame every ISP command and answer travels in:
//   46 B9 <dir> 00 <L> <payload> <checksum: 1 or 2 bytes> 16
// L counts from the direction byte to the end byte; the checksum sums the direction byte
// through the last payload byte. The host sends with direction 0x6A, the target with 0x68.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace vor {

class ByteReader;
class SerialLink;
struct TraceMask;

constexpr uint8_t kFrameStart1 = 0x46;
constexpr uint8_t kFrameStart2 = 0xB9;
constexpr uint8_t kFrameFromHost = 0x6A;
constexpr uint8_t kFrameFromTarget = 0x68;
constexpr uint8_t kFrameEnd = 0x16;
// The one-byte length field bounds a frame's payload.
constexpr size_t kMaxFramePayload1 = 250;
constexpr size_t kMaxFramePayload2 = 249;

// Sum of count bytes from position start; a missing buffer gives 0.
uint32_t byteSum(const uint8_t* buffer, size_t count, size_t start = 0);

// The whole frame for a payload (at most kMaxFramePayload1/2 bytes; longer payloads are cut).
std::vector<uint8_t> buildFrame(uint8_t direction, std::span<const uint8_t> payload,
                                bool twoByteChecksum);

// Sends a host frame in one write, with the link's checksum rule.
bool sendFrame(SerialLink& link, std::span<const uint8_t> payload);
inline bool sendFrame(SerialLink& link, std::initializer_list<uint8_t> payload) {
  return sendFrame(link, std::span<const uint8_t>(payload.begin(), payload.size()));
}
// The same for a payload whose bytes from secretFrom on are a password or a key: the trace hides
// them and the checksum, which would give a short secret away.
bool sendSecretFrame(SerialLink& link, std::span<const uint8_t> payload, size_t secretFrom);
// The same for secret spans anywhere in the payload (payload offsets): the trace hides them and,
// when there is one, the checksum.
bool sendMaskedFrame(SerialLink& link, std::span<const uint8_t> payload, const TraceMask& secret);

// The receiving state machine. It keeps its progress between calls, so a slow frame is collected
// over many calls; a damaged frame is dropped and hunting resumes within the same call.
class FrameReceiver {
 public:
  // Payload, checksum and end byte of the largest frame the length byte can announce.
  static constexpr size_t kBufferSize = 256;

  explicit FrameReceiver(uint8_t direction = kFrameFromTarget) : direction_(direction) {}

  // Noise that looks like a frame start must not hold the sync and keep-alive bytes back for
  // good: a frame whose bytes stop coming for this long (a few character times at the rate,
  // at least kFrameGapMinMs) is abandoned and hunting starts again.
  static constexpr uint32_t kFrameGapMinMs = 20;
  static constexpr uint32_t kFrameGapChars = 8;
  static uint32_t frameGapMs(uint32_t baud);

  void reset();
  // True when a whole frame came (and, with verify, its checksum and end byte are right).
  bool receive(ByteReader& source, bool verify, bool twoByteChecksum, bool rs485Mode);
  // The host side: the link's checksum and RS485 rules.
  bool receive(SerialLink& link, bool verify);

  // Payload followed by checksum and end byte.
  const uint8_t* buffer() const { return buffer_.data(); }
  // Bytes stored for the last frame: payload + checksum + end byte (L - 3).
  size_t receivedLength() const { return expected_; }
  // The payload of a frame received with the given checksum width.
  std::span<const uint8_t> payload(bool twoByteChecksum) const;
  uint8_t answerCode() const { return buffer_[0]; }
  bool frameInProgress() const { return inProgress_; }
  // The last frame's checksum and end byte hold for this checksum width (a frame taken without
  // verification can be looked at afterwards).
  bool checksumHolds(bool twoByteChecksum) const { return verifyChecksum(twoByteChecksum); }

 private:
  void hunt(uint8_t byte, bool rs485Mode);
  bool verifyChecksum(bool twoByteChecksum) const;

  uint8_t direction_;
  uint64_t bytesTaken_ = 0;  // every byte read, to tell when the line last delivered one
  uint32_t lastByteMs_ = 0;
  int state_ = 0;
  size_t expected_ = 5;
  size_t read_ = 0;
  bool inProgress_ = false;
  std::array<uint8_t, kBufferSize> buffer_{};
};

}  // namespace vor
