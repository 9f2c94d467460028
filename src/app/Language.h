#pragma once
// The process-wide interface language. It starts from the system locale and changes only from
// the main window's language menu; it is never stored. The worker reads it, so it is atomic.
#include <string_view>

#include "support/MessagePair.h"

namespace vor {

Language currentLanguage();
void setCurrentLanguage(Language lang);

// Chinese exactly for the Simplified Chinese locale of mainland China ("zh_CN", with or
// without an encoding or modifier: "zh_CN.UTF-8"), as the language id 2052 it stands for.
Language languageForLocaleName(std::string_view localeName);

// The text of the current language.
inline std::string_view tr(const MessagePair& text) {
  return text.in(currentLanguage());
}

}  // namespace vor
