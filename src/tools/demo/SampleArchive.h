#pragma once
// The sample texts as the program carries them in its archive.
#include <cstdint>
#include <string>
#include <string_view>

#include "tools/demo/DemoList.h"

namespace vor::demo {

DemoTexts demoTextsFromArchive(uint32_t value);
// Header text i of res33.bin; empty when missing.
std::string headerFromArchive(int text);
// A whole text entry (a project template); empty when missing.
std::string entryFromArchive(std::string_view entry);

}  // namespace vor::demo
