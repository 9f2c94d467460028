#include "run/TerminalText.h"

#include <unistd.h>

#include <cstdlib>

namespace vor::run {

std::string unixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

void printImageMessages(const std::vector<ImageMessage>& messages, Language lang, bool onlyErrors) {
  for (const ImageMessage& m : messages) {
    std::string text = unixLineEnds(m.text.in(lang));
    if (m.kind == MessageKind::Error) {
      while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
      if (!m.detail.empty()) text += " (" + m.detail + ")";
      std::fprintf(stderr, "vorisp: %s\n", text.c_str());
    } else if (!onlyErrors) {
      if (text.empty() || text.back() != '\n') text += '\n';
      std::fputs(text.c_str(), stdout);
    }
  }
  std::fflush(stdout);
}

std::string coloured(std::FILE* stream, std::string_view text, bool good) {
  const char* noColour = std::getenv("NO_COLOR");
  if ((noColour && *noColour) || !isatty(fileno(stream))) return std::string(text);
  return std::string(good ? "\033[32m" : "\033[31m") + std::string(text) + "\033[0m";
}

}  // namespace vor::run
