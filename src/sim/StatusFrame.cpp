// The status frame a boot loader sends at the handshake, and the echo of the older option writes.
//
// One 64-byte layout serves every family (21 bytes and no magic for the signature-less row):
// the common fields sit where every host reads them, each option layout puts its option bytes
// and clock count where the host looks for them, and bytes no layout uses are 0xFF. The choices
// that are the chip's own:
//   byte 0      0x80 for the oldest loaders (the host confirms with 0x80, the chip answers 0x50),
//               0x50 for the middle generation, 0x00 for the newest
//   bytes 1..2  wake-up timer count in Hz (layout H; 23..24 on layout G and fixed-option H)
//   byte 4      layouts F and H: the calibrated trim value of range 0x40, the boot clock
//               (22.1184 MHz; families 32/33: 11.0592 MHz) the external-clock path writes back
//   byte 7      layout F: 0x00, a work byte of its own; only layout H keeps its clock byte here
//   bytes 31..37  the chip ID, for firmware 6.2 and older
//   byte 37     layout H: 0xE0 | CPU-core level
//   bytes 51..57  families 32 and 33: the chip ID, which the first 0x65 request must bring back
// The sub-code goes to byte 19 only where the host reads it (letter Q or later from 7.1), and the
// third number only to the one position the host reads for that version and letter.
#include <cmath>

#include "sim/SimulatedChip.h"

namespace vor::sim {

namespace {

constexpr size_t kStatusSize = 64;
constexpr size_t kNoSignatureSize = 21;  // the oldest loaders send no magic

void put16(std::vector<uint8_t>& s, size_t at, uint32_t v) {
  s[at] = static_cast<uint8_t>(v >> 8);
  s[at + 1] = static_cast<uint8_t>(v);
}
void put32(std::vector<uint8_t>& s, size_t at, uint32_t v) {
  put16(s, at, v >> 16);
  put16(s, at + 2, v & 0xFFFF);
}
uint16_t clampCount(double v) {
  v = std::round(v);
  if (v < 0) return 0;
  if (v > 65535) return 0xFFFF;
  return static_cast<uint16_t>(v);
}

// Where this firmware keeps its third version number (none: the host reads 0).
int thirdNumberPosition(const FirmwareVersion& fw) {
  uint8_t v = fw.versionByte();
  char l = fw.letter;
  if (v >= 0x72) return 22;
  if (v >= 0x71 && l >= 'Q') return 22;
  if (v >= 0x66 && l == 'C') return 52;
  if (v >= 0x66 && (l == 'D' || l == 'E')) return 35;
  if (v >= 0x66 && (l == 'G' || l == 'H')) return 43;
  if (v >= 0x71 && l >= 'I' && l <= 'L') return 52;
  return -1;
}

}  // namespace

void SimulatedChip::placeOptionBytes(std::vector<uint8_t>& s, bool oldForm) const {
  const auto& b = options_.bytes;
  switch (layout_) {
    case OptionLayout::A:
      s[oldForm ? 19 : 1] = b[1];
      break;
    case OptionLayout::B:
      s[19] = b[1];
      break;
    case OptionLayout::C:
    case OptionLayout::D:
      if (oldForm) {
        s[23] = b[0], s[24] = b[1], s[25] = b[14], s[29] = b[4];
      } else {
        s[5] = b[14], s[6] = b[1], s[7] = b[0], s[8] = b[4];
      }
      break;
    case OptionLayout::E:
      if (oldForm) {
        s[23] = b[0], s[24] = b[1], s[25] = b[2], s[27] = b[14];
      } else {
        s[5] = b[14], s[6] = b[2], s[7] = b[1], s[8] = b[0];
      }
      break;
    case OptionLayout::F:
      if (variant_ == 4) {
        size_t at = firmware_.atLeast(0x72) ? 47 : 39;
        s[at] = b[2], s[at + 1] = b[1], s[at + 2] = b[0];
      } else {
        s[23] = b[0], s[24] = b[1], s[25] = b[2], s[35] = b[14];
      }
      break;
    case OptionLayout::G:
      s[9] = b[14], s[13] = b[0], s[14] = b[1], s[15] = b[2];
      break;
    case OptionLayout::H:
      if (variant_ == 4) {
        size_t at = firmware_.atLeast(0x72) ? 47 : 39;
        s[at] = b[2], s[at + 1] = b[1], s[at + 2] = b[0];
      } else {
        s[5] = b[2], s[6] = b[1], s[7] = b[0], s[12] = b[14];
        s[37] = static_cast<uint8_t>(0xE0 | (b[8] & 0x1F));
      }
      break;
    case OptionLayout::None:
      break;
  }
}

std::vector<uint8_t> SimulatedChip::statusPayload() const {
  const bool newFw = firmware_.atLeast(0x72);
  const unsigned f = family();
  const double baud = handshakeBaud_ ? handshakeBaud_ : 2400;
  const double clock = downloadClockHz_ > 0 ? downloadClockHz_ : runFrequencyHz();
  const uint8_t code = baseVariant_ == 0 ? 0x80 : (baseVariant_ <= 2 ? 0x50 : 0x00);

  std::vector<uint8_t> s(model_.magic == kNoSignatureMagic ? kNoSignatureSize : kStatusSize, 0xFF);
  s[0] = code;
  s[17] = firmware_.versionByte();
  s[18] = static_cast<uint8_t>(firmware_.letter);

  // Clock count: what the host turns back into the chip's clock for the older families, the
  // fixed-option chips of the newest ones and externally clocked chips.
  if (f <= 25 && (!newFw || f == 5)) {
    put16(s, 3, clampCount(clock * 7.0 / (12.0 * baud)));
  } else if (f <= 4 || f == 16 || f == 17) {
    put16(s, 13, clampCount(clock / (12.0 * baud)));
  } else if (f <= 25) {
    put16(s, 13, clampCount(clock / baud));
  } else if (variant_ == 4) {
    put16(s, 13, static_cast<uint16_t>(65536 - clampCount(clock / (4.0 * baud))));
  } else if (layout_ == OptionLayout::H && usesExternalClock()) {
    put16(s, 13, clampCount(clock / baud));
  }
  placeOptionBytes(s, !newFw);
  if (s.size() == kNoSignatureSize) return s;

  if (layout_ == OptionLayout::F && variant_ != 4) {
    s[4] = factoryTrim_;
    s[7] = 0x00;
    // The first measurement request must bring these back: the chip's ID.
    std::copy(chipId_.begin(), chipId_.end(), s.begin() + 51);
  }
  if (layout_ == OptionLayout::G) {
    put32(s, 1, options_.programmedHz);
    put16(s, 23, wakeupCount_);
  }
  if (layout_ == OptionLayout::H) {
    if (variant_ == 4) {
      put16(s, 23, wakeupCount_);
    } else {
      put16(s, 1, wakeupCount_);
      s[4] = factoryTrim_;
      put32(s, 8, options_.programmedHz);
    }
  }
  if (firmware_.versionByte() <= 0x62) std::copy(chipId_.begin(), chipId_.end(), s.begin() + 31);
  if (usb_ && layout_ == OptionLayout::H) {
    // The USB loader runs from its own trimmed clock and reports it: the host writes these back.
    s[38] = options_.trimValue;
    s[39] = options_.trimRange;
    if (options_.programmedHz == 0xFFFFFFFF)
      put32(s, 8, static_cast<uint32_t>(std::lround(runFrequencyHz())));
  }

  if (firmware_.letter >= 'Q' && firmware_.versionByte() >= 0x71) s[19] = model_.subCode;
  put16(s, 20, model_.magic);
  int third = thirdNumberPosition(firmware_);
  if (third >= 0) s[static_cast<size_t>(third)] = firmware_.third;
  return s;
}

std::vector<uint8_t> SimulatedChip::oldOptionsEcho() const {
  // From byte 10 on, the answer carries what the old status frame carries from byte 23 on
  // (the single option byte of layouts A and B at byte 10).
  std::vector<uint8_t> s(kStatusSize, 0xFF);
  placeOptionBytes(s, true);
  std::vector<uint8_t> echo(10, 0xFF);
  if (layout_ == OptionLayout::A || layout_ == OptionLayout::B) {
    echo.push_back(options_.bytes[1]);
  } else {
    echo.insert(echo.end(), s.begin() + 23, s.begin() + 40);
  }
  return echo;
}

}  // namespace vor::sim
