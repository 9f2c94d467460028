#include "app/PathCompaction.h"

#include <vector>

namespace vor {
namespace {

constexpr std::string_view kEllipsis = "...";

// Cuts a UTF-8 text to at most n bytes without splitting a character.
std::string_view utf8Prefix(std::string_view text, size_t n) {
  if (n >= text.size()) return text;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  return text.substr(0, n);
}

}  // namespace

std::string compactPath(std::string_view path, int maxWidth, const TextWidth& width) {
  if (width(path) <= maxWidth) return std::string(path);
  const size_t lastSlash = path.rfind('/');
  const std::string_view name =
      lastSlash == std::string_view::npos ? path : path.substr(lastSlash + 1);
  const std::string_view dir =
      lastSlash == std::string_view::npos ? std::string_view() : path.substr(0, lastSlash + 1);
  // Folder boundaries in dir: keep the first folder (after a leading '/') as the head, then try
  // ever shorter tails.
  const size_t headEnd = dir.find('/', dir.size() > 0 && dir[0] == '/' ? 1 : 0);
  if (headEnd != std::string_view::npos && headEnd + 1 < dir.size()) {
    const std::string_view head = dir.substr(0, headEnd + 1);
    std::vector<size_t> tails;  // start of each possible tail inside dir, longest first
    for (size_t i = headEnd + 1; i < dir.size(); ++i) {
      if (dir[i - 1] == '/') tails.push_back(i);
    }
    for (size_t i = 1; i < tails.size(); ++i) {
      std::string candidate = std::string(head) + std::string(kEllipsis) + "/" +
                              std::string(dir.substr(tails[i])) + std::string(name);
      if (width(candidate) <= maxWidth) return candidate;
    }
    std::string bare = std::string(head) + std::string(kEllipsis) + "/" + std::string(name);
    if (width(bare) <= maxWidth) return bare;
  }
  std::string shortest = std::string(kEllipsis) + "/" + std::string(name);
  if (dir.empty()) shortest = std::string(name);
  if (width(shortest) <= maxWidth) return shortest;
  // Even the name alone is too wide: cut it.
  for (size_t n = name.size(); n > 0; --n) {
    std::string cut = std::string(utf8Prefix(name, n)) + std::string(kEllipsis);
    if (width(cut) <= maxWidth) return cut;
  }
  return std::string(kEllipsis);
}

}  // namespace vor
