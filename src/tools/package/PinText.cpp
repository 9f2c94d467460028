/*
 * Reads and writes the indexed text entry and turns one of its texts into the names drawn at each
 * pin. indexedText fetches a package's text by index and buildIndexedEntry produces the same
 * layout. parsePinText then makes one PinNames per non-empty line, so a line's position decides
 * its pin.
 */
#include "tools/package/PinText.h"

#include <cstring>

namespace vor::package {

namespace {

// Does no bounds check: the caller must make sure that four bytes exist from at on.
uint32_t le32(std::span<const uint8_t> bytes, size_t at) {
  return static_cast<uint32_t>(bytes[at]) | static_cast<uint32_t>(bytes[at + 1]) << 8 |
         static_cast<uint32_t>(bytes[at + 2]) << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void putLe32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Works on the marked text, before barred removes the backslashes, so a pair of markers around a
// name moves with it. Empty parts between slashes are dropped.
std::string reversedNames(std::string_view line) {
  std::vector<std::string_view> names;
  size_t start = 0;
  while (start <= line.size()) {
    size_t slash = line.find('/', start);
    if (slash == std::string_view::npos) slash = line.size();
    if (slash > start) names.push_back(line.substr(start, slash - start));
    start = slash + 1;
  }
  std::string out;
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
  return out;
}

BarredText barred(std::string_view marked) {
  BarredText out;
  bool open = false;
  size_t begin = 0;
  for (char c : marked) {
    if (c != '\\') {
      out.text += c;
      continue;
    }
    // Ranges count characters of the output, without the markers: "\WR\/P3.6" gives "WR/P3.6" with
    // the bar [0, 2).
    if (open) out.bars.emplace_back(begin, out.text.size());
    begin = out.text.size();
    open = !open;
  }
  if (open) out.bars.emplace_back(begin, out.text.size());
  return out;
}

}  // namespace

std::optional<std::string> indexedText(std::span<const uint8_t> entry, unsigned index) {
  if (entry.size() < 4) return std::nullopt;
  const uint64_t table = le32(entry, 0);
  // Computed in 64 bits so that a large table offset or index cannot wrap around and pass the size
  // check below.
  const uint64_t slot = table + 4ull * index;
  if (slot + 4 > entry.size()) return std::nullopt;
  const uint32_t at = le32(entry, static_cast<size_t>(slot));
  if (at == 0 || at >= entry.size()) return std::nullopt;
  const auto* begin = reinterpret_cast<const char*>(entry.data()) + at;
  // The search for the closing zero stops at the end of the entry, so an unterminated last text is
  // cut there.
  const size_t length = strnlen(begin, entry.size() - at);
  if (length == 0) return std::nullopt;
  return std::string(begin, length);
}

std::vector<uint8_t> buildIndexedEntry(const std::vector<std::string>& texts) {
  const size_t tableAt = 4;
  std::vector<uint8_t> out(tableAt + 4 * texts.size(), 0);
  putLe32(out, 0, static_cast<uint32_t>(tableAt));
  for (size_t i = 0; i < texts.size(); ++i) {
    if (texts[i].empty()) continue;
    // The offset is the current size, so it must be stored before the text is appended: for "AB"
    // and "C" the table takes bytes 4 to 11 and the texts start at 12 and 15.
    putLe32(out, tableAt + 4 * i, static_cast<uint32_t>(out.size()));
    out.insert(out.end(), texts[i].begin(), texts[i].end());
    out.push_back(0);
  }
  return out;
}

std::vector<PinNames> parsePinText(std::string_view text) {
  std::vector<PinNames> pins;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    // A CR LF pair leaves an empty piece between its two characters; skipping it keeps the pin
    // count right.
    if (line.empty()) continue;
    if (line.find('/') == std::string_view::npos) {
      pins.push_back({barred(line), barred(line)});
    } else if (line.size() >= 3 && line[0] == 'P' && line[2] == '.') {
      pins.push_back({barred(line), barred(reversedNames(line))});
    } else {
      pins.push_back({barred(reversedNames(line)), barred(line)});
    }
  }
  return pins;
}

}  // namespace vor::package
