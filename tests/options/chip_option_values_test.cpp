// The chip's reported options back in the panel's form: every item of every layout survives a
// write and the chip's report of it, except the bits the chip does not report.
#include <gtest/gtest.h>

#include "options/ChipOptionValues.h"
#include "options/OptionItems.h"
#include "options/OptionWrite.h"
#include "options/StatusOptions.h"
#include "options_fixture.h"

namespace vor {
namespace {

// A value other than the default, so that a lost or inverted bit shows.
int otherValue(const OptionItem& item, const OptionModel& m) {
  const int d = defaultItemValue(item, m);
  if (item.kind == ItemKind::Check) return d != 0 ? 0 : 1;
  const auto n = static_cast<int>(listEntries(item, m).size());
  return n > 1 ? (d + 1) % n : d;
}

bool reportedByChip(const OptionItem& item, OptionLayout layout) {
  if (item.byte >= 15) return false;  // tool flags never reach the chip
  if (layout == OptionLayout::G && item.byte == 3) return false;
  if (layout == OptionLayout::F && item.byte == 0 && item.mask == 0x80) return false;
  return true;
}

TEST(ChipOptionValues, EveryLayoutRoundTripsThroughTheChip) {
  struct Case {
    const char* name;
    OptionModel m;
    OptionLayout layout;
  };
  const Case cases[] = {
      {"A", test::model(0), OptionLayout::A},
      {"C", test::model(7), OptionLayout::C},
      {"D", test::model(9), OptionLayout::D},
      {"E", test::model(12), OptionLayout::E},
      {"F", test::model(32, test::k5V), OptionLayout::F},
      {"G", test::model(58), OptionLayout::G},
      {"H LVD 4 bits, CPU core", test::model(41), OptionLayout::H},
      {"H LVD 3 bits", test::model(36), OptionLayout::H},
  };
  const FirmwareVersion fw{0x72, 'T', 0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(layoutOf(c.m), c.layout);
    HardwareOptions panel = defaultOptions(c.m);
    const auto items = itemsFor(c.m);
    for (const OptionItem* item : items)
      if (item->storedFor(c.m)) setItemValue(*item, otherValue(*item, c.m), panel);
    HardwareOptions sent = panel;
    OptionWriteParams params;
    auto payload = buildOptionWrite(c.m, fw, sent, params);
    ASSERT_TRUE(payload);
    ChipOptions chip = readWrittenOptions(c.m, fw, *payload, {}, 0);
    const HardwareOptions base = defaultOptions(c.m);
    HardwareOptions back = panelOptionsFromChip(c.m, chip, base);
    for (const OptionItem* item : items) {
      if (!item->storedFor(c.m)) continue;
      SCOPED_TRACE(item->key);
      const int expected =
          reportedByChip(*item, c.layout) ? itemValue(*item, sent) : itemValue(*item, base);
      EXPECT_EQ(itemValue(*item, back), expected);
    }
    EXPECT_EQ(back[15], base[15]);
    for (size_t i = 16; i < HardwareOptions::kSize; ++i) EXPECT_EQ(back[i], base[i]);
  }
}

TEST(ChipOptionValues, NoLayoutNoChange) {
  const OptionModel m = test::model(14);
  ChipOptions chip;
  chip.bytes.fill(0x00);
  HardwareOptions base;
  EXPECT_EQ(panelOptionsFromChip(m, chip, base).bytes, base.bytes);
}

// The variant-4 frame of layout F has no condition byte: the panel's bits stay.
TEST(ChipOptionValues, LayoutFVariant4KeepsTheConditionByte) {
  const OptionModel m = test::model(32, test::kVariant4);
  ChipOptions chip;
  chip.bytes[14] = 0x00;
  const HardwareOptions base = defaultOptions(m);
  EXPECT_EQ(panelOptionsFromChip(m, chip, base)[14], base[14]);
}

}  // namespace
}  // namespace vor
