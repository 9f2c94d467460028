/*
 * Turns the bytes of a handshake frame, or of an option write and its answer, into a ChipOptions
 * indexed by option byte number. Input is first copied into an Image, so the readers can use fixed
 * positions without checking lengths. Data arranged differently is moved to where an existing
 * reader looks: the variant 4 rebuild feeds readLayoutH, the 0x8D answer feeds readOldPositions,
 * and a written block passes through rebuildStatusImage. A position used in such a move must
 * therefore change together with its reader. Option bytes that the source does not supply stay
 * 0xFF.
 */
#include "options/StatusOptions.h"

#include <algorithm>

#include "options/OptionWrite.h"

namespace vor {
namespace {

// A status frame (or an image standing for one) that reads 0xFF past its end.
class Image {
 public:
  Image() { bytes_.fill(0xFF); }
  explicit Image(std::span<const uint8_t> payload) : Image() {
    // A payload longer than 256 bytes is cut; a shorter one leaves 0xFF in the rest.
    std::copy_n(payload.begin(), std::min(payload.size(), bytes_.size()), bytes_.begin());
  }

  uint8_t at(size_t i) const { return i < bytes_.size() ? bytes_[i] : 0xFF; }
  void set(size_t i, uint8_t v) {
    if (i < bytes_.size()) bytes_[i] = v;
  }
  // Most significant byte first: 0x12 at i and 0x34 at i + 1 give 0x1234.
  uint16_t be16(size_t i) const { return static_cast<uint16_t>(at(i) << 8 | at(i + 1)); }
  uint32_t be32(size_t i) const { return uint32_t{be16(i)} << 16 | be16(i + 2); }
  void setBe32(size_t i, uint32_t v) {
    for (size_t k = 0; k < 4; ++k) set(i + k, static_cast<uint8_t>(v >> (24 - 8 * k)));
  }

 private:
  std::array<uint8_t, 256> bytes_;
};

// Fixed-option chips whose boot loader cannot take options report nothing useful there; these
// are the values such chips run with.
constexpr uint8_t kFixedC[] = {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xBF};
constexpr uint8_t kFixedD[] = {0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF};
constexpr uint8_t kFixedE[] = {0xBF, 0xFF, 0xFF, 0xFF, 0xFE};

// Values land from position 23 on, where readOldPositions looks. In kFixedC the third value, 0xFE,
// reaches position 25 and becomes byte 14; the seventh, 0xBF, reaches position 29 and becomes byte
// 4.
void substitute(Image& img, std::span<const uint8_t> values) {
  for (size_t k = 0; k < values.size(); ++k) img.set(23 + k, values[k]);
}

// The old firmware's status positions from byte 23 on (also what the 0x8D answers echo).
ChipOptions readOldPositions(OptionLayout layout, const Image& img) {
  ChipOptions c;
  switch (layout) {
    case OptionLayout::C:
    case OptionLayout::D:
      c.bytes[0] = img.at(23);
      c.bytes[1] = img.at(24);
      c.bytes[14] = img.at(25);
      c.bytes[4] = img.at(29);
      break;
    case OptionLayout::E:
      c.bytes[0] = img.at(23);
      c.bytes[1] = img.at(24);
      c.bytes[2] = img.at(25);
      c.bytes[14] = img.at(27);
      break;
    case OptionLayout::F:
      c.bytes[0] = img.at(23);
      c.bytes[1] = img.at(24);
      c.bytes[2] = img.at(25);
      c.bytes[14] = img.at(35);
      break;
    default:
      break;
  }
  return c;
}

ChipOptions readLayoutG(const Image& img) {
  ChipOptions c;
  c.ircHz = img.be32(1);
  c.wakeupCount = img.be16(23);
  c.bytes[14] = img.at(9);
  c.bytes[0] = img.at(13);
  c.bytes[1] = img.at(14);
  c.bytes[2] = img.at(15);
  return c;
}

ChipOptions readLayoutH(const Image& img) {
  ChipOptions c;
  c.wakeupCount = img.be16(1);
  c.bytes[2] = img.at(5);
  c.bytes[1] = img.at(6);
  c.bytes[0] = img.at(7);
  c.ircHz = img.be32(8);
  c.bytes[14] = img.at(12);
  c.externalCount = img.be16(13);
  c.cpuCoreLevel = img.at(37);
  return c;
}

// Variant 4 chips report in a frame of their own; this moves its values to where layout H
// reads them.
Image rebuildVariant4H(const Image& s, const FirmwareVersion& fw, uint32_t baud) {
  // Reads come from s and writes go to the copy, so a position already overwritten still yields
  // its received value.
  Image img = s;
  for (size_t k = 0; k < 4; ++k) img.set(1 + k, s.at(23 + k));
  const size_t from = fw.isNew() ? 47 : 39;
  for (size_t k = 0; k < 3; ++k) img.set(5 + k, s.at(from + k));
  img.set(12, 0xFF);
  // Four times (65536 - count), the same quantity variant4ClockHz uses. With 0xFD and 0x00 at 13
  // and 14, w is 262144 - 253 * 1024 = 3072, which at 2400 baud gives 7372800 Hz.
  const uint32_t w = 0x40000u - (uint32_t{s.at(13)} * 1024 + uint32_t{s.at(14)} * 4);
  img.setBe32(8, static_cast<uint32_t>(uint64_t{w} * baud));
  // Only the low 16 bits of w fit here; readLayoutH returns them as externalCount.
  img.set(13, static_cast<uint8_t>(w >> 8));
  img.set(14, static_cast<uint8_t>(w));
  // The low five bits of 0xF8 are 24, so the CPU-core level is entry 24 of its row.
  img.set(37, 0xF8);
  return img;
}

}  // namespace

uint32_t variant4ClockHz(std::span<const uint8_t> status, uint32_t handshakeBaud) {
  const Image s(status);
  // The product is formed in 64 bits and then cut to 32. If the count bytes were not received they
  // read as 0xFFFF, and the result is 4 * baud, for example 9600 at 2400 baud.
  return static_cast<uint32_t>(uint64_t{65536u - s.be16(13)} * 4 * handshakeBaud);
}

ChipOptions readStatusOptions(const OptionModel& m, const StatusView& status) {
  const auto layout = layoutOf(m);
  if (!layout) return {};
  const FirmwareVersion& fw = status.firmware;
  Image img(status.payload);
  // Takes effect only in the old-firmware branches of layouts C, D and E; their new-firmware
  // branches return before it is looked at.
  const bool substituted = m.fixedOptions() && !optionsModifiable(fw);
  ChipOptions c;
  switch (*layout) {
    case OptionLayout::A:
      c.bytes[1] = img.at(fw.isNew() ? 1 : 19);
      return c;
    case OptionLayout::B:
      c.bytes[1] = img.at(19);
      return c;
    case OptionLayout::C:
    case OptionLayout::D:
      if (fw.isNew()) {
        c.bytes[14] = img.at(5);
        c.bytes[1] = img.at(6);
        c.bytes[0] = img.at(7);
        c.bytes[4] = img.at(8);
        return c;
      }
      if (substituted) substitute(img, *layout == OptionLayout::C ? kFixedC : kFixedD);
      return readOldPositions(*layout, img);
    case OptionLayout::E:
      if (fw.isNew()) {
        c.bytes[14] = img.at(5);
        c.bytes[2] = img.at(6);
        c.bytes[1] = img.at(7);
        c.bytes[0] = img.at(8);
        return c;
      }
      if (substituted) substitute(img, kFixedE);
      return readOldPositions(*layout, img);
    case OptionLayout::F:
      if (m.protocolVariant() == 4) {
        const size_t from = fw.isNew() ? 47 : 39;
        c.identifiedHz = variant4ClockHz(status.payload, status.handshakeBaud);
        c.bytes[2] = img.at(from);
        c.bytes[1] = img.at(from + 1);
        c.bytes[0] = img.at(from + 2);
        return c;  // byte 14 reads as 0xFF
      }
      return readOldPositions(*layout, img);
    case OptionLayout::G:
      return readLayoutG(img);
    case OptionLayout::H:
      // Has to come before readLayoutH, which knows only the ordinary layout H positions.
      if (m.protocolVariant() == 4) img = rebuildVariant4H(img, fw, status.handshakeBaud);
      return readLayoutH(img);
  }
  return c;
}

// Copies values from their block offsets to the status positions that readLayoutG or readLayoutH
// uses. What is not copied stays 0xFF, so the wake-up count, and for layout H the external count,
// read back as 0xFFFF.
std::array<uint8_t, 64> rebuildStatusImage(OptionLayout layout, std::span<const uint8_t> block,
                                           uint32_t adjustedHz) {
  const Image b(block);
  Image img;
  if (layout == OptionLayout::G) {
    img.setBe32(1, adjustedHz);
    img.set(9, b.at(32));
    for (size_t k = 0; k < 3; ++k) img.set(13 + k, b.at(36 + k));
  } else {
    for (size_t k = 0; k < 3; ++k) img.set(5 + k, b.at(61 + k));
    img.set(12, b.at(31));
    img.set(37, b.at(55));
    img.setBe32(8, adjustedHz);
  }
  std::array<uint8_t, 64> out{};
  for (size_t i = 0; i < out.size(); ++i) out[i] = img.at(i);
  return out;
}

// The write form decides which buffer is read: Direct takes the payload sent, Legacy the chip's
// answer, and the block forms the payload behind its command head. A model without a layout yields
// all defaults.
ChipOptions readWrittenOptions(const OptionModel& m, const FirmwareVersion& fw,
                               std::span<const uint8_t> sentPayload, std::span<const uint8_t> reply,
                               uint32_t adjustedHz) {
  const auto layout = layoutOf(m);
  if (!layout) return {};
  const Image sent(sentPayload);
  const Image answer(reply);
  ChipOptions c;
  switch (writeFormOf(*layout, fw)) {
    case OptionWriteForm::Direct:
      if (*layout == OptionLayout::A) {
        c.bytes[1] = sent.at(5);
      } else {
        // Positions 9..12 hold the bytes in the order the new-firmware status frame has at 5..8:
        // 14, 2, 1, 0 for layout E and 14, 1, 0, 4 otherwise.
        c.bytes[14] = sent.at(9);
        const bool e = *layout == OptionLayout::E;
        c.bytes[e ? 2 : 1] = sent.at(10);
        c.bytes[e ? 1 : 0] = sent.at(11);
        c.bytes[e ? 0 : 4] = sent.at(12);
      }
      return c;
    case OptionWriteForm::Legacy: {
      if (*layout == OptionLayout::A || *layout == OptionLayout::B) {
        c.bytes[1] = answer.at(10);
        return c;
      }
      // The answer holds from byte 10 on what the old status frame holds from byte 23 on.
      Image img;
      // Near the end 23 + k passes 255, and Image::set drops those writes.
      for (size_t k = 0; k + 10 < 256; ++k) img.set(23 + k, answer.at(10 + k));
      return readOldPositions(*layout, img);
    }
    case OptionWriteForm::Block64:
    case OptionWriteForm::Block40: {
      const size_t head = optionCommandHead(fw, 0, 0).size();
      // A payload no longer than the head gives an empty block, which then reads as 0xFF
      // throughout.
      const auto block =
          sentPayload.size() > head ? sentPayload.subspan(head) : std::span<const uint8_t>{};
      const Image img(rebuildStatusImage(*layout, block, adjustedHz));
      if (*layout == OptionLayout::G) return readLayoutG(img);
      if (*layout == OptionLayout::H) return readLayoutH(img);
      // Layout F reads the rebuilt image at layout H's places.
      c.bytes[0] = img.at(7);
      c.bytes[1] = img.at(6);
      c.bytes[2] = img.at(5);
      c.bytes[14] = img.at(12);
      return c;
    }
  }
  return c;
}

}  // namespace vor
