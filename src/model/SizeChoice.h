#pragma once
// The code and EEPROM limits of a newly chosen model and the small size-choice list that lets
// the user pick between the sizes of older and newer boot loaders.
#include <array>
#include <cstdint>
#include <string>

#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

enum class SizeChoiceKind { None, CodeSize, EepromSize };

struct SizeChoice {
  SizeChoiceKind kind = SizeChoiceKind::None;
  uint32_t size = 0;  // codeSize or eepromSize the entries are made from
  std::array<std::string, 2>
      entries;  // "%dKB" of (size - 1024) / 1024 and size / 1024; empty for None

  bool offered() const { return kind != SizeChoiceKind::None; }
};

// What the size-choice list offers for the row (entry 0 is selected on every model change).
SizeChoice sizeChoiceFor(const ModelRecord& row);

struct ModelLimits {
  uint32_t codeLimit = 0;    // bytes the code view holds
  uint32_t eepromLimit = 0;  // bytes the EEPROM view holds
  uint32_t eepromBase = 0;   // displayed address of the first EEPROM byte
  bool hasEeprom = false;    // false: EEPROM controls disabled and the "EEPROM Buffer" tab removed
};

// Limits with the size-choice list on entry `choiceIndex` (0 = smaller, 1 = larger); the index
// is ignored when no choice is offered.
ModelLimits limitsFor(const ModelRecord& row, int choiceIndex);

// The size-choice list's tooltip; empty when no choice is offered.
std::string sizeChoiceTooltip(const ModelRecord& row, Language lang);

}  // namespace vor
