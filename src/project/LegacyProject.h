#pragma once
// The older line-oriented text projects ("VER: 1.2"), read into the same result as the binary
// ones. Used by readProject only.
#include <string_view>

#include "project/ProjectFile.h"

namespace vor {

// The code and EEPROM lines hold at most this many bytes each.
constexpr size_t kMaxLegacyBufferBytes = 65536;

// Choosing a model by name always runs the model change, so it empties both buffers.
void readLegacyProject(std::string_view text, const ModelTable& models, ProjectReadResult& r);

}  // namespace vor
