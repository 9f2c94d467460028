/*
 * Maps a chip family to the entries of its pins list and decides which entry stays selected when
 * the model changes. The two steps are separate: the size of the list from pinChoicesFor is what
 * keptPinIndex expects as newCount.
 */
#include "model/PinChoices.h"

namespace vor {

namespace {
constexpr int kAutoOld = 40;  // "Auto" for the older families up to 25
constexpr int kAutoNew = 15;  // "Auto" for 14, 15 and every family above 25

std::vector<PinChoice> counts(std::initializer_list<int> pins) {
  std::vector<PinChoice> out;
  for (int n : pins) out.push_back({std::to_string(n), n});
  return out;
}
}  // namespace

std::vector<PinChoice> pinChoicesFor(unsigned family) {
  switch (family) {
    case 7:
    case 8:
    case 19:
    case 20:
      return counts({32, 28, 20});
    case 6:
    case 18:
      return counts({20});
    case 9:
    case 21:
      return counts({32, 28, 20, 18, 16});
    case 13:
    case 25:
      return counts({20, 18, 16});
    // Needs its own case: neither number is above 25, so the default would give 40 instead of 15.
    case 14:
    case 15:
      return {{"Auto", kAutoNew}};
    default:
      return {{"Auto", family > 25 ? kAutoNew : kAutoOld}};
  }
}

int keptPinIndex(std::optional<unsigned> previousFamily, unsigned newFamily, int previousIndex,
                 std::size_t newCount) {
  // Equal lists do not count as unchanged: going from family 7 to 8 resets to 0.
  if (!previousFamily || *previousFamily != newFamily) return 0;
  if (previousIndex < 0 || static_cast<std::size_t>(previousIndex) >= newCount) return 0;
  return previousIndex;
}

bool showsFamilyAgeNotice(unsigned family) {
  return family == 0 || family == 1;
}

}  // namespace vor
