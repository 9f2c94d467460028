#pragma once
// The family code (M1..M8d) of each family number; empty for numbers without models.
#include <string_view>

namespace vor {

std::string_view familyCode(unsigned family);

}  // namespace vor
