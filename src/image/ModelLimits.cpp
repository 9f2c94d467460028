/*
 * Turns a model record and a size-choice index into buffer limits, with both EEPROM sizes zero
 * when limitsFor reports no EEPROM.
 */
#include "image/ModelLimits.h"

#include "model/SizeChoice.h"

namespace vor {

AreaLimits areaLimitsFor(const ModelRecord& model, int choiceIndex) {
  ModelLimits view = limitsFor(model, choiceIndex);
  AreaLimits limits;
  limits.codeSize = model.codeSize;
  limits.codeLimit = view.codeLimit;
  limits.eepromSize = view.hasEeprom ? model.eepromSize : 0;
  limits.eepromLimit = view.hasEeprom ? view.eepromLimit : 0;
  limits.eepromBase = model.eepromBase;
  return limits;
}

}  // namespace vor
