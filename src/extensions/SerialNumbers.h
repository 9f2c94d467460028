#pragma once
// The two auto-increment counters of the serial-number page: channel 1 in the code area,
// channel 2 in the EEPROM area. Their numbers, the bytes each format puts into the chip, the
// corrections the page makes to typed lengths and addresses, and what one download takes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/DownloadSettings.h"
#include "engine/PlacedFields.h"
#include "support/MessagePair.h"

namespace vor {

// An unsigned 128-bit number; the counters wrap modulo 2^128.
struct Uint128 {
  uint64_t low = 0;
  uint64_t high = 0;

  friend bool operator==(const Uint128&, const Uint128&) = default;
  friend auto operator<=>(const Uint128& a, const Uint128& b) {
    return a.high != b.high ? a.high <=> b.high : a.low <=> b.low;
  }
};

Uint128 add(Uint128 a, Uint128 b);       // modulo 2^128
Uint128 subtract(Uint128 a, Uint128 b);  // modulo 2^128
// value = value * factor + addend, modulo 2^128.
Uint128 multiplyAdd(Uint128 value, uint32_t factor, uint32_t addend);
// Divides by a small divisor; returns the remainder.
uint32_t divideSmall(Uint128& value, uint32_t divisor);
Uint128 powerOf10(unsigned exponent);  // saturates at the largest value beyond 10^38

// Digits, most significant first, lower-case, padded with '0' to minDigits.
std::string toText(Uint128 value, unsigned radix = 10, unsigned minDigits = 1);
// What a number box holds: "0x…" (any case) hexadecimal, else decimal; each character on its
// own, one that is no digit counting as 0. Blanks around the text are dropped.
Uint128 fromBoxText(std::string_view text);
// A number typed on the command line: decimal or "0x" hexadecimal, nothing else, and no more
// than 128 bits. Empty when the text is not such a number.
std::optional<Uint128> parseUint128(std::string_view text);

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

// The bytes a value puts into a field of length bytes, most significant first: HEX the binary
// number, DEC packed BCD of the last 2 × length decimal digits, ASCII the last length decimal
// digits (of the number padded to 16) as characters.
std::vector<uint8_t> encodeCounter(Uint128 value, uint32_t length, CounterFormat format);
// The value shows in full in the field. A value that does not (99 + 1 in one DEC byte) would
// show the same bytes as a number already issued.
bool fitsField(Uint128 value, uint32_t length, CounterFormat format);

// --- the page's corrections of shown addresses (the address of the field's last byte) ---
// Channel 1: inside the usable code area.
uint32_t correctShownCodeAddress(uint32_t shown, uint32_t length, uint32_t usableCodeSize);
// Channel 2: eepromLimit is the EEPROM size, less the reserved last kilobyte when the window
// keeps it; a model without EEPROM reads 0.
uint32_t correctShownEepromAddress(uint32_t shown, uint32_t length, bool hasEeprom,
                                   uint32_t eepromBase, uint32_t eepromLimit);

// What a download places for a counter: the code address (EEPROM offset plus code size for
// channel 2) and the current value's bytes.
SerialField serialFieldOf(const IncrementCounter& counter, uint32_t addressOffset);

// --- never a duplicate ---
// The number for the next chip is taken before anything is written to it: the counter moves on
// at once (and is saved by the caller), so a crash or a stop never hands it out again.
struct Reservation {
  bool active = false;
  Uint128 value{};  // the number the chip gets
  Uint128 next{};   // what the counter holds after the reservation
};
Reservation reserve(IncrementCounter& counter);
// Nothing reached the chip: the number goes back, unless the counter has moved on since.
void release(IncrementCounter& counter, const Reservation& r);

}  // namespace vor
