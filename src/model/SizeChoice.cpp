/*
 * Derives from a model row whether a smaller size can be chosen, and for which area. sizeChoiceFor
 * makes that decision; limitsFor turns it and the selected index into buffer limits, and
 * sizeChoiceTooltip explains it. In the entries and in choiceIndex, 0 means the smaller size and 1
 * the full one, an order all of them depend on.
 */
#include "model/SizeChoice.h"

#include <cstdio>

namespace vor {

namespace {

constexpr uint32_t kKilo = 1024;

// Integer division drops a partial kilobyte: 1536 bytes read as 1KB.
std::string kilobytes(uint32_t bytes) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%uKB", bytes / kKilo);
  return buf;
}

// Sizes below 1 KB (only in a user's own table) would wrap; they give 0 instead.
uint32_t lessOneKilo(uint32_t v) {
  // Exactly 1024 also gives 0.
  return v > kKilo ? v - kKilo : 0;
}

// whatZh names the area in the title, whatZhShort in the two size lines.
std::string tooltip(Language lang, std::string_view what, std::string_view whatZh,
                    std::string_view whatZhShort, std::string_view version, const SizeChoice& c) {
  const std::string& larger = c.entries[1];
  const std::string& smaller = c.entries[0];
  std::string v(version);
  if (lang == Language::Chinese) {
    return "选择最大可用的" + std::string(whatZh) + "\r\n\r\n芯片的固件在" + v +
           "及以上版本时,最大可用的" + std::string(whatZhShort) + "为" + larger +
           "\r\n芯片的固件版本低于" + v + "时,最大可用的" + std::string(whatZhShort) + "为" +
           smaller + "\r\n\r\n请根据实际的芯片固件版本进行选择,否则可能会导致下载失败";
  }
  return "Select the MAX " + std::string(what) + "\r\n\r\nThe MAX " + std::string(what) + " is " +
         larger + " for MCU which F/W version is " + v + " or higher\r\nThe MAX " +
         std::string(what) + " is " + smaller + " for MCU which F/W version is lower then " + v +
         "\r\n\r\nPlease select this option via actual MCU F/W";
}

}  // namespace

SizeChoice sizeChoiceFor(const ModelRecord& row) {
  const FamilyTraits& t = row.traits();
  SizeChoice c;
  // The two kinds exclude each other through eepromSize: a code choice needs a row without EEPROM,
  // an EEPROM choice one with it and without fixed options.
  if (t.codeSizeChoice && row.eepromSize == 0) {
    c.kind = SizeChoiceKind::CodeSize;
    c.size = row.codeSize;
  } else if (t.eepromSizeChoice && !row.fixedOptions() && row.eepromSize != 0) {
    c.kind = SizeChoiceKind::EepromSize;
    c.size = row.eepromSize;
  } else {
    return c;
  }
  // A size of 8192 gives the entries 7KB and 8KB.
  c.entries = {kilobytes(lessOneKilo(c.size)), kilobytes(c.size)};
  return c;
}

ModelLimits limitsFor(const ModelRecord& row, int choiceIndex) {
  const SizeChoice choice = sizeChoiceFor(row);
  const bool smaller = choiceIndex == 0;
  ModelLimits l;
  l.codeLimit = row.usableCodeSize();
  // The kilobyte comes off after the reserved tail: 8192 bytes with a tail of 7 give 8185, then
  // 7161. Models without a code choice keep the full limit whatever the index.
  if (choice.kind == SizeChoiceKind::CodeSize && smaller) l.codeLimit = lessOneKilo(l.codeLimit);
  l.eepromLimit = row.eepromSize;
  if (choice.kind == SizeChoiceKind::EepromSize && smaller)
    l.eepromLimit = lessOneKilo(l.eepromLimit);
  l.eepromBase = row.eepromBase;
  // Taken from the row, not from the reduced limit, so a 1024-byte EEPROM still counts as present
  // when the smaller choice brings its limit to 0.
  l.hasEeprom = row.eepromSize != 0;
  return l;
}

std::string sizeChoiceTooltip(const ModelRecord& row, Language lang) {
  const SizeChoice c = sizeChoiceFor(row);
  switch (c.kind) {
    case SizeChoiceKind::CodeSize:
      return tooltip(lang, "code size", "程序空间", "程序空间", row.traits().codeChoiceFirmware, c);
    case SizeChoiceKind::EepromSize:
      return tooltip(lang, "EEPROM size", "EEPROM空间", "EEPROM", row.traits().eepromTipFirmware,
                     c);
    case SizeChoiceKind::None:
      break;
  }
  // A model without a choice has an empty tooltip.
  return {};
}

}  // namespace vor
