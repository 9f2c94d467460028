/*
 * Splits a filter at its bars, takes the parts in pairs of text and patterns, and rebuilds each
 * pair in Qt's form.
 */
#include "gui/FileFilter.h"

#include <vector>

namespace vor {
namespace {

// Running i up to the size itself also pushes the last part, so "a||" gives "a", "" and "". The
// parts are views into the text, which must outlive them.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == at) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

}  // namespace

std::string dialogFilter(std::string_view pipeFilter) {
  const std::vector<std::string_view> parts = split(pipeFilter, '|');
  std::string out;
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    std::string_view text = parts[i];
    // The closing "||" yields an empty text, which ends the list.
    if (text.empty()) break;
    // The shown patterns are rebuilt from the real ones, since Qt reads them from the text.
    if (const size_t open = text.rfind(" ("); open != std::string_view::npos) {
      text = text.substr(0, open);
    }
    std::string patterns;
    for (std::string_view p : split(parts[i + 1], ';')) {
      while (!p.empty() && p.front() == ' ') p.remove_prefix(1);
      if (p.empty()) continue;
      if (!patterns.empty()) patterns += ' ';
      // In Qt "*.*" would ask for a dot in the name.
      patterns += p == "*.*" ? std::string("*") : std::string(p);
    }
    if (!out.empty()) out += ";;";
    out += std::string(text) + " (" + patterns + ")";
  }
  return out;
}

}  // namespace vor
