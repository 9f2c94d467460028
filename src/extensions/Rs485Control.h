#pragma once
// The RS485 page: the direction pins the chip's boot loader drives at its next download, and
// whether this download itself goes through an RS485 link.
#include <cstdint>

namespace vor {

constexpr uint8_t kDefaultRs485Pin = 0xB2;  // P3.2, as a bit address

struct Rs485Control {
  uint8_t receivePin = kDefaultRs485Pin;
  uint8_t receiveLevel = 1;  // 0 "High Enable", 1 "Low Enable"
  uint8_t transmitPin = kDefaultRs485Pin;
  uint8_t transmitLevel = 0;
  bool enableAtNextProgram = false;
  bool programWithRs485 = false;

  friend bool operator==(const Rs485Control&, const Rs485Control&) = default;
};

}  // namespace vor
