#pragma once
// Reading a stored settings text back into a value. No Qt here, so the rules are tested alone.
#include <optional>
#include <string_view>

#include "gui/SettingsKeys.h"

namespace vor::settings {

// A decimal integer as the store writes it, blanks around it allowed. Values written as
// unsigned 32-bit words (4294967295) read back as the signed value (-1). Anything else,
// including an empty text, is no value.
std::optional<int> parseStoredInt(std::string_view text);

// The value of the key: the parsed text when it is inside the key's range, else the default.
int intValueOf(const IntKey& key, std::optional<std::string_view> stored);

}  // namespace vor::settings
