// The panel item tables: which rows a model gets, their byte logic, defaults and lists.
#include <gtest/gtest.h>

#include <set>

#include "model/ModelTable.h"
#include "options/OptionItems.h"
#include "options/VoltageTables.h"
#include "options_fixture.h"

namespace vor {
namespace {

using test::model;

// Linear search that returns the first row with this id, or nullptr when the model has no such
// row. FamilyDependentRows tests for that null directly, while other callers dereference at once
// and so may ask only for ids the model has. The model passed in is often a temporary, so the row
// behind the pointer must not depend on its lifetime.
const OptionItem* find(const OptionModel& m, OptionItemId id) {
  for (const OptionItem* item : itemsFor(m)) {
    if (item->id == id) return item;
  }
  return nullptr;
}

// Pins the family numbers to layouts by sample. The lists are not exhaustive: family 43, for
// instance, is used below as a layout H model but does not appear here. The last row holds family
// numbers that must yield no layout at all.
TEST(OptionLayouts, FamilyNumbersSelectTheLayout) {
  struct Case {
    std::vector<int> families;
    // std::nullopt stands for a family without a layout, so the comparison below covers both
    // outcomes with one expectation.
    std::optional<OptionLayout> layout;
  };
  const Case cases[] = {
      {{0, 1, 2, 3, 4, 16, 17}, OptionLayout::A},
      {{5}, OptionLayout::B},
      {{6, 7, 8, 18, 19, 20}, OptionLayout::C},
      {{9, 21}, OptionLayout::D},
      {{10, 11, 12, 13, 22, 23, 24, 25}, OptionLayout::E},
      {{32, 33, 34}, OptionLayout::F},
      {{58}, OptionLayout::G},
      {{35, 36, 41, 42, 47, 51}, OptionLayout::H},
      {{14, 15, 26, 31, 52, 57, 59}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Several families share a table row, so the family number goes into the message to tell which
    // one failed.
    for (int f : c.families) EXPECT_EQ(layoutOfFamily(f), c.layout) << "family " << f;
  }
}

// Every row of the shipped table: the panel's items must own disjoint bits, every list entry
// must store bits that read back as its index, and the defaults must read back as defaults.
TEST(OptionItems, EveryShippedModelHasConsistentItems) {
  for (const ModelRecord& row : ModelTable::shipped().rows()) {
    SCOPED_TRACE(row.name);
    const OptionModel m = optionModelOf(row);
    const auto items = itemsFor(m);
    // A failed ASSERT leaves the whole test, so the models after this one go unchecked until it
    // passes.
    ASSERT_FALSE(items.empty());
    // Union of the masks met so far, per panel byte. With 0x0F and 0x40 recorded for a byte, a
    // further mask of 0x07 gives 0x4F & 0x07 = 0x07, which is not 0 and reports the overlap.
    std::array<uint8_t, HardwareOptions::kPanelBytes> owned{};
    std::set<OptionItemId> ids;
    const HardwareOptions defaults = defaultOptions(m);
    for (const OptionItem* item : items) {
      EXPECT_TRUE(ids.insert(item->id).second) << "one row per id";
      EXPECT_FALSE(item->label.en.empty());
      EXPECT_FALSE(item->label.zh.empty());
      // A row without bits of its own has no place in the ownership map, and nothing to store or
      // read back, so the remaining checks do not apply to it.
      if (!item->ownsBits()) continue;
      const auto byte = static_cast<size_t>(item->byte);
      // Must come before the indexing below. A negative byte number would turn into a huge size_t
      // in the cast and fail here too.
      ASSERT_LT(byte, owned.size());
      EXPECT_EQ(owned[byte] & item->mask, 0) << "bits of byte " << byte << " owned twice";
      owned[byte] |= item->mask;
      // The default is compared with the stored bits only where the model stores the row. The bit
      // ownership above is recorded either way.
      if (item->storedFor(m)) {
        EXPECT_EQ(itemValue(*item, defaults), defaultItemValue(*item, m))
            << "label " << item->label.en;
      }
      // Check boxes end here; the rest walks through list entries.
      if (item->kind != ItemKind::List) continue;
      const auto entries = listEntries(*item, m);
      ASSERT_FALSE(entries.empty()) << item->label.en;
      // The default of a list is an entry index, not a bit pattern, so it has to stay below the
      // entry count.
      EXPECT_LT(defaultItemValue(*item, m), static_cast<int>(entries.size())) << item->label.en;
      for (size_t i = 0; i < entries.size(); ++i) {
        // A fresh object for each entry, so that bits left by the previous index cannot hide a
        // store that did nothing.
        HardwareOptions o;
        setItemValue(*item, static_cast<int>(i), o);
        // Entry bits are already in their place within the byte, hence a mask and no shift. The
        // last oscillator wait entry, for example, has bits 0x30 at index 3.
        EXPECT_EQ(o[byte] & item->mask, entries[i].bits);
        // Reading back the same index also rules out two entries with equal bits, since the second
        // would read as the first or the other way round.
        EXPECT_EQ(itemValue(*item, o), static_cast<int>(i)) << item->label.en << " entry " << i;
      }
    }
  }
}

// Bytes 0..15 after a model change, decoded by hand from the item tables.
TEST(OptionItems, DefaultsPerLayout) {
  struct Case {
    const char* what;
    OptionModel m;
    // Pairs of byte position and expected value.
    std::vector<std::pair<size_t, uint8_t>> bytes;  // the bytes that are not 0xFF
  };
  // The two 16K and 8K rows of family 7 show how to read the table: at 0x2000 byte 0 is 0xFD, bit
  // 1 cleared for the internal clock; at 0x4000 byte 0 is not listed, so it must be 0xFF, the
  // external clock. In the G row byte 3 is the code size in units of 512 bytes: 8192 / 512 = 16.
  const Case cases[] = {
      {"A", model(2), {{15, 0xED}}},
      {"B: 12T", model(5), {{1, 0xF7}, {15, 0xED}}},
      {"C, internal clock", model(6), {{0, 0xFD}, {1, 0xF7}, {4, 0xBF}, {15, 0xED}}},
      {"C, 16K code: external clock", model(7, 0, 0x4000), {{1, 0xF7}, {4, 0xBF}, {15, 0xED}}},
      {"C, 8K code: internal clock",
       model(7, 0, 0x2000),
       {{0, 0xFD}, {1, 0xF7}, {4, 0xBF}, {15, 0xED}}},
      {"D", model(9), {{0, 0x7D}, {1, 0xF7}, {15, 0xED}}},
      {"E with oscillator wait", model(12), {{0, 0xBF}, {1, 0x7F}, {2, 0xF7}, {15, 0xED}}},
      {"E with RESET2", model(10), {{1, 0x7F}, {2, 0xF7}, {15, 0xED}}},
      {"F", model(32), {{0, 0x7F}, {1, 0xFB}, {2, 0xF7}, {15, 0xED}}},
      {"G", model(58, 0, 8192), {{0, 0x8B}, {1, 0xBE}, {2, 0xF7}, {3, 16}, {15, 0xED}}},
      {"H, 4-bit level and CPU core",
       model(43),
       {{0, 0x9F}, {1, 0xBB}, {2, 0xF7}, {8, 0xE0}, {15, 0xED}}},
      {"H, internal clock and gain", model(36), {{0, 0x9F}, {1, 0xBB}, {2, 0xF7}, {15, 0xED}}},
      {"H, fixed 36: external clock",
       model(36, test::kFixed),
       {{0, 0x9E}, {1, 0xBB}, {2, 0xF7}, {15, 0xED}}},
  };
  for (const Case& c : cases) {
    std::array<uint8_t, 16> expected{};
    // Fill first, then overwrite: a byte the case does not list is thereby checked to be 0xFF, not
    // skipped.
    expected.fill(0xFF);
    for (auto [at, v] : c.bytes) expected[at] = v;
    const HardwareOptions o = defaultOptions(c.m);
    // Stops before byte 16. The bytes from there on are not compared in this test.
    for (size_t i = 0; i < 16; ++i) {
      EXPECT_EQ(o[i], expected[i]) << c.what << ": byte " << i;
    }
  }
}

// The same request, box checked, is stored under two values of the reserved tail. With 0 the flag
// is set; with 7 it must stay off even though the value asked for it.
TEST(OptionItems, StoreSkipsAddIdWhenTheTailHoldsTheId) {
  for (uint8_t tail : {uint8_t{0}, uint8_t{7}}) {
    OptionModel m = model(0);
    m.reservedTail = tail;
    const auto items = itemsFor(m);
    // Values run parallel to the items, so a value belongs to the row at the same index. That is
    // why the loop below looks for the position of the id instead of using the id as an index.
    std::vector<int> values(items.size(), 0);
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i]->id == OptionItemId::AddMcuId) values[i] = 1;
    }
    HardwareOptions base;
    // A marker value in the base, outside the panel's own bytes, that storeItemValues has to carry
    // over into its result.
    base[16] = 0xFA;
    const HardwareOptions o = storeItemValues(m, values, base);
    EXPECT_EQ(o.addIdOrResetCode(), tail == 0) << "tail " << int{tail};
    EXPECT_EQ(o[16], 0xFA) << "the RS485 bytes are not the panel's";
  }
}

TEST(OptionItems, PolarityOfListsAndBoxes) {
  // The 4-bit level list of layout H stores index 4 as 0x0B; the 3-bit one of layout F as 3.
  HardwareOptions h;
  // The index is stored complemented within the mask: 0x0F - 4 = 0x0B.
  setItemValue(*find(model(41), OptionItemId::LevelList), 4, h);
  EXPECT_EQ(h[1] & 0x0F, 0x0B);
  HardwareOptions f;
  // Same index under a three-bit mask: 7 - 4 = 3.
  setItemValue(*find(model(33), OptionItemId::LevelList), 4, f);
  EXPECT_EQ(f[1] & 0x07, 3);
  // The same label stores opposite bits in layouts F and H.
  HardwareOptions lf, lh;
  // Both boxes are checked with the value 1. Layout F sets bit 0x40 for it and layout H clears it,
  // so code that handles this bit has to go through the item and must not assume a polarity.
  setItemValue(*find(model(33), OptionItemId::LowVoltageReset), 1, lf);
  setItemValue(*find(model(35), OptionItemId::LowVoltageReset), 1, lh);
  EXPECT_EQ(lf[1] & 0x40, 0x40);
  EXPECT_EQ(lh[1] & 0x40, 0x00);
}

// The lookups whose label, mask or tooltip is read need the row to exist for that family. Where
// absence is the point, the pointer itself is compared with nullptr.
TEST(OptionItems, FamilyDependentRows) {
  // Pin state and pin signal rows name the family's pins.
  EXPECT_EQ(find(model(35), OptionItemId::PinState)->label.en,
            "P3.3 LOW after power-on reset (unchecked: HIGH)");
  EXPECT_EQ(find(model(41), OptionItemId::PinState)->label.zh,
            "P3.3脚上电复位后为低电平(不选为高电平)");
  EXPECT_EQ(find(model(42), OptionItemId::PinState)->label.en,
            "P1.0 LOW after power-on reset (unchecked: HIGH)");
  EXPECT_EQ(find(model(47), OptionItemId::PinState)->label.en,
            "P2.0 LOW after power-on reset (unchecked: HIGH)");
  EXPECT_EQ(find(model(35), OptionItemId::PinSignal)->label.en,
            "P3.1 pin outputs the input level of P3.0");
  EXPECT_EQ(find(model(35), OptionItemId::PushPull)->label.en, "P3.1 pin as PUSH-PULL mode");
  EXPECT_EQ(find(model(36), OptionItemId::PushPull)->label.en, "P3.7 pin as PUSH-PULL mode");
  // Neighbouring families 42 and 43 share the first part of this label and differ in the
  // pass-through ending.
  const auto* signal42 = find(model(42), OptionItemId::PinSignal);
  const auto* signal43 = find(model(43), OptionItemId::PinSignal);
  EXPECT_EQ(signal42->label.en, "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7]");
  EXPECT_EQ(signal42->label.zh, "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7]");
  // Family 43 switches with the level pass-through in both languages.
  EXPECT_EQ(signal43->label.en,
            "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7], P3.7 output P3.6's level");
  EXPECT_EQ(signal43->label.zh,
            "串口1数据线[RxD,TxD]从[P3.0,P3.1]切换到[P3.6,P3.7],P3.7脚输出P3.6脚的输入电平");
  OptionModel other42 = model(42);
  // The family alone does not settle the text: family 42 with sub code 1 gets the longer label
  // that family 43 has.
  other42.subCode = 1;
  EXPECT_EQ(find(other42, OptionItemId::PinSignal)->label.en,
            "Switch UART1 [RxD,TxD] from [P3.0,P3.1] to [P3.6,P3.7], P3.7 output P3.6's level");

  // Rows that only some families of a layout have.
  EXPECT_EQ(find(model(6), OptionItemId::FillEeprom00), nullptr);
  // Presence and absence are tested in pairs from the same layout: families 6 and 7 here, then 10
  // and 11, then 11 and 13. A condition widened to the whole layout would break one half of a
  // pair.
  EXPECT_NE(find(model(7), OptionItemId::FillEeprom00), nullptr);
  EXPECT_NE(find(model(10), OptionItemId::Reset2Detect), nullptr);
  EXPECT_EQ(find(model(11), OptionItemId::Reset2Detect), nullptr);
  EXPECT_EQ(find(model(11), OptionItemId::OscillatorStable), nullptr);
  EXPECT_NE(find(model(13), OptionItemId::OscillatorStable), nullptr);
  EXPECT_EQ(find(model(35), OptionItemId::ClockSource), nullptr);
  EXPECT_EQ(find(model(42), OptionItemId::CpuCoreLevel), nullptr);
  // The mask width decides how many levels can be stored: four bits hold 16 values, three bits
  // hold 8, both within layout H.
  EXPECT_EQ(find(model(41), OptionItemId::LevelList)->mask, 0x0F);
  EXPECT_EQ(find(model(38), OptionItemId::LevelList)->mask, 0x07);

  // Texts that change with the family.
  EXPECT_EQ(find(model(6), OptionItemId::LevelList)->label.en, "LVR reset level");
  EXPECT_EQ(find(model(35), OptionItemId::LevelList)->label.en, "LVD detect level");
  EXPECT_EQ(find(model(6), OptionItemId::EraseEeprom)->label.en,
            "Erase all EEPROM data and clear to 0 next time program code");
  EXPECT_EQ(find(model(10), OptionItemId::EraseEeprom)->label.en,
            "Erase all EEPROM data next time program code");
  // The version text has to appear for family 36 and be absent for family 37, so the tooltip is
  // chosen per family and not per layout.
  EXPECT_NE(find(model(36), OptionItemId::OscillatorGain)->tooltip.en.find("v7.1.5.S"),
            std::string_view::npos);
  EXPECT_EQ(find(model(37), OptionItemId::OscillatorGain)->tooltip.en.find("v7.1.5.S"),
            std::string_view::npos);
  // Each voltage searched for below serves as a fingerprint of one tooltip variant, which avoids
  // repeating the long texts.
  const auto lvdTip = [](int family) {
    return find(model(family), OptionItemId::LevelList)->tooltip.en;
  };
  EXPECT_NE(lvdTip(32).find("3.82V"), std::string_view::npos);  // R1
  EXPECT_NE(lvdTip(33).find("2.62V"), std::string_view::npos);  // R3
  EXPECT_NE(lvdTip(42).find("2.69V"), std::string_view::npos);  // R4
  EXPECT_TRUE(lvdTip(58).empty());
  // The unit is part of the search text on purpose: "2.6V" does not occur inside "2.66V", so the
  // tooltips of families 43 and 44 cannot be mistaken for each other.
  EXPECT_NE(find(model(43), OptionItemId::CpuCoreLevel)->tooltip.en.find("2.6V"),
            std::string_view::npos);  // C2
  EXPECT_NE(find(model(44), OptionItemId::CpuCoreLevel)->tooltip.en.find("2.66V"),
            std::string_view::npos);  // C1
  EXPECT_NE(find(model(12), OptionItemId::ResetPinAsIo)->tooltip.zh.find("注意"),
            std::string_view::npos);
  EXPECT_EQ(find(model(32), OptionItemId::ResetPinAsIo)->tooltip.zh.find("注意"),
            std::string_view::npos);
}

// A value of 1 means the internal clock. For layout C the code size matters: family 7 with 0x3FFF
// is checked and family 8 with 0x4000 is not. Family 11 stays checked at 0x4000. With the fixed
// flag, family 46 is unchecked while 47 remains checked.
TEST(OptionItems, ClockSourceDefaults) {
  struct Case {
    int family;
    uint32_t codeSize;
    uint32_t flags;
    int checked;
  };
  const Case cases[] = {
      {6, 0x2000, 0, 1},
      {9, 0x2000, 0, 1},
      {11, 0x4000, 0, 1},
      {13, 0x2000, 0, 1},
      {21, 0x2000, 0, 1},
      {25, 0x2000, 0, 1},
      {7, 0x3FFF, 0, 1},
      {8, 0x4000, 0, 0},
      {20, 0x3000, 0, 1},
      {10, 0x2000, 0, 0},
      {12, 0x2000, 0, 0},
      {36, 0x8000, 0, 1},
      {46, 0x4000, test::kFixed, 0},
      {47, 0x4000, test::kFixed, 1},
  };
  for (const Case& c : cases) {
    const OptionModel m = model(c.family, c.flags, c.codeSize);
    EXPECT_EQ(defaultItemValue(*find(m, OptionItemId::ClockSource), m), c.checked)
        << "family " << c.family;
  }
}

TEST(OptionLists, EntriesShowTheirValues) {
  const OptionModel g = model(58, 0, 0x8000, 0x10000);
  const auto sizes = listEntries(*find(g, OptionItemId::UserEepromSize), g);
  // Half-kilobyte steps, largest first: 0x10000 / 512 = 128 entries from 64 K down to 0.5 K.
  ASSERT_EQ(sizes.size(), 128u);
  // The whole number is padded to the width of "63.5 K", so the comparison is sensitive to the
  // spaces.
  EXPECT_EQ(sizes.front().text, "64   K");
  EXPECT_EQ(sizes[1].text, "63.5 K");
  EXPECT_EQ(sizes.back().text, "0.5 K");
  EXPECT_EQ(defaultOptions(g)[3], 64) << "code size / 512";

  const OptionModel e = model(12);
  const auto prescaler = listEntries(*find(e, OptionItemId::WatchdogPrescaler), e);
  // Powers of two from 2 to 256, so the entry at index i shows 2 to the power i + 1; eight entries
  // fill three bits.
  ASSERT_EQ(prescaler.size(), 8u);
  EXPECT_EQ(prescaler.front().text, "2");
  EXPECT_EQ(prescaler.back().text, "256");
  const auto wait = listEntries(*find(e, OptionItemId::OscillatorStable), e);
  ASSERT_EQ(wait.size(), 4u);
  EXPECT_EQ(wait.back().text, "32768");
  // Index 3 moved up by four bits: 3 * 16 = 0x30.
  EXPECT_EQ(wait.back().bits, 0x30);

  const OptionModel f5 = model(33, test::k5V);
  const auto levels = listEntries(*find(f5, OptionItemId::LevelList), f5);
  ASSERT_EQ(levels.size(), 6u) << "layout F shows the first six levels";
  EXPECT_EQ(levels[4].text, "3.82 V");
  // The complement is taken against the three-bit mask, 7 - 4 = 3, not against the six entries
  // shown, which would give 5 - 4 = 1. Shortening the visible list therefore does not shift the
  // stored bits.
  EXPECT_EQ(levels[4].bits, 0x03);

  const OptionModel core = model(45);
  // Index 31 is the last of the 32 core levels.
  EXPECT_EQ(listEntries(*find(core, OptionItemId::CpuCoreLevel), core)[31].text, "3.75 V");
}

TEST(OptionLists, FrequencyBox) {
  EXPECT_EQ(ircFrequencyChoices(model(35)).size(), 12u);
  EXPECT_EQ(ircFrequencyChoices(model(36)).size(), 9u);
  EXPECT_EQ(ircFrequencyChoices(model(58)).size(), 9u);
  // Choices are compared as text, so the number of decimals counts: "30.000" and "33.1776" are the
  // exact strings.
  EXPECT_EQ(ircFrequencyChoices(model(47)).back(), "30.000");
  EXPECT_EQ(ircFrequencyChoices(model(43)).back(), "33.1776");
  // The fixed flag changes the default for family 36 but not for family 7, so the flag has to be
  // weighed together with the family.
  EXPECT_EQ(defaultIrcFrequencyText(model(36, test::kFixed)), "24.000");
  EXPECT_EQ(defaultIrcFrequencyText(model(36)), "11.0592");
  EXPECT_EQ(defaultIrcFrequencyText(model(7, test::kFixed)), "11.0592");
}

TEST(VoltageTables, RowsAndTheirUsers) {
  for (int row = 0; row < kVoltageRowCount; ++row) {
    // The list of sizes excludes 0, so a row number below kVoltageRowCount can never give an empty
    // row.
    const size_t n = voltageRow(row).size();
    EXPECT_TRUE(n == 2 || n == 4 || n == 6 || n == 8 || n == 16) << "row " << row;
  }
  // A row number past the table has to give an empty row.
  EXPECT_TRUE(voltageRow(20).empty());
  // This form of std::equal takes its length from row 18 alone, so row 16 must have at least that
  // many entries; further ones would not be compared.
  EXPECT_TRUE(std::equal(voltageRow(18).begin(), voltageRow(18).end(), voltageRow(16).begin()));
  EXPECT_EQ(voltageRow(12).back(), "4.05 V");
  for (int row = 0; row < kCpuCoreRowCount; ++row) EXPECT_EQ(cpuCoreRow(row).size(), 32u);

  struct Case {
    int family;
    uint32_t flags;
    int row;
  };
  // A row of -1 means that the model has no voltage list, as for families 0, 9 and 10. Several
  // families share a layout yet use different rows: 41, 46 and 49 without flags give 18, 16 and
  // 17.
  const Case cases[] = {{6, 0, 8},          {19, test::k5V, 9}, {23, test::k5V, 3},  {24, 0, 4},
                        {13, 0, 6},         {10, 0, -1},        {34, test::k5V, 12}, {35, 0, 0},
                        {38, test::k5V, 1}, {41, 0, 18},        {42, test::k5V, 10}, {46, 0, 16},
                        {49, 0, 17},        {58, 0, 19},        {9, 0, -1},          {0, 0, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(panelVoltageRow(model(c.family, c.flags)), c.row) << "family " << c.family;
  }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Keys are what scripts write: unique within a model's items, lower case with dashes, and
// found again by findItem, as is the English label.
TEST(OptionItemKeys, UniqueAndFoundByKeyAndLabel) {
  // Goes through the family numbers 0 to 63, including those without a layout such as 14. No item
  // list is required to be non-empty here.
  for (int family = 0; family < 64; ++family) {
    OptionModel m;
    m.flags = static_cast<uint32_t>(family) << model_flags::kFamilyShift;
    m.codeSize = 0x2000;
    m.flashSpan = 0x10000;
    std::set<std::string> seen;
    for (const OptionItem* item : itemsFor(m)) {
      SCOPED_TRACE(std::to_string(family) + " " + std::string(item->label.en));
      const std::string key = item->key;
      ASSERT_FALSE(key.empty());
      // npos means that no character outside the allowed set was found.
      EXPECT_EQ(key.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789-"), std::string::npos);
      EXPECT_TRUE(seen.insert(key).second) << key;
      if (!item->ownsBits()) continue;
      // Pointers are compared, so findItem must return the very row that itemsFor lists, not an
      // equal copy. Key and label both lead to it.
      EXPECT_EQ(findItem(m, key), item);
      EXPECT_EQ(findItem(m, item->label.en), item);
    }
  }
}

// Text given by a user is matched with what an entry shows, and the result is the entry's index. A
// plain number is never taken as an index, which would silently select another setting.
TEST(OptionItemKeys, ValuesByTextNeverByIndex) {
  OptionModel m;
  m.flags = 41u << model_flags::kFamilyShift;
  m.codeSize = 0x2000;
  m.flashSpan = 0x10000;
  const OptionItem* prescaler = findItem(m, "wdt-prescaler");
  ASSERT_NE(prescaler, nullptr);
  EXPECT_EQ(parseItemValue(*prescaler, m, "2"), 0);
  EXPECT_EQ(parseItemValue(*prescaler, m, "256"), 7);
  EXPECT_EQ(parseItemValue(*prescaler, m, "7"), std::nullopt);  // an index, not a prescaler
  // Too large for a 64-bit integer: the answer must be an empty optional, not an exception or a
  // wrapped number.
  EXPECT_EQ(parseItemValue(*prescaler, m, "99999999999999999999"), std::nullopt);
  // The reverse direction: index 7 back to its text.
  EXPECT_EQ(itemValueText(*prescaler, m, 7), "256");
  const OptionItem* lvd = findItem(m, "lvd-level");
  ASSERT_NE(lvd, nullptr);
  const auto entries = listEntries(*lvd, m);
  // Guards the access to entry 2 in the next check.
  ASSERT_GT(entries.size(), 2u);
  EXPECT_EQ(parseItemValue(*lvd, m, entries[2].text), 2);
  const OptionItem* fast = findItem(m, "Using fast download mode");
  ASSERT_NE(fast, nullptr);
  // The mixed spellings show that the words for a check box are matched regardless of case.
  for (const char* on : {"on", "YES", "1", "true"}) EXPECT_EQ(parseItemValue(*fast, m, on), 1);
  for (const char* off : {"off", "no", "0", "False"}) EXPECT_EQ(parseItemValue(*fast, m, off), 0);
  // A box takes 1 and 0, but no other number counts as checked.
  EXPECT_EQ(parseItemValue(*fast, m, "2"), std::nullopt);
}

}  // namespace
}  // namespace vor
