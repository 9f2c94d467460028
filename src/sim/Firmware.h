#pragma once
// A boot loader's firmware version as the chip reports it: major.minor, a third number and a
// suffix letter ("7.2.5T"; "6.6C" when the third number is 0).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vor::sim {

struct FirmwareVersion {
  uint8_t major = 7;
  uint8_t minor = 2;
  uint8_t third = 5;
  char letter = 'T';

  // The status frame's version byte: major in the high nibble, minor in the low one.
  uint8_t versionByte() const { return static_cast<uint8_t>((major << 4) | (minor & 0x0F)); }
  bool atLeast(uint8_t versionByteValue) const { return versionByte() >= versionByteValue; }

  // "major.minor[.third]letter", each number one digit (two for the third), letter A..Z.
  static std::optional<FirmwareVersion> parse(std::string_view text);
  std::string toString() const;

  // A version every chip of the family plausibly ships with, for the family's usual sequence.
  static FirmwareVersion defaultFor(unsigned family);
};

}  // namespace vor::sim
