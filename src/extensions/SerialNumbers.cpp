#include "extensions/SerialNumbers.h"

#include <algorithm>
#include <cstdlib>

#include "support/Format.h"

namespace vor {

namespace {

constexpr unsigned kAsciiDigits = 16;  // the ASCII form pads to 16 digits

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

bool hasHexPrefix(std::string_view s) {
  return s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
}

// Returns up to 15 whatever the radix, so callers compare the result with their radix themselves.
int digitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The decimal digits of a value, least significant first, as many as asked for.
std::vector<uint8_t> lowDecimalDigits(Uint128 value, unsigned count) {
  std::vector<uint8_t> digits(count);
  // divideSmall shrinks the local copy of value, so each turn yields the next higher digit. Digits
  // beyond count are dropped.
  for (unsigned i = 0; i < count; ++i) digits[i] = static_cast<uint8_t>(divideSmall(value, 10));
  return digits;
}

}  // namespace

Uint128 add(Uint128 a, Uint128 b) {
  Uint128 r{a.low + b.low, a.high + b.high};
  // An unsigned sum smaller than an operand has wrapped, which is the carry into the upper half.
  if (r.low < a.low) ++r.high;
  return r;
}

Uint128 subtract(Uint128 a, Uint128 b) {
  Uint128 r{a.low - b.low, a.high - b.high};
  // The borrow; 0 - 1 becomes the largest 128-bit value.
  if (a.low < b.low) --r.high;
  return r;
}

Uint128 multiplyAdd(Uint128 value, uint32_t factor, uint32_t addend) {
  // Four 32-bit words, least significant first, with the carry moving up.
  uint32_t w[4] = {static_cast<uint32_t>(value.low), static_cast<uint32_t>(value.low >> 32),
                   static_cast<uint32_t>(value.high), static_cast<uint32_t>(value.high >> 32)};
  uint64_t carry = addend;
  for (uint32_t& word : w) {
    // Cannot overflow: the largest product plus the largest carry is (2^32 - 1) * 2^32. The carry
    // left after the last word is dropped, which gives the modulo.
    uint64_t x = uint64_t{word} * factor + carry;
    word = static_cast<uint32_t>(x);
    carry = x >> 32;
  }
  return {uint64_t{w[1]} << 32 | w[0], uint64_t{w[3]} << 32 | w[2]};
}

// Long division from the most significant word down. The rest stays below the divisor, so each
// quotient fits in 32 bits. The quotient replaces value; the divisor must not be 0.
uint32_t divideSmall(Uint128& value, uint32_t divisor) {
  uint32_t w[4] = {static_cast<uint32_t>(value.high >> 32), static_cast<uint32_t>(value.high),
                   static_cast<uint32_t>(value.low >> 32), static_cast<uint32_t>(value.low)};
  uint64_t rest = 0;
  for (uint32_t& word : w) {
    uint64_t x = rest << 32 | word;
    word = static_cast<uint32_t>(x / divisor);
    rest = x % divisor;
  }
  value = {uint64_t{w[2]} << 32 | w[3], uint64_t{w[0]} << 32 | w[1]};
  return static_cast<uint32_t>(rest);
}

Uint128 powerOf10(unsigned exponent) {
  // 10^38 is the largest power of ten that fits in 128 bits.
  if (exponent > 38) return {~uint64_t{0}, ~uint64_t{0}};
  Uint128 v{1, 0};
  for (unsigned i = 0; i < exponent; ++i) v = multiplyAdd(v, 10, 0);
  return v;
}

std::string toText(Uint128 value, unsigned radix, unsigned minDigits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // Runs at least once, so zero gives "0". Digits come out lowest first and the padding is added
  // behind them before the reversal: 255 in radix 16 with 4 digits goes "ff", "ff00", "00ff".
  do {
    out += kDigits[divideSmall(value, radix)];
  } while (value != Uint128{});
  while (out.size() < minDigits) out += '0';
  std::reverse(out.begin(), out.end());
  return out;
}

Uint128 fromBoxText(std::string_view text) {
  text = trimmed(text);
  unsigned radix = 10;
  if (hasHexPrefix(text)) {
    radix = 16;
    text.remove_prefix(2);
  }
  Uint128 v{};
  for (char c : text) {
    int d = digitValue(c);
    // A bad character still takes up a place: decimal "12a4" reads as 1204. Numbers that are too
    // long wrap.
    v = multiplyAdd(v, radix,
                    d >= 0 && static_cast<unsigned>(d) < radix ? static_cast<uint32_t>(d) : 0);
  }
  return v;
}

std::optional<Uint128> parseUint128(std::string_view text) {
  unsigned radix = 10;
  if (hasHexPrefix(text)) {
    radix = 16;
    text.remove_prefix(2);
  }
  if (text.empty()) return std::nullopt;
  Uint128 v{};
  const Uint128 limit = [&] {
    Uint128 max{~uint64_t{0}, ~uint64_t{0}};
    divideSmall(max, radix);
    return max;  // above this, one more digit overflows
  }();
  for (char c : text) {
    int d = digitValue(c);
    if (d < 0 || static_cast<unsigned>(d) >= radix) return std::nullopt;
    // Two tests catch overflow. This one guards the multiplication; the next < v test below
    // catches a wrap from adding the digit, as when the decimal digit 6 follows the limit, whose
    // largest allowed last digit is 5.
    if (v > limit) return std::nullopt;
    Uint128 next = multiplyAdd(v, radix, static_cast<uint32_t>(d));
    if (next < v) return std::nullopt;
    v = next;
  }
  return v;
}

std::vector<uint8_t> encodeCounter(Uint128 value, uint32_t length, CounterFormat format) {
  std::vector<uint8_t> out(length);
  switch (format) {
    case CounterFormat::Hex:
      for (uint32_t k = 0; k < length; ++k) {
        // k runs from the most significant byte, so the lowest byte lands last: 0x1234 in 4 bytes
        // is 00 00 12 34. Positions past 15 are zero, which also keeps the shift within the word.
        uint32_t byte = length - 1 - k;  // byte 0 is the least significant
        uint64_t word = byte < 8 ? value.low : value.high;
        out[k] = static_cast<uint8_t>(byte < 16 ? word >> (8 * (byte % 8)) : 0);
      }
      break;
    case CounterFormat::Dec: {
      auto digits = lowDecimalDigits(value, 2 * length);
      for (uint32_t k = 0; k < length; ++k) {
        uint32_t byte = length - 1 - k;
        // Two digits per byte, the higher one in the upper half: 1234 in 2 bytes is 0x12 0x34, and
        // 12345 would be 0x23 0x45.
        out[k] = static_cast<uint8_t>(digits[2 * byte + 1] << 4 | digits[2 * byte]);
      }
      break;
    }
    case CounterFormat::Ascii: {
      auto digits = lowDecimalDigits(value, kAsciiDigits);
      for (uint32_t k = 0; k < length; ++k) {
        uint32_t digit = length - 1 - k;
        out[k] = static_cast<uint8_t>('0' + (digit < kAsciiDigits ? digits[digit] : 0));
      }
      break;
    }
  }
  return out;
}

bool fitsField(Uint128 value, uint32_t length, CounterFormat format) {
  switch (format) {
    case CounterFormat::Hex:
      // The split by length keeps the shift counts below 64, where a larger shift would be
      // undefined.
      if (length >= 16) return true;
      if (length >= 8) return (value.high >> (8 * (length - 8))) == 0;
      return value.high == 0 && (value.low >> (8 * length)) == 0;
    case CounterFormat::Dec:
      return value < powerOf10(2 * length);
    case CounterFormat::Ascii:
      return value < powerOf10(std::min<uint32_t>(length, kAsciiDigits));
  }
  return true;
}

uint32_t correctShownCodeAddress(uint32_t shown, uint32_t length, uint32_t usableCodeSize) {
  // A size of 0 means no upper limit. The lower limit comes second and so wins when the two
  // conflict. With length 4 and size 0x1000, 0x2000 becomes 0xFFF and 1 becomes 3, which puts the
  // first byte at 0. The length must be at least 1, or length - 1 wraps.
  if (usableCodeSize > 0 && shown >= usableCodeSize) shown = usableCodeSize - 1;
  if (shown < length - 1) shown = length - 1;
  return shown;
}

uint32_t correctShownEepromAddress(uint32_t shown, uint32_t length, bool hasEeprom,
                                   uint32_t eepromBase, uint32_t eepromLimit) {
  if (!hasEeprom) return 0;
  // Handled before the subtraction, which would wrap for an address below the base.
  if (shown < eepromBase) return eepromBase + length - 1;
  uint32_t offset = shown - eepromBase;
  if (eepromLimit > 0 && offset >= eepromLimit) offset = eepromLimit - 1;
  if (offset < length - 1) offset = length - 1;
  return eepromBase + offset;
}

SerialField serialFieldOf(const IncrementCounter& c, uint32_t addressOffset) {
  SerialField f;
  f.enabled = c.enabled;
  f.address = c.address + addressOffset;
  f.bytes = encodeCounter(c.value, c.length, static_cast<CounterFormat>(c.format));
  return f;
}

Reservation reserve(IncrementCounter& counter) {
  Reservation r;
  // A disabled counter gives an inactive reservation, which release ignores.
  if (!counter.enabled) return r;
  r.active = true;
  r.value = counter.value;
  counter.value = add(counter.value, counter.increment);
  r.next = counter.value;
  return r;
}

void release(IncrementCounter& counter, const Reservation& r) {
  // With value 5 and increment 1, reserve leaves 6 and release restores 5. If a second reserve has
  // made it 7, releasing the first changes nothing, since going back would issue 6 twice.
  if (r.active && counter.value == r.next) counter.value = r.value;
}

}  // namespace vor
