/*
 * Holds the option panel's rows as constant tables, one per layout, and turns item values into
 * option bits and back. Small builder functions make the rows; itemsFor() picks those that fit a
 * model, and defaults, storing, list entries and text lookup all work on that selection. A value
 * passes through encodeItemValue() on its way into a HardwareOptions record and through
 * itemValue() on its way out, so these two must stay exact inverses. Order carries meaning twice:
 * the table order decides which of several rows with one id is used, and a list entry's position
 * is the value that gets stored.
 */
#include "options/OptionItems.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "options/OptionItemTexts.h"
#include "options/VoltageTables.h"

namespace vor {
namespace {

namespace t = option_texts;
using Id = OptionItemId;
using P = Polarity;

// DoubleSpeed and DoubleSpeedOnly share one key, which stays unambiguous because the first occurs
// just in layout A and the second just in layout B. The switch has no default case, so the empty
// key after it is reached only by a value outside the enum.
constexpr const char* keyOf(Id id) {
  switch (id) {
    case Id::IrcFrequency:
      return "irc-frequency";
    case Id::LevelList:
      return "lvd-level";
    case Id::WatchdogPrescaler:
      return "wdt-prescaler";
    case Id::OscillatorStable:
      return "osc-stable-time";
    case Id::CpuCoreLevel:
      return "cpu-core-level";
    case Id::UserEepromSize:
      return "user-eeprom-size";
    case Id::FillCodeSpace:
      return "fill-code-space";
    case Id::EraseEeprom:
      return "erase-eeprom";
    case Id::P32P33Condition:
      return "p32-p33-condition";
    case Id::P10P11Condition:
      return "p10-p11-condition";
    case Id::OscillatorGain:
      return "osc-high-gain";
    case Id::Reset2Detect:
      return "reset2-detect";
    case Id::AleAsP45:
      return "ale-as-p45";
    case Id::WatchdogStopOnlyPowerDown:
      return "wdt-stop-power-down";
    case Id::DoubleSpeed:
      return "double-speed";
    case Id::DoubleSpeedOnly:
      return "double-speed";
    case Id::ReduceGain:
      return "reduce-gain";
    case Id::InternalXram:
      return "internal-xram";
    case Id::LongerPowerOn:
      return "long-power-on-delay";
    case Id::ResetPinAsIo:
      return "reset-pin-io";
    case Id::LowVoltageReset:
      return "low-voltage-reset";
    case Id::InhibitEepromLowVoltage:
      return "lv-eeprom-inhibit";
    case Id::WatchdogAtPowerOn:
      return "wdt-at-power-on";
    case Id::WatchdogIdleStop:
      return "wdt-idle-stop";
    case Id::ResetCodeBeforeId:
      return "reset-code-before-id";
    case Id::AddMcuId:
      return "add-mcu-id";
    case Id::PinSignal:
      return "pin-signal";
    case Id::PushPull:
      return "push-pull";
    case Id::UartSwitch:
      return "uart-switch";
    case Id::EpwmOpenDrain:
      return "epwm-open-drain";
    case Id::PinState:
      return "pin-state";
    case Id::FillEeprom00:
      return "fill-eeprom-00";
    case Id::FillEepromFF:
      return "fill-eeprom-ff";
    case Id::FastDownload:
      return "fast-download";
    case Id::ClockSource:
      return "clock-source";
  }
  return "";
}

// Fields not set here keep their OptionItem defaults: a fixed default value, no list source and no
// family restriction. The wrappers below change those on the finished row.
constexpr OptionItem check(Id id, uint16_t labelControl, MessagePair label, MessagePair tip,
                           int byte, uint8_t mask, Polarity polarity, bool checked) {
  OptionItem i;
  i.id = id;
  i.labelControl = labelControl;
  i.kind = ItemKind::Check;
  i.key = keyOf(id);
  i.label = label;
  i.tooltip = tip;
  i.byte = static_cast<int8_t>(byte);
  i.mask = mask;
  i.polarity = polarity;
  i.defaultValue = checked ? 1 : 0;
  return i;
}

// Starts from a check box row and then replaces what differs, so `checked` is passed as false only
// to be overwritten by the list index.
constexpr OptionItem list(Id id, uint16_t labelControl, MessagePair label, MessagePair tip,
                          int byte, uint8_t mask, Polarity polarity, uint8_t index,
                          ListSource source) {
  OptionItem i = check(id, labelControl, label, tip, byte, mask, polarity, false);
  i.kind = ItemKind::List;
  i.defaultValue = index;
  i.list = source;
  return i;
}

// Takes the row by value and returns the changed copy, so the wrappers can be nested inside a
// constexpr table. The family set is replaced, not merged with an earlier one.
constexpr OptionItem only(OptionItem i, FamilySet families) {
  i.families = families;
  return i;
}
constexpr OptionItem withRule(OptionItem i, DefaultRule rule) {
  i.defaultRule = rule;
  return i;
}
// Narrows the row further: appliesTo() wants both the family match and the zero sub-code, so this
// combines with only().
constexpr OptionItem subCodeZero(OptionItem i) {
  i.subCodeZero = true;
  return i;
}

// Rows that several layouts share.
constexpr OptionItem frequencyRow() {
  // Byte and mask are left at -1 and 0, so ownsBits() is false and no option bit is read or
  // written for this row. It still takes a place in itemsFor(), and therefore in the values handed
  // to storeItemValues().
  OptionItem i;
  i.id = Id::IrcFrequency;
  i.labelControl = 1329;
  i.kind = ItemKind::Frequency;
  i.key = keyOf(Id::IrcFrequency);
  i.label = t::kLabelIrcFrequency;
  i.tooltip = t::kTipIrcFrequency;
  i.list = ListSource::IrcFrequency;
  return i;
}
// Index 0 has to clear the bit, because HardwareOptions::codeFillValue() reads a set bit 4 as
// 0x00. The blank byte 15 has that bit set, so the default turns 0xFD into 0xED and selects 0xFF.
constexpr OptionItem fillCodeSpace() {
  return list(Id::FillCodeSpace, 1358, t::kLabelFillCodeSpace, {}, 15, 0x10, P::Index, 0,
              ListSource::FillCodeSpace);
}
constexpr OptionItem addMcuId() {
  // Uses the same bit of byte 15 as layout H's reset code row, so the two must not meet in one
  // table. When the id is reserved the row is skipped on store, and the bit keeps the 0 of the
  // blank value 0xFD.
  OptionItem i =
      check(Id::AddMcuId, 1361, t::kLabelAddId, t::kTipAddId, 15, 0x02, P::CheckedSets, false);
  i.skipWhenIdReserved = true;
  return i;
}
// The three watchdog rows are placed in one byte with separate masks: 0x20 here, 0x07 for the
// prescaler and 0x08 for the idle stop. Their defaults give 0x20 set, 0x07 set and 0x08 clear, so
// a blank 0xFF becomes 0xF7.
constexpr OptionItem watchdogAtPowerOn(int byte) {
  return check(Id::WatchdogAtPowerOn, 1337, t::kLabelWatchdogAtPowerOn, t::kTipWatchdogAtPowerOn,
               byte, 0x20, P::CheckedClears, false);
}
// Default index 7 is the last entry, prescaler 2 << 7 = 256, and leaves the three bits as they are
// in a blank byte.
constexpr OptionItem watchdogPrescaler(int byte) {
  return list(Id::WatchdogPrescaler, 1338, t::kLabelWatchdogPrescaler, t::kTipWatchdogPrescaler,
              byte, 0x07, P::Index, 7, ListSource::WatchdogPrescaler);
}
constexpr OptionItem watchdogIdleStop(int byte) {
  return check(Id::WatchdogIdleStop, 1340, t::kLabelWatchdogIdleStop, t::kTipWatchdogIdleStop, byte,
               0x08, P::CheckedClears, true);
}
// Layout A keeps this in byte 1, layouts C, D and E in bit 0 of byte 14. Layouts F, G and H use
// that same bit for the P3.2/P3.3 row, so a table can hold just one of the two there.
constexpr OptionItem p10p11Condition(int byte, uint8_t mask) {
  return check(Id::P10P11Condition, 1344, t::kLabelP10P11, t::kTipP10P11, byte, mask,
               P::CheckedClears, false);
}
constexpr OptionItem p32p33Condition() {
  return check(Id::P32P33Condition, 1343, t::kLabelP32P33, t::kTipP32P33, 14, 0x01,
               P::CheckedClears, false);
}
constexpr OptionItem eraseEeprom(int byte, uint8_t mask) {
  return check(Id::EraseEeprom, 1342, t::kLabelErase, t::kTipErase, byte, mask, P::CheckedClears,
               false);
}
// Same id and key as eraseEeprom() but with other texts; a table should use one or the other,
// since itemsFor() keeps only the first row of an id.
constexpr OptionItem eraseEepromClear0() {
  return check(Id::EraseEeprom, 1342, t::kLabelEraseClear0, t::kTipEraseClear0, 14, 0x02,
               P::CheckedClears, false);
}
constexpr OptionItem fillEeprom00() {
  return check(Id::FillEeprom00, 1369, t::kLabelFill00, t::kTipFill00, 15, 0x04, P::CheckedClears,
               false);
}
constexpr OptionItem fillEepromFF() {
  return check(Id::FillEepromFF, 1371, t::kLabelFillFF, t::kTipFillFF, 15, 0x08, P::CheckedClears,
               false);
}
// The `true` passed as the checked state is not what decides the default: with either clock source
// rule, defaultItemValue() works it out from the model and never reads defaultValue.
constexpr OptionItem clockSource(int byte, uint8_t mask, Polarity polarity, DefaultRule rule) {
  return withRule(check(Id::ClockSource, 1443, t::kLabelClockSource, t::kTipClockSource, byte, mask,
                        polarity, true),
                  rule);
}
constexpr OptionItem oscillatorGain(int byte, uint8_t mask, MessagePair tip) {
  return check(Id::OscillatorGain, 1345, t::kLabelOscillatorGain, tip, byte, mask, P::CheckedSets,
               true);
}
constexpr OptionItem reset2Detect(int byte) {
  return check(Id::Reset2Detect, 1346, t::kLabelReset2, t::kTipReset2, byte, 0x40, P::CheckedClears,
               false);
}
// Checked by default under either polarity, so the stored default differs by layout: bit 7 is 0
// with CheckedClears (D, E, F) and 1 with CheckedSets (G, H).
constexpr OptionItem longerPowerOn(int byte, Polarity polarity) {
  return check(Id::LongerPowerOn, 1333, t::kLabelLongerPowerOn, t::kTipLongerPowerOn, byte, 0x80,
               polarity, true);
}
// Position, polarity and default all vary: layout E clears bit 0 of byte 0 when checked and starts
// unchecked, while F, G and H set bit 4 when checked and start checked, G in byte 1 and the others
// in byte 0.
constexpr OptionItem resetPinAsIo(int byte, uint8_t mask, Polarity polarity, bool checked,
                                  MessagePair tip) {
  return check(Id::ResetPinAsIo, 1323, t::kLabelResetPinIo, tip, byte, mask, polarity, checked);
}
// The mask is a single bit, so only indexes 0 and 1 can be told apart. Index 1, the default,
// stores 0x40 ^ 0x40 = 0, and index 0 stores 0x40.
constexpr OptionItem lvrLevel(int byte) {
  OptionItem i = list(Id::LevelList, 1335, t::kLabelLvrLevel, t::kTipLvr, byte, 0x40,
                      P::InvertedIndex, 1, ListSource::LevelVoltages);
  // Must come after list(), which has already filled in the "lvd-level" key that belongs to the
  // shared id.
  i.key = "lvr-level";
  return i;
}
// The stored number counts down as the index goes up, so the same default index gives different
// bits under different masks: index 4 stores 3 under 0x07 and 11 under 0x0F, and index 1 stores 2
// under 0x03.
constexpr OptionItem lvdLevel(uint8_t mask, uint8_t index, MessagePair tip) {
  return list(Id::LevelList, 1335, t::kLabelLvdLevel, tip, 1, mask, P::InvertedIndex, index,
              ListSource::LevelVoltages);
}
// Bit 6 has opposite meanings: checked is stored as 1 in layout F and as 0 in layouts G and H. The
// polarity argument must therefore follow the layout.
constexpr OptionItem lowVoltageReset(Polarity polarity) {
  return check(Id::LowVoltageReset, 1334, t::kLabelLowVoltageReset, t::kTipLowVoltageReset, 1, 0x40,
               polarity, true);
}
constexpr OptionItem inhibitEeprom() {
  return check(Id::InhibitEepromLowVoltage, 1336, t::kLabelInhibitEeprom, t::kTipInhibitEeprom, 1,
               0x80, P::CheckedSets, true);
}
// HardwareOptions::fastDownload() reads this bit, and assumedClockHz() picks its rate from it, so
// changing the position or polarity here means changing the reader too.
constexpr OptionItem fastDownload() {
  return check(Id::FastDownload, 1378, t::kLabelFastDownload, t::kTipFastDownload, 15, 0x01,
               P::CheckedSets, true);
}
constexpr OptionItem pinState(MessagePair label, MessagePair tip) {
  return check(Id::PinState, 1367, label, tip, 0, 0x08, P::CheckedClears, false);
}
// Unchecked with CheckedSets stores 0, so the default actively clears a bit that a blank record
// holds as 1. The same goes for the push-pull row.
constexpr OptionItem pinSignal(uint8_t mask, MessagePair label, MessagePair tip) {
  return check(Id::PinSignal, 1359, label, tip, 0, mask, P::CheckedSets, false);
}
constexpr OptionItem pushPull(MessagePair label, MessagePair tip) {
  return check(Id::PushPull, 1362, label, tip, 0, 0x20, P::CheckedSets, false);
}

// The braces list single families, 7 and 19; a span of families needs FamilySet::range(), which
// includes both ends.
constexpr FamilySet kOnly7And19{7, 19};
// Family 36 is in this set but also has a gain row of its own in layout H. That row comes first in
// the table, so 36 gets its tooltip instead of the one meant for the rest of the set.
constexpr FamilySet kInternalClockH = FamilySet::range(36, 38) | FamilySet::range(46, 51);

// Layout A: families 0..4, 16, 17; everything in byte 1.
constexpr OptionItem kLayoutA[] = {
    check(Id::DoubleSpeed, 1349, t::kLabelDoubleSpeed, t::kTipDoubleSpeed, 1, 0x01,
          P::CheckedClears, false),
    check(Id::ReduceGain, 1351, t::kLabelReduceGain, t::kTipReduceGain, 1, 0x10, P::CheckedClears,
          false),
    check(Id::WatchdogStopOnlyPowerDown, 1348, t::kLabelWatchdogPowerDown, t::kTipWatchdogPowerDown,
          1, 0x80, P::CheckedClears, false),
    check(Id::InternalXram, 1352, t::kLabelXram, t::kTipXram, 1, 0x40, P::CheckedSets, true),
    check(Id::AleAsP45, 1347, t::kLabelAle, t::kTipAle, 1, 0x20, P::CheckedClears, false),
    p10p11Condition(1, 0x04),
    eraseEeprom(1, 0x08),
    addMcuId(),
    fillCodeSpace(),
};

// Layout B: family 5, a double-speed-only class.
constexpr OptionItem kLayoutB[] = {
    check(Id::DoubleSpeedOnly, 1350, t::kLabelDoubleSpeed, t::kTipDoubleSpeedOnly, 1, 0x08,
          P::CheckedSets, false),
    fillCodeSpace(),
};

// Layout C: families 6, 7, 8, 18, 19, 20; 7 and 19 add the EEPROM fill boxes.
constexpr OptionItem kLayoutC[] = {
    clockSource(0, 0x02, P::CheckedClears, DefaultRule::ClockSourceCDE),
    lvrLevel(4),
    watchdogAtPowerOn(1),
    watchdogPrescaler(1),
    watchdogIdleStop(1),
    p10p11Condition(14, 0x01),
    eraseEepromClear0(),
    only(fillEeprom00(), kOnly7And19),
    only(fillEepromFF(), kOnly7And19),
    addMcuId(),
    fillCodeSpace(),
};

// Layout D: families 9, 21.
constexpr OptionItem kLayoutD[] = {
    clockSource(0, 0x02, P::CheckedClears, DefaultRule::ClockSourceCDE),
    oscillatorGain(0, 0x40, t::kTipGainG1),
    reset2Detect(4),
    longerPowerOn(0, P::CheckedClears),
    watchdogAtPowerOn(1),
    watchdogPrescaler(1),
    watchdogIdleStop(1),
    p10p11Condition(14, 0x01),
    eraseEepromClear0(),
    addMcuId(),
    fillCodeSpace(),
};

// Layout E: families 10..13, 22..25.
constexpr OptionItem kLayoutE[] = {
    clockSource(1, 0x02, P::CheckedClears, DefaultRule::ClockSourceCDE),
    oscillatorGain(1, 0x40, t::kTipGainG1),
    resetPinAsIo(0, 0x01, P::CheckedClears, false, t::kTipResetPinIoEarly),
    only(reset2Detect(0), {10, 22}),
    only(lvrLevel(0), {11, 12, 13, 23, 24, 25}),
    longerPowerOn(1, P::CheckedClears),
    only(list(Id::OscillatorStable, 1339, t::kLabelOscillatorStable, t::kTipOscillatorStable, 0,
              0x30, P::Index, 3, ListSource::OscillatorStable),
         {12, 13, 24, 25}),
    watchdogAtPowerOn(2),
    watchdogPrescaler(2),
    watchdogIdleStop(2),
    p10p11Condition(14, 0x01),
    eraseEeprom(14, 0x02),
    addMcuId(),
    fillCodeSpace(),
};

// Layout F: families 32..34. The chip holds byte 0 bit 7 forced and bit 4 inverted, and byte 1
// bits 0..2 inverted; the table keeps the panel's form.
constexpr OptionItem kLayoutF[] = {
    frequencyRow(),
    fastDownload(),
    p32p33Condition(),
    longerPowerOn(0, P::CheckedClears),
    resetPinAsIo(0, 0x10, P::CheckedSets, true, t::kTipResetPinIo),
    lowVoltageReset(P::CheckedSets),
    only(lvdLevel(0x07, 4, t::kTipLvdR1), {32, 34}),
    lvdLevel(0x07, 4, t::kTipLvdR3),
    inhibitEeprom(),
    watchdogAtPowerOn(2),
    watchdogPrescaler(2),
    watchdogIdleStop(2),
    eraseEeprom(14, 0x02),
    fillEepromFF(),
    fillCodeSpace(),
};

// Layout G: family 58.
constexpr OptionItem kLayoutG[] = {
    frequencyRow(),
    oscillatorGain(0, 0x02, t::kTipGainG1),
    withRule(list(Id::UserEepromSize, 1366, t::kLabelUserEeprom, t::kTipUserEeprom, 3, 0xFF,
                  P::Index, 0, ListSource::UserEepromSize),
             DefaultRule::CodePages),
    p32p33Condition(),
    longerPowerOn(0, P::CheckedSets),
    resetPinAsIo(1, 0x10, P::CheckedSets, true, t::kTipResetPinIo),
    lowVoltageReset(P::CheckedClears),
    lvdLevel(0x03, 1, {}),
    watchdogAtPowerOn(2),
    watchdogPrescaler(2),
    watchdogIdleStop(2),
    eraseEeprom(14, 0x02),
    pinState(t::kLabelPinStateP20, t::kTipPinStateP20),
    check(Id::UartSwitch, 1364, t::kLabelUartSwitch, t::kTipUartSwitchShort, 0, 0x40,
          P::CheckedSets, false),
    pinSignal(0x10, t::kLabelPinSignalTxd, t::kTipPinSignalTxd),
    pushPull(t::kLabelPushPullP37, t::kTipPushPullP37),
    check(Id::EpwmOpenDrain, 1365, t::kLabelEpwm, t::kTipEpwm, 0, 0x04, P::CheckedSets, false),
    fillCodeSpace(),
};

// Layout H: families 35..51.
constexpr OptionItem kLayoutH[] = {
    only(clockSource(0, 0x01, P::CheckedSets, DefaultRule::ClockSourceH), kInternalClockH),
    frequencyRow(),
    only(oscillatorGain(0, 0x02, t::kTipGainG2), {36}),
    only(oscillatorGain(0, 0x02, t::kTipGainG1), kInternalClockH),
    fastDownload(),
    p32p33Condition(),
    longerPowerOn(0, P::CheckedSets),
    resetPinAsIo(0, 0x10, P::CheckedSets, true, t::kTipResetPinIo),
    lowVoltageReset(P::CheckedClears),
    only(lvdLevel(0x07, 4, t::kTipLvdR1), {35}),
    only(lvdLevel(0x07, 4, t::kTipLvdR2), {36, 37, 38}),
    only(lvdLevel(0x0F, 4, t::kTipLvdR4), {42, 43}),
    only(lvdLevel(0x0F, 4, t::kTipLvdR3), FamilySet::range(41, 51)),
    inhibitEeprom(),
    only(list(Id::CpuCoreLevel, 1354, t::kLabelCpuCore, t::kTipCpuCoreC2, 8, 0x1F, P::Index, 0,
              ListSource::CpuCoreVoltages),
         {43}),
    only(list(Id::CpuCoreLevel, 1354, t::kLabelCpuCore, t::kTipCpuCoreC1, 8, 0x1F, P::Index, 0,
              ListSource::CpuCoreVoltages),
         FamilySet{41} | FamilySet::range(44, 51)),
    watchdogAtPowerOn(2),
    watchdogPrescaler(2),
    watchdogIdleStop(2),
    eraseEeprom(14, 0x02),
    fillEepromFF(),
    only(pinState(t::kLabelPinStateP33, t::kTipPinStateP33), {35, 41}),
    only(pinState(t::kLabelPinStateP10, t::kTipPinStateP10), {42, 43}),
    pinState(t::kLabelPinStateP20, t::kTipPinStateP20),
    only(pinSignal(0x40, t::kLabelPinSignalP31, t::kTipPinSignalP31), {35, 41}),
    subCodeZero(only(pinSignal(0x40, t::kLabelUartSwitchShort, t::kTipUartSwitchShort), {42})),
    subCodeZero(only(pinSignal(0x40, t::kLabelUartSwitchShortEn, t::kTipUartSwitchShortEn), {43})),
    pinSignal(0x40, t::kLabelUartSwitchLong, t::kTipUartSwitchLong),
    only(pushPull(t::kLabelPushPullP31, t::kTipPushPullP31), {35, 41}),
    pushPull(t::kLabelPushPullP37, t::kTipPushPullP37),
    check(Id::ResetCodeBeforeId, 1356, t::kLabelResetCode, t::kTipResetCode, 15, 0x02,
          P::CheckedSets, false),
    fillCodeSpace(),
};

// Number of zero bits below the mask, such as 4 for 0x30 and 0 for 0x07. An empty mask is handled
// apart because countr_zero would give 8, the full width of the byte.
int shiftOf(uint8_t mask) {
  return mask == 0 ? 0 : std::countr_zero(mask);
}

bool clockSourceDefaultCDE(const OptionModel& m) {
  switch (m.traits().clockDefault) {
    case ClockDefault::Internal:
      return true;
    case ClockDefault::InternalUpTo16K:
      // The bound is below 16 KB: a code size of 0x3FFF still defaults to checked, 0x4000 does
      // not.
      return m.codeSize <= 0x3FFF;
    case ClockDefault::External:
      break;
  }
  return false;
}

// Whole sizes get two blanks in place of ".0", so they take as many characters as sizes with a
// half: 1536 gives "1.5 K" and 1024 gives "1", three blanks and "K". parseItemValue() is not
// disturbed by the blanks, since it drops them before comparing.
std::string formatEepromSize(uint32_t bytes) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", static_cast<double>(bytes) / 1024.0);
  std::string text(buffer);
  for (size_t at = text.find(".0"); at != std::string::npos; at = text.find(".0", at + 2)) {
    text.replace(at, 2, "  ");
  }
  return text + " K";
}

}  // namespace

// The spans refer to constant arrays that live as long as the program, which is why itemsFor() can
// hand out plain pointers to rows that nobody has to free.
std::span<const OptionItem> layoutTable(OptionLayout layout) {
  switch (layout) {
    case OptionLayout::A:
      return kLayoutA;
    case OptionLayout::B:
      return kLayoutB;
    case OptionLayout::C:
      return kLayoutC;
    case OptionLayout::D:
      return kLayoutD;
    case OptionLayout::E:
      return kLayoutE;
    case OptionLayout::F:
      return kLayoutF;
    case OptionLayout::G:
      return kLayoutG;
    case OptionLayout::H:
      return kLayoutH;
  }
  return {};
}

// Walks the table once and keeps a row only if its id is not in the result yet, so special rows
// must stand above the general row of the same id. In layout H, family 42 takes the 42/43 voltage
// row and then skips the one for 41..51; with a non-zero sub-code it passes over its short UART
// switch row and ends at the general long one. A model without a layout gets an empty list.
std::vector<const OptionItem*> itemsFor(const OptionModel& m) {
  std::vector<const OptionItem*> items;
  const auto layout = layoutOf(m);
  if (!layout) return items;
  for (const OptionItem& row : layoutTable(*layout)) {
    if (!row.appliesTo(m)) continue;
    bool taken = false;
    for (const OptionItem* earlier : items) taken = taken || earlier->id == row.id;
    if (!taken) items.push_back(&row);
  }
  return items;
}

// Lists shift the index up to the mask's lowest bit: index 3 under 0x30 gives 0x30. The inverted
// form then flips the masked bits: index 4 under 0x07 gives 4 ^ 7 = 3. Index bits that do not fit
// are cut off, so index 8 under 0x07 stores the same as index 0; callers must keep the index
// within the mask. Check boxes treat any non-zero value as checked.
uint8_t encodeItemValue(const OptionItem& item, int value) {
  const uint8_t mask = item.mask;
  const auto shifted = static_cast<uint8_t>((static_cast<unsigned>(value) << shiftOf(mask)) & mask);
  switch (item.polarity) {
    case Polarity::CheckedSets:
      return value != 0 ? mask : 0;
    case Polarity::CheckedClears:
      return value != 0 ? 0 : mask;
    case Polarity::Index:
      return shifted;
    case Polarity::InvertedIndex:
      return static_cast<uint8_t>((shifted ^ mask) & mask);
  }
  return 0;
}

// Undoes encodeItemValue(): stored bits 3 under the inverted mask 0x07 come back as index 4. The
// result is limited only by the mask, so it can lie past the end of the item's list.
int itemValue(const OptionItem& item, const HardwareOptions& o) {
  // Needed before the array access: a row without bits has byte -1, which would become a huge
  // index once converted to size_t.
  if (!item.ownsBits()) return 0;
  const uint8_t bits = o[static_cast<size_t>(item.byte)] & item.mask;
  switch (item.polarity) {
    case Polarity::CheckedSets:
      return bits != 0 ? 1 : 0;
    case Polarity::CheckedClears:
      return bits == 0 ? 1 : 0;
    case Polarity::Index:
      return bits >> shiftOf(item.mask);
    case Polarity::InvertedIndex:
      return (bits ^ item.mask) >> shiftOf(item.mask);
  }
  return 0;
}

// Clears the item's bits before putting in the new ones, since OR alone could not turn a 1 into 0.
// With byte 1 at 0xFF, voltage index 4 under 0x07 gives 0xF8 | 3 = 0xFB. The reserved id is not
// checked here; callers test storedFor() first.
void setItemValue(const OptionItem& item, int value, HardwareOptions& o) {
  if (!item.ownsBits()) return;
  uint8_t& b = o[static_cast<size_t>(item.byte)];
  b = static_cast<uint8_t>((b & ~item.mask) | encodeItemValue(item, value));
}

int defaultItemValue(const OptionItem& item, const OptionModel& m) {
  switch (item.defaultRule) {
    case DefaultRule::Fixed:
      return item.defaultValue;
    case DefaultRule::ClockSourceCDE:
      return clockSourceDefaultCDE(m) ? 1 : 0;
    case DefaultRule::ClockSourceH: {
      // Both conditions must hold: a model with fixed options still defaults to checked unless its
      // family traits say that fixed means an external clock.
      const bool externalByDefault = m.fixedOptions() && m.traits().fixedMeansExternalClock;
      return externalByDefault ? 0 : 1;
    }
    case DefaultRule::CodePages:
      // The list starts at flashSpan and falls by 512 bytes per entry, so this index points at the
      // entry for flashSpan minus the code size. With 8192 bytes of code the index is 16, which is
      // 8 KB below the first entry.
      return static_cast<int>(m.codeSize / 512);
  }
  return item.defaultValue;
}

// Blanking comes first so that bits without an item keep their blank value. Layout B shows the
// effect: its two rows clear bit 3 of byte 1 and bit 4 of byte 15, giving 0xF7 and 0xED, and the
// remaining bytes stay blank. With no layout the result is the blank record.
HardwareOptions defaultOptions(const OptionModel& m) {
  HardwareOptions o;
  o.clearPanelBytes();
  for (const OptionItem* item : itemsFor(m)) {
    if (item->storedFor(m)) setItemValue(*item, defaultItemValue(*item, m), o);
  }
  return o;
}

// Values are matched to rows by position, so rows that store nothing, such as the frequency box,
// still need a slot; leaving one out would shift each later value onto the wrong item. Missing
// values at the end fall back to the model's defaults, not to what base held, and surplus ones are
// ignored.
HardwareOptions storeItemValues(const OptionModel& m, std::span<const int> values,
                                const HardwareOptions& base) {
  HardwareOptions o = base;
  // Wipes what base held in bytes 0..15, including bits that no row owns, so only the RS485 bytes
  // of base survive.
  o.clearPanelBytes();
  const auto items = itemsFor(m);
  for (size_t i = 0; i < items.size(); ++i) {
    const OptionItem& item = *items[i];
    if (!item.storedFor(m)) continue;
    setItemValue(item, i < values.size() ? values[i] : defaultItemValue(item, m), o);
  }
  return o;
}

// An entry's position is its value, so the order in which entries are added must match what the
// chip bits mean. Reordering or filtering a list here would change what gets stored.
std::vector<ListEntry> listEntries(const OptionItem& item, const OptionModel& m) {
  std::vector<ListEntry> entries;
  auto add = [&](std::string text) {
    // Taken before the push, so the first entry gets index 0.
    const int index = static_cast<int>(entries.size());
    entries.push_back({std::move(text), encodeItemValue(item, index)});
  };
  switch (item.list) {
    case ListSource::None:
      break;
    case ListSource::LevelVoltages:
      for (std::string_view v : voltageRow(panelVoltageRow(m))) add(std::string(v));
      break;
    case ListSource::CpuCoreVoltages:
      for (std::string_view v : cpuCoreRow(m.traits().cpuCoreRow)) add(std::string(v));
      break;
    case ListSource::WatchdogPrescaler:
      // Gives 2, 4, 8 and so on up to 256, eight entries for the three bits of the mask.
      for (int i = 0; i < 8; ++i) add(std::to_string(2 << i));
      break;
    case ListSource::OscillatorStable:
      for (int i = 0; i < 4; ++i) add(std::to_string(4096 << i));
      break;
    case ListSource::FillCodeSpace:
      add("FF");
      add("00");
      break;
    case ListSource::UserEepromSize:
      // The counter is signed so that stepping below zero ends the loop even when flashSpan is not
      // a multiple of 512. A flashSpan of 2048 gives four entries, from 2 K down to 0.5 K; zero
      // gives none.
      for (int64_t n = m.flashSpan; n > 0; n -= 512)
        add(formatEepromSize(static_cast<uint32_t>(n)));
      break;
    case ListSource::IrcFrequency:
      // Bypasses add() because the frequency row has no bits to encode; the entries carry 0.
      for (std::string& f : ircFrequencyChoices(m)) entries.push_back({std::move(f), 0});
      break;
  }
  return entries;
}

// Each threshold returns early, so the higher steps build on the lower ones: a top of 31 ends the
// list at 30.000, and 33 or more adds both 33.000 and 33.1776.
std::vector<std::string> ircFrequencyChoices(const OptionModel& m) {
  std::vector<std::string> choices = {"5.5296", "6.000",   "11.0592", "12.000", "18.432",
                                      "20.000", "22.1184", "24.000",  "27.000"};
  const uint8_t top = m.traits().ircTopMhz;
  if (top < 30) return choices;
  choices.push_back("30.000");
  if (top < 33) return choices;
  choices.push_back("33.000");
  choices.push_back("33.1776");
  return choices;
}

// Both texts are also entries of ircFrequencyChoices(), whatever the family's top frequency; keep
// them spelled alike if either changes.
std::string defaultIrcFrequencyText(const OptionModel& m) {
  return m.fixedOptions() && m.traits().newer ? "24.000" : "11.0592";
}

}  // namespace vor

namespace vor {
namespace {

// Letters and digits only, lower case: "Watch-Dog-Timer prescaler" -> "watchdogtimerprescaler".
std::string normalized(std::string_view s) {
  // Compares plain ASCII ranges, so the result does not depend on the locale and bytes of other
  // characters are dropped. The decimal point goes too: "3.70 V" becomes "370v" and "3.7V" becomes
  // "37v", which is why parseItemValue() also compares numbers.
  std::string out;
  for (char c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
  }
  return out;
}

// "3.7V" and "3.70 V" name the same entry: the number and what follows it, apart.
std::optional<std::pair<double, std::string>> numberAndUnit(std::string_view s) {
  // strtod needs a terminated string, which a string_view does not promise, hence the copy. If it
  // consumes nothing, the text does not begin with a number and there is no result. "3.70 V"
  // yields 3.7 and "v".
  std::string text(s);
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str()) return std::nullopt;
  return std::make_pair(v, normalized(end));
}

}  // namespace

// Searches only the rows chosen for this model, so a key shared by several rows finds the one in
// use. The key must match exactly, while the label is compared in normalized form. The frequency
// row is passed over because it has no bits to set.
const OptionItem* findItem(const OptionModel& m, std::string_view text) {
  const std::string wanted = normalized(text);
  for (const OptionItem* item : itemsFor(m)) {
    if (!item->ownsBits()) continue;
    if (text == item->key || normalized(item->label.en) == wanted) return item;
  }
  return nullptr;
}

// A value read back from option bits can exceed the list, because the mask may allow more indexes
// than there are entries; such a value, or a negative one, shows as "?".
std::string itemValueText(const OptionItem& item, const OptionModel& m, int value) {
  if (item.kind == ItemKind::Check) return value != 0 ? "on" : "off";
  auto entries = listEntries(item, m);
  if (value >= 0 && static_cast<size_t>(value) < entries.size())
    return entries[static_cast<size_t>(value)].text;
  return "?";
}

// Check boxes accept a fixed set of words in any case. Lists are tried first by normalized text
// and then by number, so an entry's own spelling wins over a merely equal number.
std::optional<int> parseItemValue(const OptionItem& item, const OptionModel& m,
                                  std::string_view text) {
  const std::string v = normalized(text);
  if (item.kind == ItemKind::Check) {
    if (v == "1" || v == "yes" || v == "on" || v == "true") return 1;
    if (v == "0" || v == "no" || v == "off" || v == "false") return 0;
    return std::nullopt;
  }
  const auto entries = listEntries(item, m);
  for (size_t i = 0; i < entries.size(); ++i)
    if (normalized(entries[i].text) == v) return static_cast<int>(i);
  // Catches other spellings of the same number: "1.50 K" normalizes to "150k" and misses the entry
  // "1.5 K", but as 1.5 with unit "k" it matches. The unit may be left out, so "1.5" is enough; a
  // unit that is given has to agree. Comparing doubles with == works because both sides come from
  // strtod, which turns 1.5 and 1.50 into the same value.
  if (auto typed = numberAndUnit(text)) {
    for (size_t i = 0; i < entries.size(); ++i) {
      auto entry = numberAndUnit(entries[i].text);
      if (entry && entry->first == typed->first &&
          (typed->second.empty() || typed->second == entry->second))
        return static_cast<int>(i);
    }
  }
  return std::nullopt;
}

}  // namespace vor
