#pragma once
// Keil's TOOLS.INI, edited in place: sections and keys are found without regard to case, every
// line the edit does not touch keeps its bytes, new lines take the file's own line end, and the
// file is written back in its own encoding (8-bit, UTF-8 with a BOM, or UTF-16 with a BOM).
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vor::keil {

enum class TextEncoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };

class ToolsIni {
 public:
  // False when a UTF-16 file is damaged (odd length, broken surrogate pair).
  bool parse(std::span<const uint8_t> bytes);
  std::vector<uint8_t> bytes() const;

  // The value (trimmed of blanks) of the key in the section; nothing when absent.
  std::optional<std::string> value(std::string_view section, std::string_view key) const;
  // Replaces the key's value, or adds the key at the end of the section (the section at the
  // end of the file when missing).
  void set(std::string_view section, std::string_view key, std::string_view value);

  // Registers value under the first free key prefix0, prefix1, ... of the section (a missing
  // or empty one), unless a key on the way already holds the same value (compared without
  // regard to case). True when a key was written.
  bool registerValue(std::string_view section, std::string_view prefix, std::string_view value);

  TextEncoding encoding() const { return encoding_; }
  const std::string& lineEnd() const { return lineEnd_; }

 private:
  struct Line {
    std::string text;  // without its line end
    std::string end;   // "\r\n", "\n" or "" (the last line without one)
  };
  std::optional<size_t> sectionStart(std::string_view section) const;
  std::optional<size_t> keyLine(std::string_view section, std::string_view key) const;

  TextEncoding encoding_ = TextEncoding::Bytes;
  std::string lineEnd_ = "\r\n";
  std::vector<Line> lines_;
};

bool equalsIgnoringCase(std::string_view a, std::string_view b);

}  // namespace vor::keil
