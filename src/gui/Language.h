#pragma once
// The process-wide interface language. It starts as the user last chose it in the main window's
// language menu, or from the system locale when they never did. The worker reads it, so it is
// atomic.
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

Language currentLanguage();
void setCurrentLanguage(Language lang);

// Chinese exactly for the Simplified Chinese locale of mainland China ("zh_CN", with or
// without an encoding or modifier: "zh_CN.UTF-8"), as the language id 2052 it stands for.
Language languageForLocaleName(std::string_view localeName);

// The language at start-up: the stored choice (Main_Language: 0 English, 1 Chinese), or the
// locale's when the stored value is -1 (no choice yet).
Language startLanguage(int storedChoice, std::string_view localeName);

// The text of the current language.
inline std::string_view tr(const MessagePair& text) {
  return text.in(currentLanguage());
}

}  // namespace vor
