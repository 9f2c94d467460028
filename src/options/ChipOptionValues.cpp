#include "options/ChipOptionValues.h"

#include <array>
#include <initializer_list>

#include "options/OptionItems.h"

namespace vor {
namespace {

struct PanelForm {
  std::array<uint8_t, 15> bytes{};
  std::array<uint8_t, 15> readable{};  // the bits the chip's report stands for
};

PanelForm toPanelForm(OptionLayout layout, const OptionModel& m, const ChipOptions& chip) {
  PanelForm p;
  p.bytes = chip.bytes;
  auto known = [&](std::initializer_list<size_t> bytes) {
    for (size_t b : bytes) p.readable[b] = 0xFF;
  };
  switch (layout) {
    case OptionLayout::A:
    case OptionLayout::B:
      known({1});
      break;
    case OptionLayout::C:
    case OptionLayout::D:
      known({0, 1, 4, 14});
      break;
    case OptionLayout::E:
      known({0, 1, 2, 14});
      break;
    case OptionLayout::F:
      known({0, 1, 2});
      // The chip keeps byte 0 bit 4 and byte 1 bits 0..2 the other way round; bit 7 of byte 0
      // is forced on write, so it says nothing about the panel's box.
      p.bytes[0] ^= 0x10;
      p.bytes[1] ^= 0x07;
      p.readable[0] = 0x7F;
      // The variant-4 frame holds no download-condition byte.
      if (m.protocolVariant() != 4) p.readable[14] = 0xFF;
      break;
    case OptionLayout::G:
    case OptionLayout::H:
      known({0, 1, 2, 14});
      // These chips keep the EEPROM-erase bit the other way round.
      p.bytes[14] ^= 0x02;
      if (layout == OptionLayout::H) {
        p.bytes[8] = chip.cpuCoreLevel;
        p.readable[8] = 0xFF;
      }
      break;
  }
  return p;
}

}  // namespace

HardwareOptions panelOptionsFromChip(const OptionModel& m, const ChipOptions& chip,
                                     const HardwareOptions& base) {
  HardwareOptions out = base;
  const auto layout = layoutOf(m);
  if (!layout) return out;
  const PanelForm form = toPanelForm(*layout, m, chip);
  for (const OptionItem* item : itemsFor(m)) {
    if (!item->storedFor(m) || item->byte < 0 || item->byte >= 15) continue;
    const auto b = static_cast<size_t>(item->byte);
    if ((form.readable[b] & item->mask) != item->mask) continue;
    out[b] = static_cast<uint8_t>((out[b] & ~item->mask) | (form.bytes[b] & item->mask));
  }
  return out;
}

}  // namespace vor
