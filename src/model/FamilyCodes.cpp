/*
 * Looks up the code in the family's traits row.
 */
#include "model/FamilyCodes.h"

#include "model/FamilyTraits.h"

namespace vor {

std::string_view familyCode(unsigned family) {
  return traitsOf(family).code;
}

}  // namespace vor
