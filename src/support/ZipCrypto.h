#pragma once
// The traditional PKWARE ZIP encryption, for the packer and the reader of the resource archive.
// It is done here rather than by minizip: the minizip 1.1 that distributions ship computes its
// keys from a CRC table of the wrong width on 64-bit systems, so its encrypted entries match no
// other ZIP tool, and a fixed library would stop reading archives built with the broken one.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace vor::zipcrypto {

// Every encrypted entry starts with this many bytes of encrypted header.
constexpr size_t kHeaderSize = 12;
// Bits of a ZIP entry's general purpose flag.
constexpr unsigned kFlagEncrypted = 1u << 0;
constexpr unsigned kFlagDataDescriptor = 1u << 3;

class Keys {
 public:
  explicit Keys(std::string_view password) {
    for (char c : password) update(static_cast<uint8_t>(c));
  }

  uint8_t decrypt(uint8_t c) {
    auto plain = static_cast<uint8_t>(c ^ streamByte());
    update(plain);
    return plain;
  }
  uint8_t encrypt(uint8_t plain) {
    auto c = static_cast<uint8_t>(plain ^ streamByte());
    update(plain);
    return c;
  }
  void decrypt(std::span<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = decrypt(b);
  }
  void encrypt(std::span<uint8_t> bytes) {
    for (uint8_t& b : bytes) b = encrypt(b);
  }

 private:
  static constexpr std::array<uint32_t, 256> makeTable() {
    std::array<uint32_t, 256> table{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      table[n] = c;
    }
    return table;
  }
  static uint32_t crc(uint32_t c, uint8_t b) {
    static constexpr std::array<uint32_t, 256> kTable = makeTable();
    return kTable[(c ^ b) & 0xFF] ^ (c >> 8);
  }
  uint8_t streamByte() const {
    uint32_t t = (k2_ & 0xFFFF) | 2;
    return static_cast<uint8_t>((t * (t ^ 1)) >> 8);
  }
  void update(uint8_t plain) {
    k0_ = crc(k0_, plain);
    k1_ = (k1_ + (k0_ & 0xFF)) * 134775813u + 1;
    k2_ = crc(k2_, static_cast<uint8_t>(k1_ >> 24));
  }

  uint32_t k0_ = 0x12345678;
  uint32_t k1_ = 0x23456789;
  uint32_t k2_ = 0x34567890;
};

// The byte the last header byte must decrypt to: the CRC's top byte, or the high byte of the
// DOS time when the sizes and CRC follow the data.
inline uint8_t checkByte(unsigned flag, uint32_t crc, uint32_t dosDateTime) {
  return static_cast<uint8_t>((flag & kFlagDataDescriptor) != 0 ? dosDateTime >> 8 : crc >> 24);
}

}  // namespace vor::zipcrypto
