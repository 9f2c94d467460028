#pragma once
// The option panel's items as data: one table per layout, each row a check box or a list with
// its byte, mask, polarity and default, its label and tooltip. The panel builds its rows from
// itemsFor(); the byte logic (defaults, store, load) lives here so that it needs no widgets.
#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "options/HardwareOptions.h"
#include "options/OptionModel.h"
#include "support/MessagePair.h"

namespace vor {

// An item is named by the panel's control of its check box or list.
enum class OptionItemId : uint16_t {
  IrcFrequency = 1013,
  LevelList = 1015,
  WatchdogPrescaler = 1016,
  OscillatorStable = 1017,
  CpuCoreLevel = 1019,
  UserEepromSize = 1020,
  FillCodeSpace = 1022,
  EraseEeprom = 1158,
  P32P33Condition = 1159,
  P10P11Condition = 1160,
  OscillatorGain = 1161,
  Reset2Detect = 1162,
  AleAsP45 = 1163,
  WatchdogStopOnlyPowerDown = 1164,
  DoubleSpeed = 1165,
  DoubleSpeedOnly = 1166,  // layout B
  ReduceGain = 1167,
  InternalXram = 1168,
  LongerPowerOn = 1169,
  ResetPinAsIo = 1170,
  LowVoltageReset = 1171,
  InhibitEepromLowVoltage = 1172,
  WatchdogAtPowerOn = 1173,
  WatchdogIdleStop = 1174,
  ResetCodeBeforeId = 1177,
  AddMcuId = 1179,
  PinSignal = 1180,
  PushPull = 1181,
  UartSwitch = 1183,
  EpwmOpenDrain = 1184,
  PinState = 1185,
  FillEeprom00 = 1187,
  FillEepromFF = 1189,
  FastDownload = 1193,
  ClockSource = 1199,
};

enum class ItemKind : uint8_t {
  Check,
  List,
  Frequency,  // the editable frequency box; owns no option bits
};

enum class Polarity : uint8_t {
  CheckedSets,    // checked stores 1
  CheckedClears,  // checked stores 0
  Index,          // list index shifted into the mask
  InvertedIndex,  // the shifted index XOR the mask (3-bit mask 0x07 stores 7 - index)
};

// Where a list's entries come from.
enum class ListSource : uint8_t {
  None,
  LevelVoltages,      // the voltage row of panelVoltageRow()
  CpuCoreVoltages,    // the CPU-core row of the family table
  WatchdogPrescaler,  // index i: prescaler 2^(i + 1)
  OscillatorStable,   // index i: 4096 * 2^i clocks
  FillCodeSpace,      // index 0: free code space 0xFF, 1: 0x00
  UserEepromSize,     // from flashSpan down in 512-byte steps
  IrcFrequency,       // MHz texts of the editable frequency box
};

// Defaults that are not a fixed value.
enum class DefaultRule : uint8_t {
  Fixed,
  ClockSourceCDE,  // by family number and code size (layouts C, D, E)
  ClockSourceH,    // checked, except fixed-option models of 36..38 and 46
  CodePages,       // code size / 512 (layout G's user EEPROM size)
};

// A set of family numbers (0..63); empty means every family of the layout.
struct FamilySet {
  uint64_t bits = 0;
  constexpr FamilySet() = default;
  constexpr FamilySet(std::initializer_list<int> families) {
    for (int f : families) bits |= uint64_t{1} << f;
  }
  static constexpr FamilySet range(int first, int last) {
    FamilySet s;
    for (int f = first; f <= last; ++f) s.bits |= uint64_t{1} << f;
    return s;
  }
  constexpr FamilySet operator|(FamilySet o) const {
    FamilySet s;
    s.bits = bits | o.bits;
    return s;
  }
  constexpr bool empty() const { return bits == 0; }
  constexpr bool contains(int f) const { return f >= 0 && f < 64 && ((bits >> f) & 1) != 0; }
};

struct OptionItem {
  OptionItemId id{};
  uint16_t labelControl = 0;
  ItemKind kind = ItemKind::Check;
  // The command line's name for the item ("lvd-level", "wdt-prescaler"): stable for scripts.
  const char* key = "";
  MessagePair label;
  MessagePair tooltip;  // empty texts: no tooltip
  int8_t byte = -1;     // -1: owns no option byte
  uint8_t mask = 0;
  Polarity polarity = Polarity::CheckedSets;
  uint8_t defaultValue = 0;  // check boxes: 1 checked; lists: the index
  DefaultRule defaultRule = DefaultRule::Fixed;
  ListSource list = ListSource::None;
  FamilySet families;               // rows for some families only
  bool subCodeZero = false;         // and only for models whose sub-code is 0
  bool skipWhenIdReserved = false;  // neither defaulted nor stored when reservedTail is 7

  bool appliesTo(const OptionModel& m) const {
    return (families.empty() || families.contains(m.family())) && (!subCodeZero || m.subCode == 0);
  }
  bool ownsBits() const { return byte >= 0 && kind != ItemKind::Frequency; }
  // Whether the store and default operations touch the item's bits for the model.
  bool storedFor(const OptionModel& m) const {
    return ownsBits() && !(skipWhenIdReserved && m.idReserved());
  }
};

// The whole table of a layout, with the rows of every family and every text variant.
std::span<const OptionItem> layoutTable(OptionLayout layout);

// The panel's rows for a model, in panel order: a table row counts when it applies to the
// model, and of several rows with the same id the first that applies wins.
std::vector<const OptionItem*> itemsFor(const OptionModel& m);

// A list entry as the panel shows it and the bits it stores (already placed under the mask).
struct ListEntry {
  std::string text;
  uint8_t bits = 0;
};
std::vector<ListEntry> listEntries(const OptionItem& item, const OptionModel& m);

// The model's item whose key is key, or whose English label reads like text (case, blanks and
// punctuation aside); null when none.
const OptionItem* findItem(const OptionModel& m, std::string_view text);

// A value as the command line shows it: "on"/"off" for a check box, the entry's text for a list.
std::string itemValueText(const OptionItem& item, const OptionModel& m, int value);
// The value text names (a check box also takes yes/no, 1/0, true/false); nullopt when none.
std::optional<int> parseItemValue(const OptionItem& item, const OptionModel& m,
                                  std::string_view text);

// The item's value: 0/1 for a check box (1 checked), the index for a list.
int itemValue(const OptionItem& item, const HardwareOptions& o);
// Places a value under the item's mask; the other bits stay.
void setItemValue(const OptionItem& item, int value, HardwareOptions& o);
// Bits stored for a value, under the mask.
uint8_t encodeItemValue(const OptionItem& item, int value);

// The default value of an item for a model (the panel's value after a model change).
int defaultItemValue(const OptionItem& item, const OptionModel& m);
// Bytes 0..15 after a model change: blank, then every item's default.
HardwareOptions defaultOptions(const OptionModel& m);

// The panel's store operation over values given in itemsFor() order: bytes 0..15 are built
// afresh; bytes 16..18 of base are kept.
HardwareOptions storeItemValues(const OptionModel& m, std::span<const int> values,
                                const HardwareOptions& base = HardwareOptions{});

// The editable frequency box: its choices in MHz and its text after a model change.
std::vector<std::string> ircFrequencyChoices(const OptionModel& m);
std::string defaultIrcFrequencyText(const OptionModel& m);

}  // namespace vor
