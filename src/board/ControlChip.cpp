/*
 * Prepares the download that makes a chip a board's control chip. The magic the chip reports is
 * looked up to give a variant byte, and that byte is then put at the end of the firmware. One
 * table of fixed options feeds both the option bytes and the command-line edits, so the two forms
 * stay in step.
 */
#include "board/ControlChip.h"

#include "extensions/Cipher.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"

namespace vor {

namespace {

struct VariantRow {
  uint16_t magic;
  uint8_t bits;
};
// Bit 0 3 V, bit 1 5 V, bit 5 a B2, bit 6 a B3.
constexpr std::array<VariantRow, 7> kVariants = {{
    {0xF449, 0x02},
    {0xF44B, 0x22},
    {0xF44C, 0x42},
    {0xF4C9, 0x01},
    {0xF4CB, 0x21},
    {0xF4CC, 0x41},
    {0xF56C, 0x40},
}};

constexpr uint8_t kNewLoaderStart = 0x00;
constexpr uint8_t kOldLoaderStart = 0x10;
constexpr uint8_t kUnknownBoard = 0xFF;

struct FixedItem {
  const char* key;
  const char* value;
};
constexpr std::array<FixedItem, 4> kFixedItems = {{{"clock-source", "off"},
                                                   {"p32-p33-condition", "on"},
                                                   {"long-power-on-delay", "off"},
                                                   {"pin-state", "on"}}};

}  // namespace

std::optional<std::array<uint16_t, 4>> controlChipMagics(uint16_t modelMagic) {
  if (modelMagic == kControlChip5V) return std::array<uint16_t, 4>{0xF449, 0xF44B, 0xF44C, 0xF56C};
  if (modelMagic == kControlChip3V) return std::array<uint16_t, 4>{0xF4C9, 0xF4CB, 0xF4CC, 0xF56C};
  return std::nullopt;
}

uint8_t controlChipVariantByte(uint16_t reportedMagic, uint8_t firmwareVersion, uint8_t status45) {
  // Both conditions must hold for the new loader. Magic 0xF44B with version 0x72 and status 0x5A
  // gives 0x22; with version 0x71 it gives 0x10 | 0x22 = 0x32.
  const bool newLoader = firmwareVersion >= 0x72 && (status45 >> 4) == 0x5;
  uint8_t v = newLoader ? kNewLoaderStart : kOldLoaderStart;
  for (const VariantRow& r : kVariants)
    if (r.magic == reportedMagic) return static_cast<uint8_t>(v | r.bits);
  return kUnknownBoard;
}

HardwareOptions controlChipOptions(const ModelRecord& model, HardwareOptions base) {
  const OptionModel m = optionModelOf(model);
  for (const FixedItem& f : kFixedItems) {
    const OptionItem* item = findItem(m, f.key);
    // An item this model does not have is skipped, and the remaining ones are still applied.
    if (!item) continue;
    if (std::optional<int> v = parseItemValue(*item, m, f.value)) setItemValue(*item, *v, base);
  }
  return base;
}

std::vector<std::string> controlChipOptionEdits() {
  std::vector<std::string> edits;
  for (const FixedItem& f : kFixedItems) edits.push_back(std::string(f.key) + "=" + f.value);
  return edits;
}

std::vector<uint8_t> controlChipFirmware(std::span<const uint8_t> wrapped, uint8_t variant) {
  if (wrapped.empty()) return {};
  // The variant belongs in the plain image, so the firmware is unwrapped first and wrapped again
  // with the same step.
  std::vector<uint8_t> plain = unwrap(wrapped, kDataStep);
  plain.back() = variant;
  return wrap(plain, kDataStep);
}

}  // namespace vor
