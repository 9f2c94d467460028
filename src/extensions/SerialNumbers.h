#pragma once
// The two auto-increment counters of the serial-number page: channel 1 in the code area,
// channel 2 in the EEPROM area. Plain data for now; the page and the download read and write it.
#include <cstdint>

namespace vor {

// An unsigned 128-bit number; the counters wrap modulo 2^128.
struct Uint128 {
  uint64_t low = 0;
  uint64_t high = 0;

  friend bool operator==(const Uint128&, const Uint128&) = default;
};

enum class CounterFormat : uint8_t { Hex = 0, Dec = 1, Ascii = 2 };

constexpr uint32_t kCodeCounterMaxLength = 16;
constexpr uint32_t kEepromCounterMaxLength = 8;

struct IncrementCounter {
  bool enabled = false;
  Uint128 value{};
  Uint128 increment{1, 0};
  uint32_t length = 4;  // bytes written: 1..16 (code area), 1..8 (EEPROM area)
  uint8_t format = static_cast<uint8_t>(CounterFormat::Hex);  // a CounterFormat, 0..2
  // Channel 1: code address of the first byte. Channel 2: offset of the first byte from the
  // start of the EEPROM area.
  uint32_t address = 0;

  friend bool operator==(const IncrementCounter&, const IncrementCounter&) = default;
};

struct SerialNumberSettings {
  IncrementCounter code;    // channel 1
  IncrementCounter eeprom;  // channel 2

  friend bool operator==(const SerialNumberSettings&, const SerialNumberSettings&) = default;
};

// The length a counter field may have, as the page corrects a typed one: 0 becomes 1, more than
// the channel's maximum becomes the maximum.
constexpr uint32_t clampCounterLength(uint32_t length, uint32_t maxLength) {
  return length == 0 ? 1 : (length > maxLength ? maxLength : length);
}

}  // namespace vor
