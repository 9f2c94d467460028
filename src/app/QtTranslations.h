#pragma once
// Qt's own texts (the Yes, No and Cancel buttons, the file dialogs, the context menus of text
// boxes) in the window's language, from the translations that Qt installs (Debian:
// qt6-translations-l10n).
#include "support/MessagePair.h"

namespace vor {

// Chinese loads Qt's Simplified Chinese texts, English goes back to Qt's own. False when the
// Chinese translation is not installed; Qt's texts then stay English.
bool useQtTranslations(Language lang);

}  // namespace vor
