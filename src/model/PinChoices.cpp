/*
 * Turns a family's pin set into list entries and decides which entry stays selected when the model
 * changes. Every pin set yields at least one entry, so keptPinIndex can fall back to index 0.
 */
#include "model/PinChoices.h"

#include "model/FamilyTraits.h"

namespace vor {

namespace {
constexpr int kAutoOld = 40;  // "Auto" for the older families up to 25
constexpr int kAutoNew = 15;  // "Auto" for 14, 15 and every family above 25

// Keeps the given order, so the first count is the one selected after a family change.
std::vector<PinChoice> counts(std::initializer_list<int> pins) {
  std::vector<PinChoice> out;
  for (int n : pins) out.push_back({std::to_string(n), n});
  return out;
}
}  // namespace

std::vector<PinChoice> pinChoicesFor(unsigned family) {
  switch (traitsOf(family).pins) {
    case PinSet::From32To20:
      return counts({32, 28, 20});
    case PinSet::Only20:
      return counts({20});
    case PinSet::From32To16:
      return counts({32, 28, 20, 18, 16});
    case PinSet::From20To16:
      return counts({20, 18, 16});
    case PinSet::AutoNew:
      return {{"Auto", kAutoNew}};
    // Leaves the switch so that the final return also covers a value outside the enumeration.
    case PinSet::AutoOld:
      break;
  }
  return {{"Auto", kAutoOld}};
}

int keptPinIndex(std::optional<unsigned> previousFamily, unsigned newFamily, int previousIndex,
                 std::size_t newCount) {
  if (!previousFamily || *previousFamily != newFamily) return 0;
  // The negative test comes first, so the cast sees only valid values.
  if (previousIndex < 0 || static_cast<std::size_t>(previousIndex) >= newCount) return 0;
  return previousIndex;
}

bool showsFamilyAgeNotice(unsigned family) {
  return traitsOf(family).oldFamilyNotice;
}

}  // namespace vor
