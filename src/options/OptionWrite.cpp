#include "options/OptionWrite.h"

namespace vor {
namespace {

constexpr uint8_t kLegacyCommand = 0x8D;
constexpr uint8_t kOptionCommand = 0x04;

void appendBigEndian(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

std::vector<uint8_t> filled(size_t n) {
  return std::vector<uint8_t>(n, 0xFF);
}

// Overwrites four bytes in place, so the buffer must already reach at + 4; appendBigEndian grows
// its buffer instead.
void putBigEndian(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

// Layouts C and D on old firmware: the chip reads its bytes twice over, with the clock twice.
std::vector<uint8_t> legacyCD(const OptionModel& m, const HardwareOptions& o, uint32_t clockHz) {
  std::vector<uint8_t> out = filled(33);
  out[0] = kLegacyCommand;
  out[1] = o[0];
  out[2] = o[1];
  out[3] = o[14];
  out[5] = m.traits().legacyRepeatsByte4 ? o[4] : 0xFF;
  putBigEndian(out, 6, clockHz);
  out[10] = o[4];
  out[12] = o[0];
  out[13] = o[1];
  out[18] = o[14];
  putBigEndian(out, 26, clockHz);
  return out;
}

std::vector<uint8_t> legacyE(const HardwareOptions& o, uint32_t clockHz) {
  std::vector<uint8_t> out = filled(21);
  out[0] = kLegacyCommand;
  out[1] = o[0];
  out[2] = o[1];
  out[3] = o[2];
  out[9] = o[14];
  putBigEndian(out, 17, clockHz);
  return out;
}

std::vector<uint8_t> legacyF(const HardwareOptions& o, const std::array<uint8_t, 4>& trim) {
  std::vector<uint8_t> out = filled(20);
  out[0] = kLegacyCommand;
  // Only the outgoing bytes are converted and the record keeps its own form: 0xFF leaves as 0xEF
  // here and as 0xF8 for byte 1.
  out[1] = layoutFChipByte0(o[0]);
  out[2] = layoutFChipByte1(o[1]);
  out[3] = o[2];
  out[4] = trim[3];
  out[5] = trim[2];
  out[13] = o[14];
  return out;
}

// RS485 direction pins and levels, the same in both blocks.
template <size_t N>
void putRs485(std::array<uint8_t, N>& block, const HardwareOptions& o) {
  // A clear bit selects 0x10: with o[16] = 0x02, position 3 gets 0x00 and position 6 gets 0x10.
  block[3] = (o[16] & 0x02) == 0 ? 0x10 : 0x00;
  block[4] = o[17];
  block[6] = (o[16] & 0x04) == 0 ? 0x10 : 0x00;
  block[7] = o[18];
}

}  // namespace

OptionWriteForm writeFormOf(OptionLayout layout, const FirmwareVersion& fw) {
  switch (layout) {
    case OptionLayout::A:
    case OptionLayout::C:
    case OptionLayout::D:
    case OptionLayout::E:
      return fw.isNew() ? OptionWriteForm::Direct : OptionWriteForm::Legacy;
    case OptionLayout::B:
      return OptionWriteForm::Legacy;
    case OptionLayout::F:
      // Version 0x70 is the last legacy one; optionWriteTakesPlace draws the same boundary and has
      // to move with this one.
      return fw.version <= 0x70 ? OptionWriteForm::Legacy : OptionWriteForm::Block64;
    case OptionLayout::G:
      return OptionWriteForm::Block40;
    case OptionLayout::H:
      return OptionWriteForm::Block64;
  }
  return OptionWriteForm::Legacy;
}

bool optionWriteTakesPlace(const OptionModel& m, const FirmwareVersion& fw) {
  const auto layout = layoutOf(m);
  // Rejecting a missing layout here is what lets buildOptionWrite dereference layoutOf without a
  // check of its own.
  if (!layout || m.protocolVariant() == 4) return false;
  // The older sequence (layouts A..E, and F before 7.1) leaves fixed options alone unless the
  // boot loader accepts them.
  const bool olderSequence =
      *layout <= OptionLayout::E || (*layout == OptionLayout::F && fw.version < 0x71);
  return !(olderSequence && m.fixedOptions() && !optionsModifiable(fw));
}

std::vector<uint8_t> optionCommandHead(const FirmwareVersion& fw, uint8_t h1, uint8_t h2) {
  std::vector<uint8_t> head = {kOptionCommand, 0x00, 0x00};
  // The head is three or five bytes long, so a 64-byte block makes a payload of 67 or 69 bytes.
  if (fw.isNew()) {
    head.push_back(h1);
    head.push_back(h2);
  }
  return head;
}

std::optional<std::vector<uint8_t>> buildOptionWrite(const OptionModel& m,
                                                     const FirmwareVersion& fw, HardwareOptions& o,
                                                     const OptionWriteParams& p) {
  if (!optionWriteTakesPlace(m, fw)) return std::nullopt;
  const OptionLayout layout = *layoutOf(m);
  const OptionWriteForm form = writeFormOf(layout, fw);
  std::vector<uint8_t> out;
  switch (layout) {
    case OptionLayout::A:
      o[1] &= static_cast<uint8_t>(~0x02);
      if (form == OptionWriteForm::Legacy)
        return std::vector<uint8_t>{kLegacyCommand, o[1], 0xFF, 0xF6, 0xFF};
      out = optionCommandHead(fw, p.h1, p.h2);
      out.push_back(o[1]);
      return out;
    case OptionLayout::B:
      // Keeps bit 3 alone and forces bit 6, so 0xFF becomes 0x48 and 0x00 becomes 0x40.
      o[1] = static_cast<uint8_t>((o[1] & 0x08) | 0x40);
      return std::vector<uint8_t>{kLegacyCommand, o[1]};
    case OptionLayout::C:
    case OptionLayout::D:
      if (form == OptionWriteForm::Legacy) {
        // Has to precede legacyCD, which copies byte 14 to two positions; 0xFF then goes out as
        // 0xF7 in both.
        o[14] &= static_cast<uint8_t>(~0x08);
        return legacyCD(m, o, p.clockHz);
      }
      out = optionCommandHead(fw, p.h1, p.h2);
      appendBigEndian(out, p.clockHz);
      out.insert(out.end(), {o[14], o[1], o[0], o[4]});
      return out;
    case OptionLayout::E:
      if (form == OptionWriteForm::Legacy) return legacyE(o, p.clockHz);
      out = optionCommandHead(fw, p.h1, p.h2);
      appendBigEndian(out, p.clockHz);
      out.insert(out.end(), {o[14], o[2], o[1], o[0]});
      return out;
    case OptionLayout::F:
    case OptionLayout::H:
      if (form == OptionWriteForm::Legacy) return legacyF(o, p.trim);
      {
        out = optionCommandHead(fw, p.h1, p.h2);
        const auto block = optionBlock64(layout, o, p);
        out.insert(out.end(), block.begin(), block.end());
      }
      return out;
    case OptionLayout::G: {
      out = optionCommandHead(fw, p.h1, p.h2);
      const auto block = optionBlock40(m, o, p);
      out.insert(out.end(), block.begin(), block.end());
      return out;
    }
  }
  return std::nullopt;
}

uint8_t blockConditionByte(OptionLayout layout, const HardwareOptions& o, size_t passwordLength) {
  // The OR comes before the clearing steps, or it would set their bits again. On layout H, 0xFF
  // becomes 0xFD after the flip, 0xF9 with RS485 and 0xF1 with a password as well.
  auto c = static_cast<uint8_t>(o[14] | 0xFC);
  // The erase bit reads the other way round on these chips.
  if (layout == OptionLayout::G || layout == OptionLayout::H) c ^= 0x02;
  if (o.rs485Enabled()) c &= static_cast<uint8_t>(~0x04);
  if (passwordLength > 0) c &= static_cast<uint8_t>(~0x08);
  return c;
}

// The spread-out frequency leaves 0xFF between its bytes: 24000000 Hz is 0x016E3600, so positions
// 23, 25, 27 and 29 hold 01, 6E, 36 and 00.
std::array<uint8_t, 64> optionBlock64(OptionLayout layout, const HardwareOptions& o,
                                      const OptionWriteParams& p) {
  std::array<uint8_t, 64> b{};
  b.fill(0xFF);
  putRs485(b, o);
  b[22] = static_cast<uint8_t>(p.nextPasswordLength);
  // The frequency takes every other byte.
  for (size_t i = 0; i < 4; ++i) b[23 + 2 * i] = static_cast<uint8_t>(p.adjustedHz >> (24 - 8 * i));
  b[31] = blockConditionByte(layout, o, p.nextPasswordLength);
  b[55] = o[8];
  b[59] = p.trim[2];
  b[60] = static_cast<uint8_t>(p.trim[3] | 0x3F);
  // Has to follow the OR, which sets bit 0: a trim byte of 0x80 gives 0xBF, then 0xBE for an
  // emulator chip.
  if (p.emulatorChip) b[60] &= 0xFE;
  const bool layoutF = layout == OptionLayout::F;
  b[61] = o[2];
  b[62] = layoutF ? layoutFChipByte1(o[1]) : o[1];
  b[63] = layoutF ? layoutFChipByte0(o[0]) : o[0];
  return b;
}

// Here the frequency bytes sit side by side. For the last position, a byte 3 of 0xFF puts the
// boundary at the end of the code space, so a codeSize of 0x8000 gives 0x80; another value is
// doubled, so 0x10 gives 0x20.
std::array<uint8_t, 40> optionBlock40(const OptionModel& m, const HardwareOptions& o,
                                      const OptionWriteParams& p) {
  std::array<uint8_t, 40> b{};
  b.fill(0xFF);
  putRs485(b, o);
  b[22] = static_cast<uint8_t>(p.nextPasswordLength);
  for (size_t i = 0; i < 4; ++i) b[24 + i] = static_cast<uint8_t>(p.adjustedHz >> (24 - 8 * i));
  b[28] = p.trim[2];
  // The trim byte is split over two positions: 0xB7 leaves 0x03 here and 0x2D in the next.
  b[29] = static_cast<uint8_t>(p.trim[3] & 0x03);
  b[30] = static_cast<uint8_t>(p.trim[3] >> 2);
  b[32] = blockConditionByte(OptionLayout::G, o, p.nextPasswordLength);
  b[36] = o[0];
  b[37] = o[1];
  b[38] = o[2];
  // The boundary between code and user EEPROM in 256-byte pages.
  b[39] = o[3] == 0xFF ? static_cast<uint8_t>(m.codeSize >> 8) : static_cast<uint8_t>(o[3] * 2);
  return b;
}

}  // namespace vor
