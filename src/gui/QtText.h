#pragma once
// Our texts (UTF-8, line ends "\r\n") as Qt strings.
#include <string_view>

#include <QString>

#include "gui/Language.h"
#include "support/MessagePair.h"

namespace vor {

inline QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// For widgets: the current language, "\r\n" as "\n".
inline QString uiText(std::string_view text) {
  QString s = qs(text);
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return s;
}
inline QString uiText(const MessagePair& text) {
  return uiText(text.in(currentLanguage()));
}

}  // namespace vor
