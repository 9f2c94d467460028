/*
 * Maps a family number to its code by direct indexing, so an entry's position is its family
 * number: index 32 holds M8a. Numbers past the table give an empty view, like the blank entries
 * inside it.
 */
#include "model/FamilyCodes.h"

#include <array>

namespace vor {

namespace {
constexpr std::array<std::string_view, 59> kFamilyCodes = {
    "M1",  "M1",  "M2",  "M2",  "M2", "M1",  "M6e", "M6c", "M6d", "M6b", "M6a", "M3",
    "M4",  "M4",  "",    "",    "M1", "M1",  "",    "",    "M7",  "M5",  "",    "",
    "",    "",    "",    "",    "",   "",    "",    "",    "M8a", "M8",  "",    "M8",
    "M8",  "M8",  "M8",  "",    "",   "M8b", "M8b", "M8b", "M8b", "M8b", "M8b", "M8c",
    "M8b", "M8b", "M8b", "M8b", "",   "",    "",    "",    "",    "",    "M8d",
};
}  // namespace

std::string_view familyCode(unsigned family) {
  return family < kFamilyCodes.size() ? kFamilyCodes[family] : std::string_view{};
}

}  // namespace vor
