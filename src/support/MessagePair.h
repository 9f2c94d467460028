#pragma once
// A user-visible text in English and its Simplified Chinese twin. Every text the program shows
// is one of these; the language flag picks which half is used.
#include <string>
#include <string_view>

namespace vor {

enum class Language { English = 0, Chinese = 1 };

struct MessagePair {
  std::string_view en;
  std::string_view zh;

  std::string_view in(Language lang) const { return lang == Language::Chinese ? zh : en; }
};

// A pair whose texts are built at run time (formatted numbers, names).
struct OwnedMessage {
  std::string en;
  std::string zh;

  const std::string& in(Language lang) const { return lang == Language::Chinese ? zh : en; }
};

// A constant text as one that owns its words.
inline OwnedMessage owned(const MessagePair& text) {
  return {std::string(text.en), std::string(text.zh)};
}

}  // namespace vor
