#pragma once
// The chip selection table: one record per selectable model, made from the model table and the
// few facts we know per family. What we have no source for (voltages, RAM, I/O, peripherals,
// packages, prices, dates) stays unknown and shows as an empty cell — never a guess.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/ModelTable.h"
#include "support/MessagePair.h"

namespace vor::selection {

inline constexpr int kColumnCount = 22;
inline constexpr uint8_t kEepromIsIap = 0xFF;  // the program memory serves as data memory

struct SelectionRecord {
  std::string name;
  ModelKey key = 0;
  int group = 0;         // the family number: variants of one chip share it
  int voltageClass = 0;  // 1 the 5 V parts, 2 the 3 V parts (3 would fit both)
  uint32_t romHalfKb = 0;
  uint32_t eepromBytes = 0;  // 0 none
  bool iap = false;          // no separate EEPROM: the flash serves (shown "IAP")
  bool wakeUpTimer = false;
  bool usbDownload = false;
  // Unknown to us: kept empty.
  std::optional<int> sramBytes, ioPins, uarts, adcBits, pwmChannels;
  std::optional<bool> spi, comparator;

  // Groups above 30: the families with the accurate internal RC oscillator, the emulator chip,
  // encrypted download and the user password.
  bool newerFeatures() const { return group > 30; }
};

std::vector<SelectionRecord> selectionRecords(const ModelTable& models);

struct ColumnHeading {
  int width;
  MessagePair title;
};
const std::array<ColumnHeading, kColumnCount>& columnHeadings();
std::array<std::string, kColumnCount> cellTexts(const SelectionRecord& record, Language lang);

struct SelectionFilter {
  int voltageClass = 0;  // 0 any
  std::string find = "*";
  double romMinKb = 0;  // 0: no limit
  int ramMin = 0, ioMin = 0, uartMin = 0;
  bool adc = false, pwm = false, spi = false, eeprom = false, comparator = false;
  bool internalRc = false, ice = false, encryptedDownload = false, userPassword = false;
  bool usbDownload = false;

  bool anyRequirement() const;
};

struct SelectionRow {
  const SelectionRecord* record;
  bool tinted;  // every other group is tinted light blue
};
// The records that pass, in table order: with Find "*" every record (only the voltage class
// applies); otherwise the name must contain the text (or the text "IAP" keeps the IAP parts),
// every requirement must hold, and only the first variant of a group is shown.
std::vector<SelectionRow> filterRecords(const std::vector<SelectionRecord>& records,
                                        const SelectionFilter& filter);

}  // namespace vor::selection
