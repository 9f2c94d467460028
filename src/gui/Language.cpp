#include "gui/Language.h"

#include <atomic>

namespace vor {
namespace {
std::atomic<Language> gLanguage{Language::English};
}  // namespace

Language currentLanguage() {
  return gLanguage.load();
}

void setCurrentLanguage(Language lang) {
  gLanguage.store(lang);
}

Language languageForLocaleName(std::string_view localeName) {
  const size_t end = localeName.find_first_of(".@");
  std::string_view name = localeName.substr(0, end);
  return name == "zh_CN" || name == "zh-CN" ? Language::Chinese : Language::English;
}

Language startLanguage(int storedChoice, std::string_view localeName) {
  if (storedChoice == static_cast<int>(Language::English)) return Language::English;
  if (storedChoice == static_cast<int>(Language::Chinese)) return Language::Chinese;
  return languageForLocaleName(localeName);
}

}  // namespace vor
