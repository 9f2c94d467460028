/*
 * Splits the bytes of an INI file into lines, lets single keys be looked up or changed, and joins
 * the lines again. parse detects the encoding from the byte order mark and turns UTF-16 into
 * UTF-8, so the lookups in between work on 8-bit text; bytes reverses that with the remembered
 * encoding_. value, set and registerValue reach their line through keyLine, which searches from
 * the line sectionStart finds. There is no index to keep up to date: each call scans lines_
 * afresh, so line numbers hold only until the next insertion.
 */
#include "tools/keil/ToolsIni.h"

namespace vor::keil {

namespace {

// Folds only A to Z and ignores the locale, so the bytes of non-ASCII characters compare exactly.
char lowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// "[name]" → name; nothing for other lines.
std::optional<std::string_view> sectionName(std::string_view line) {
  line = trimmed(line);
  if (line.size() < 2 || line.front() != '[') return std::nullopt;
  // Text after the first ']' is ignored, so "[C51] x" still opens section C51.
  size_t close = line.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  // For "[ C51 ]" close is 6, the five characters between the brackets are " C51 ", and the name
  // is "C51".
  return trimmed(line.substr(1, close - 1));
}

// The size of the code point picks one to four bytes. U+20AC takes the three-byte branch and
// becomes E2 82 AC.
void putUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Gives nothing for an odd byte count or an unpaired surrogate, since such text could not be
// written back unchanged.
std::optional<std::string> fromUtf16(std::span<const uint8_t> bytes, bool littleEndian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::string out;
  auto unit = [&](size_t i) -> uint32_t {
    return littleEndian ? (bytes[i] | bytes[i + 1] << 8) : (bytes[i] << 8 | bytes[i + 1]);
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00) {
      // A high surrogate in the last unit has no partner to read.
      if (i + 3 >= bytes.size()) return std::nullopt;
      uint32_t low = unit(i + 2);
      if (low < 0xDC00 || low >= 0xE000) return std::nullopt;
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
      // Skips the low surrogate; the loop's own step skips the high one.
      i += 2;
    } else if (cp >= 0xDC00 && cp < 0xE000) {
      return std::nullopt;
    }
    putUtf8(out, cp);
  }
  return out;
}

void putUnit(std::vector<uint8_t>& out, uint32_t unit, bool littleEndian) {
  const auto high = static_cast<uint8_t>(unit >> 8);
  const auto low = static_cast<uint8_t>(unit & 0xFF);
  out.push_back(littleEndian ? low : high);
  out.push_back(littleEndian ? high : low);
}

// Our own text is valid UTF-8 (it came from fromUtf16 or from our code).
void appendUtf16(std::vector<uint8_t>& out, std::string_view text, bool littleEndian) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<uint8_t>(text[i]);
    uint32_t cp = c;
    size_t length = 1;
    if (c >= 0xF0) {
      cp = c & 0x07u;
      length = 4;
    } else if (c >= 0xE0) {
      cp = c & 0x0Fu;
      length = 3;
    } else if (c >= 0xC0) {
      cp = c & 0x1Fu;
      length = 2;
    }
    // The bound on i + k keeps a sequence cut off at the end from reading past the text.
    for (size_t k = 1; k < length && i + k < text.size(); ++k) {
      cp = cp << 6 | (static_cast<uint8_t>(text[i + k]) & 0x3Fu);
    }
    i += length;
    if (cp >= 0x10000) {
      // The reverse of the pairing in fromUtf16: 0x1F600 leaves 0xF600, whose upper bits give D83D
      // and lower ten bits DE00.
      cp -= 0x10000;
      putUnit(out, 0xD800 + (cp >> 10), littleEndian);
      putUnit(out, 0xDC00 + (cp & 0x3FF), littleEndian);
    } else {
      putUnit(out, cp, littleEndian);
    }
  }
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  }
  return true;
}

// A false return comes before lines_ is cleared, so the object then holds none of the new file's
// text.
bool ToolsIni::parse(std::span<const uint8_t> bytes) {
  std::string text;
  if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
    encoding_ = TextEncoding::Utf16Le;
    auto decoded = fromUtf16(bytes.subspan(2), true);
    if (!decoded) return false;
    text = std::move(*decoded);
  } else if (bytes.size() >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
    encoding_ = TextEncoding::Utf16Be;
    auto decoded = fromUtf16(bytes.subspan(2), false);
    if (!decoded) return false;
    text = std::move(*decoded);
  } else if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
    encoding_ = TextEncoding::Utf8Bom;
    text.assign(bytes.begin() + 3, bytes.end());
  } else {
    // Without a mark the code page is unknown, so the bytes are kept as they are; only ASCII
    // characters matter to the lookups.
    encoding_ = TextEncoding::Bytes;
    text.assign(bytes.begin(), bytes.end());
  }
  lines_.clear();
  bool sawEnd = false;
  size_t start = 0;
  while (start < text.size()) {
    size_t lf = text.find('\n', start);
    Line line;
    if (lf == std::string::npos) {
      line.text = text.substr(start);
      start = text.size();
    } else {
      // For an empty line lf equals start, and the byte before it belongs to the previous line or
      // lies before the text, hence the check.
      const bool cr = lf > start && text[lf - 1] == '\r';
      line.text = text.substr(start, lf - start - (cr ? 1 : 0));
      line.end = cr ? "\r\n" : "\n";
      // The first line end found becomes the one for added lines; a file without any leaves
      // lineEnd_ as it was.
      if (!sawEnd) lineEnd_ = line.end;
      sawEnd = true;
      start = lf + 1;
    }
    lines_.push_back(std::move(line));
  }
  return true;
}

std::vector<uint8_t> ToolsIni::bytes() const {
  std::string text;
  // Each line brings its own end, so a file with mixed line ends keeps them.
  for (const Line& line : lines_) text += line.text + line.end;
  std::vector<uint8_t> out;
  switch (encoding_) {
    case TextEncoding::Bytes:
      out.assign(text.begin(), text.end());
      break;
    case TextEncoding::Utf8Bom:
      out.reserve(text.size() + 3);
      for (int b : {0xEF, 0xBB, 0xBF}) out.push_back(static_cast<uint8_t>(b));
      out.insert(out.end(), text.begin(), text.end());
      break;
    case TextEncoding::Utf16Le:
      out = {0xFF, 0xFE};
      appendUtf16(out, text, true);
      break;
    case TextEncoding::Utf16Be:
      out = {0xFE, 0xFF};
      appendUtf16(out, text, false);
      break;
  }
  return out;
}

// The first section of that name wins; a later one with the same name is not searched.
std::optional<size_t> ToolsIni::sectionStart(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    auto name = sectionName(lines_[i].text);
    if (name && equalsIgnoringCase(*name, section)) return i;
  }
  return std::nullopt;
}

std::optional<size_t> ToolsIni::keyLine(std::string_view section, std::string_view key) const {
  auto start = sectionStart(section);
  if (!start) return std::nullopt;
  // The next header ends the search, so a key of the same name in another section is not taken.
  for (size_t i = *start + 1; i < lines_.size() && !sectionName(lines_[i].text); ++i) {
    std::string_view text = lines_[i].text;
    size_t equals = text.find('=');
    // A line such as ";KEY=1" has the key ";KEY" and so does not match "KEY".
    if (equals != std::string_view::npos &&
        equalsIgnoringCase(trimmed(text.substr(0, equals)), key))
      return i;
  }
  return std::nullopt;
}

std::optional<std::string> ToolsIni::value(std::string_view section, std::string_view key) const {
  auto at = keyLine(section, key);
  if (!at) return std::nullopt;
  std::string_view text = lines_[*at].text;
  // Splits at the first '=' only, so the value may contain more of them; keyLine has made sure
  // there is one.
  return std::string(trimmed(text.substr(text.find('=') + 1)));
}

void ToolsIni::set(std::string_view section, std::string_view key, std::string_view value) {
  const std::string text = std::string(key) + "=" + std::string(value);
  if (auto at = keyLine(section, key)) {
    // The whole text is replaced, including the key's old spelling and blanks, but the line's end
    // stays.
    lines_[*at].text = text;
    return;
  }
  // The last line ends the file without a line end: it gets one before anything follows it.
  if (!lines_.empty() && lines_.back().end.empty()) lines_.back().end = lineEnd_;
  auto start = sectionStart(section);
  if (!start) {
    std::string header(1, '[');
    header.append(section).push_back(']');
    lines_.push_back({std::move(header), lineEnd_});
    lines_.push_back({text, lineEnd_});
    return;
  }
  // After the section's last non-blank line, so that a blank line before the next section stays.
  size_t insertAt = *start + 1;
  for (size_t i = *start + 1; i < lines_.size() && !sectionName(lines_[i].text); ++i) {
    if (!trimmed(lines_[i].text).empty()) insertAt = i + 1;
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(insertAt), Line{text, lineEnd_});
}

bool ToolsIni::registerValue(std::string_view section, std::string_view prefix,
                             std::string_view value) {
  // Ends at the first free number, which must come since the file has finitely many keys. If
  // prefix0 is filled and prefix1 empty, prefix1 is written and prefix2 is not looked at.
  for (int n = 0;; ++n) {
    const std::string key = std::string(prefix) + std::to_string(n);
    auto current = this->value(section, key);
    if (!current || current->empty()) {
      set(section, key, value);
      return true;
    }
    // Makes a repeated install harmless: the same value met before a free key is not registered
    // twice.
    if (equalsIgnoringCase(*current, value)) return false;
  }
}

}  // namespace vor::keil
