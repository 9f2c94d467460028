// The option panel's rules without widgets: the frequency text and its limits, the levels that
// follow the frequency, the warnings for low levels, the confirmation number, enabling and rows.
#include <gtest/gtest.h>

#include <limits>

#include "options/OptionItems.h"
#include "options/PanelRows.h"
#include "options/PanelRules.h"
#include "options/PanelTexts.h"
#include "options_fixture.h"

namespace vor {
namespace {

using test::k5V;
using test::kFixed;
using test::model;
using Action = FrequencyLimit::Action;
using Mode = LevelStep::Mode;
using Kind = LevelWarning::Kind;

// Parsing stops at the first character that cannot continue a number, so "29,5" reads as 29. Text
// without a leading number, and also "nan" and "inf", gives 0, which frequencyLimit then replaces
// with "4.000" like any other value below the minimum.
TEST(PanelFrequency, TextReadsAsTheLeadingNumberOrZero) {
  const std::pair<const char*, double> cases[] = {
      {"11.0592", 11.0592}, {"  24", 24.0}, {"+5.5", 5.5}, {"12MHz", 12.0},
      {"1e1", 10.0},        {"-3", -3.0},   {"abc", 0.0},  {"", 0.0},
      {"nan", 0.0},         {"inf", 0.0},   {".5", 0.5},   {"29,5", 29.0},
  };
  for (auto [text, mhz] : cases) EXPECT_DOUBLE_EQ(parseFrequencyText(text), mhz) << text;
}

// A plain cast of 4.0001 * 1e6 would give 4000099, so the conversion has to absorb the binary
// error and still truncate real fractions: 12.3456789 gives 12345678, not 12345679. Negative input
// gives 0, and a value too large for 32 bits is held at the maximum instead of wrapping.
TEST(PanelFrequency, HzAreTruncatedWithoutLosingOneToRounding) {
  const std::pair<double, uint32_t> cases[] = {
      {11.0592, 11059200},
      {33.1776, 33177600},
      {4.0001, 4000100},  // 4.0001 * 1e6 is 4000099.99999... in binary
      {4.000035, 4000035},
      {12.3456789, 12345678},  // truncated, not rounded
      {0.0, 0},
      {-1.0, 0},
      {1e9, std::numeric_limits<uint32_t>::max()},
  };
  for (auto [mhz, hz] : cases) EXPECT_EQ(frequencyHzOf(mhz), hz) << mhz;
}

// The text must parse back to the same Hz, or loading and saving a project would shift its
// frequency. A whole number keeps its point, so 24000000 reads "24.", which the parser accepts as
// 24.
TEST(PanelFrequency, StoredHzReadBackAsTheBoxShowsThem) {
  const std::pair<uint32_t, const char*> cases[] = {
      {11059200, "11.0592"}, {24000000, "24."}, {5529600, "5.5296"}, {4000100, "4.0001"}};
  for (auto [hz, text] : cases) {
    EXPECT_EQ(frequencyTextOfHz(hz), text);
    EXPECT_EQ(frequencyHzOf(parseFrequencyText(frequencyTextOfHz(hz))), hz);
  }
}

// The limits form two steps for some families. For family 36, 31 MHz is replaced with "28.000"
// whether or not the user has just changed it, while 29 MHz asks for confirmation, and only on a
// change. The text that comes with Confirm is the value to fall back to when the user refuses;
// Accept carries no text.
TEST(PanelFrequency, LimitsPerFamily) {
  struct Case {
    int family;
    double mhz;
    bool changed;
    Action action;
    std::string_view text;
  };
  const Case cases[] = {
      {33, 3.5, true, Action::Replace, "4.000"},
      {10, 0.0, false, Action::Replace, "4.000"},
      {58, 4.0, true, Action::Accept, ""},
      {33, 100.0, true, Action::Accept, ""},  // no ceiling
      {35, 35.0, true, Action::Accept, ""},
      {35, 35.1, false, Action::Replace, "35.000"},
      {41, 40.0, true, Action::Replace, "35.000"},
      {46, 36.0, true, Action::Replace, "35.000"},
      {36, 31.0, false, Action::Replace, "28.000"},
      {38, 29.0, true, Action::Confirm, "28.000"},
      {36, 29.0, false, Action::Accept, ""},  // only a change asks
      {37, 28.0, true, Action::Accept, ""},
      {47, 40.0, true, Action::Replace, "30.000"},
      {51, 33.0, true, Action::Confirm, "30.000"},
      {47, 33.0, false, Action::Accept, ""},
      {49, 30.0, true, Action::Accept, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " at " << c.mhz);
    const FrequencyLimit limit = frequencyLimit(c.family, c.mhz, c.changed);
    EXPECT_EQ(limit.action, c.action);
    EXPECT_EQ(limit.text, c.text);
  }
}

// A frequency the user changed sets both indexes, and an unchanged one merely raises them to a
// minimum that can be lower. Family 44 at 26 MHz shows both: a change sets level 4 and core 24, a
// plain check raises to at least 3 and 22. Family 42 gets a core step too, although the panel
// shows no CPU-core list for it.
TEST(PanelLevels, StepsFollowTheFrequency) {
  struct Case {
    int family;
    uint32_t flags;
    double mhz;
    bool changed;
    LevelStep level;
    LevelStep core;
  };
  const LevelStep none{};
  const Case cases[] = {
      {35, 0, 17.9, true, {Mode::Set, 4}, none},
      {35, 0, 20.0, true, {Mode::Set, 5}, none},
      {35, 0, 24.0, false, {Mode::Raise, 6}, none},
      {36, k5V, 24.0, true, {Mode::Set, 4}, none},
      {37, 0, 24.0, true, {Mode::Set, 5}, none},
      {38, 0, 24.5, false, {Mode::Raise, 6}, none},
      {44, 0, 12.0, true, {Mode::Set, 4}, {Mode::Set, 12}},
      {44, 0, 26.0, true, {Mode::Set, 4}, {Mode::Set, 24}},
      {44, 0, 26.0, false, {Mode::Raise, 3}, {Mode::Raise, 22}},
      {41, 0, 29.0, true, {Mode::Set, 4}, {Mode::Set, 30}},
      {45, 0, 29.0, false, {Mode::Raise, 3}, {Mode::Raise, 28}},
      {43, 0, 24.0, true, {Mode::Set, 5}, {Mode::Set, 12}},
      {43, 0, 25.0, true, {Mode::Set, 5}, {Mode::Set, 26}},
      {43, 0, 29.0, false, {Mode::Raise, 4}, {Mode::Raise, 31}},
      {42, 0, 27.0, false, {Mode::Raise, 4}, {Mode::Raise, 24}},
      {46, 0, 25.0, true, {Mode::Set, 5}, {Mode::Set, 24}},
      {46, 0, 24.0, false, {Mode::Raise, 3}, {Mode::Raise, 10}},
      {48, 0, 30.0, true, {Mode::Set, 5}, {Mode::Set, 30}},
      {50, 0, 11.0592, false, {Mode::Raise, 2}, {Mode::Raise, 10}},
      {33, 0, 30.0, true, none, none},
      {58, 0, 30.0, true, none, none},
      {10, 0, 30.0, true, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " at " << c.mhz);
    // The last argument says whether the user has accepted a low level; false lets the level step
    // through.
    const SupplySteps steps = supplySteps(model(c.family, c.flags), c.mhz, c.changed, false);
    EXPECT_EQ(steps.level.mode, c.level.mode);
    EXPECT_EQ(steps.level.index, c.level.index);
    EXPECT_EQ(steps.core.mode, c.core.mode);
    EXPECT_EQ(steps.core.index, c.core.index);
  }
}

// Accepting a low level suppresses the level step alone. The core index has no such exception, so
// at 26 MHz it is still raised to 22.
TEST(PanelLevels, AnAcceptedLowLevelStaysButTheCoreStillFollows) {
  const SupplySteps steps = supplySteps(model(44), 26.0, false, true);
  EXPECT_EQ(steps.level.mode, Mode::None);
  EXPECT_EQ(steps.core.mode, Mode::Raise);
  EXPECT_EQ(steps.core.index, 22);
}

// Raise takes the larger of the two indexes, Set takes its own index, and an empty step returns
// the current one.
TEST(PanelLevels, RaiseNeverLowersAndSetDoes) {
  EXPECT_EQ((LevelStep{Mode::Raise, 22}).applyTo(5), 22);
  EXPECT_EQ((LevelStep{Mode::Raise, 22}).applyTo(24), 24);
  EXPECT_EQ((LevelStep{Mode::Set, 12}).applyTo(24), 12);
  EXPECT_EQ((LevelStep{}).applyTo(7), 7);
}

// At 20 MHz family 35 refuses index 1 outright, warns of 5 % at index 3 and accepts index 5. The
// frequency bands matter at their edges: index 4 is accepted at 12 MHz and draws 2 % at exactly
// 18.0. With k5V the same index can pass where the other supply warns, as index 3 does for 36 and
// 37 at 24 MHz. Indexes outside the list, 15 and -1, are accepted without a warning.
TEST(PanelLevels, WarningTable) {
  struct Case {
    int family;
    uint32_t flags;
    double mhz;
    int index;
    Kind kind;
    int percent;
  };
  const Case cases[] = {
      {35, 0, 12.0, 0, Kind::TooLow, 0},     {35, 0, 12.0, 1, Kind::Percent, 30},
      {35, 0, 17.9, 3, Kind::Percent, 4},    {35, 0, 12.0, 4, Kind::Accept, 0},
      {35, 0, 20.0, 1, Kind::TooLow, 0},     {35, 0, 20.0, 3, Kind::Percent, 5},
      {35, 0, 18.0, 4, Kind::Percent, 2},    {35, 0, 20.0, 5, Kind::Accept, 0},
      {35, 0, 24.0, 3, Kind::TooLow, 0},     {35, 0, 30.0, 5, Kind::Percent, 2},
      {35, 0, 30.0, 6, Kind::Accept, 0},     {36, k5V, 24.0, 2, Kind::TooLow, 0},
      {36, k5V, 24.0, 3, Kind::Accept, 0},   {37, 0, 24.0, 3, Kind::Percent, 10},
      {38, 0, 11.0592, 4, Kind::Percent, 2}, {36, k5V, 24.1, 4, Kind::TooLow, 0},
      {38, 0, 25.0, 5, Kind::Accept, 0},     {41, 0, 24.0, 0, Kind::Percent, 12},
      {45, 0, 12.0, 2, Kind::Percent, 4},    {44, 0, 12.0, 1, Kind::Percent, 8},
      {44, 0, 26.0, 2, Kind::TooLow, 0},     {41, 0, 26.0, 3, Kind::Accept, 0},
      {42, 0, 12.0, 0, Kind::TooLow, 0},     {43, 0, 12.0, 2, Kind::Percent, 10},
      {43, 0, 26.0, 2, Kind::Percent, 6},    {42, 0, 26.0, 3, Kind::Percent, 2},
      {46, 0, 12.0, 2, Kind::Percent, 6},    {46, 0, 26.0, 1, Kind::TooLow, 0},
      {46, 0, 26.0, 3, Kind::Percent, 5},    {47, 0, 12.0, 1, Kind::Percent, 3},
      {51, 0, 12.0, 2, Kind::Accept, 0},     {49, 0, 26.0, 3, Kind::Percent, 10},
      {49, 0, 26.0, 4, Kind::Accept, 0},     {33, 0, 30.0, 0, Kind::Accept, 0},
      {58, 0, 30.0, 0, Kind::Accept, 0},     {11, 0, 30.0, 0, Kind::Accept, 0},
      {35, 0, 30.0, 15, Kind::Accept, 0},    {35, 0, 30.0, -1, Kind::Accept, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "family " << c.family << " at " << c.mhz << " index " << c.index);
    const LevelWarning w = levelWarning(model(c.family, c.flags), c.mhz, c.index);
    EXPECT_EQ(w.kind, c.kind);
    EXPECT_EQ(w.percent, c.percent);
  }
}

// Quotes are stripped at both ends, however many there are, and the rest must match exactly. An
// inner quote or a leading space fails, and a lone quote leaves nothing to match.
TEST(PanelConfirmation, TheNumberWithOrWithoutQuotesAndNothingElse) {
  const std::pair<const char*, bool> cases[] = {
      {"40617283945", true},
      {"\"40617283945\"", true},
      {"\"\"40617283945", true},
      {"40617283945\"", true},
      {" 40617283945", false},
      {"4061728394", false},
      {"406172839450", false},
      {"", false},
      {"\"", false},
      {"40617\"283945", false},
  };
  for (auto [typed, ok] : cases) EXPECT_EQ(confirmationMatches(typed), ok) << typed;
  // The second argument replaces the built-in number, which then no longer matches.
  EXPECT_TRUE(confirmationMatches("123", "123"));
  EXPECT_FALSE(confirmationMatches("40617283945", "123"));
}

// The explanation is the same in both languages, and just the closing request to type the number
// is translated. The texts use CR LF line ends, which a comparison with what the panel shows has
// to convert.
TEST(PanelConfirmation, PromptAndWarningTexts) {
  const OwnedMessage text = confirmationText(panel_texts::kHighFrequencyConfirm, "123");
  EXPECT_EQ(text.en,
            std::string(panel_texts::kHighFrequencyConfirm) + "Please input \"123\" to confirm");
  EXPECT_EQ(text.zh,
            std::string(panel_texts::kHighFrequencyConfirm) + "请输入数字 \"123\" 进行确认");
  EXPECT_EQ(
      levelPercentText(5),
      "您当前所选的低压复位门槛电压值\r\n太低,当电压达到或低于此电压时,\r\n内部IRC的频率可能会有 "
      "5% 左右的误差\r\n\r\n您确定要选择吗 ?");
}

// Two things lock the panel: the flag passed in for a running download, or fixed options on a
// model of family 32 or higher. Family 10 with fixed options therefore stays usable.
TEST(PanelEnabling, FixedOptionModelsFrom32OnStayLocked) {
  EXPECT_TRUE(panelLocked(model(36, kFixed), false));
  EXPECT_TRUE(panelLocked(model(32, kFixed), false));
  EXPECT_FALSE(panelLocked(model(10, kFixed), false));  // older families keep their panel
  EXPECT_FALSE(panelLocked(model(36), false));
  EXPECT_TRUE(panelLocked(model(36), true));
}

TEST(PanelEnabling, EepromBoxesNeedAnEeprom) {
  // The fixture leaves the EEPROM size unset, so this model needs one of its own, while the other
  // keeps the default and stands for a model without EEPROM.
  OptionModel withEeprom = model(7);
  withEeprom.eepromSize = 2048;
  const OptionModel without = model(7);
  for (const OptionItem* item : itemsFor(withEeprom)) {
    SCOPED_TRACE(item->label.en);
    const bool eepromBox = needsEeprom(item->id);
    EXPECT_TRUE(itemUsable(*item, withEeprom, false));
    // The last argument is the panel lock. Without EEPROM just the EEPROM boxes drop out, and the
    // lock below overrides everything.
    EXPECT_EQ(itemUsable(*item, without, false), !eepromBox);
    EXPECT_FALSE(itemUsable(*item, withEeprom, true));
  }
  EXPECT_TRUE(resetPinFollowsClockSource(model(11)));
  EXPECT_FALSE(resetPinFollowsClockSource(model(33)));
}

TEST(PanelRowPlacement, RowsStackWithTheSeparatorAboveTheFillRow) {
  struct Case {
    int family;
    int pinSignalHeight;  // 0: no such row
  };
  // A height of 25 goes with a label that wraps onto a second line. Family 10 has no such row, so
  // its 0 is not compared with anything.
  const Case cases[] = {{35, 20}, {41, 20}, {58, 20}, {36, 25}, {47, 25}, {10, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    const OptionModel m = model(c.family);
    const auto items = itemsFor(m);
    const RowPlacement p = placeRows(items, m);
    // The loop below indexes tops by item, so a shorter list must end the test here.
    ASSERT_EQ(p.tops.size(), items.size());
    EXPECT_EQ(p.tops.front(), kRowsTop);
    // The expected top is rebuilt row by row from rowGeometry, independently of placeRows: each
    // row starts where the previous one ended, plus the separator gap where a row asks for one.
    int expected = kRowsTop;
    for (size_t i = 0; i < items.size(); ++i) {
      const RowGeometry g = rowGeometry(*items[i], m);
      if (g.separatorBefore) {
        // The line is drawn 5 below the end of the previous row, inside the gap that is added
        // next.
        EXPECT_EQ(p.separatorTop, expected + 5);
        expected += kSeparatorGap;
      }
      EXPECT_EQ(p.tops[i], expected);
      if (items[i]->id == OptionItemId::PinSignal) {
        EXPECT_EQ(g.height, c.pinSignalHeight);
        EXPECT_EQ(g.labelWraps, c.pinSignalHeight == 25);
      }
      if (items[i]->id == OptionItemId::ResetCodeBeforeId) {
        EXPECT_EQ(g.height, 40);
      }
      expected += g.height;
    }
    EXPECT_EQ(items.back()->id, OptionItemId::FillCodeSpace);
    // After the last row the running sum is the full content height, so an error in any row height
    // would also show here.
    EXPECT_EQ(p.bottom, expected);
  }
}

}  // namespace
}  // namespace vor
