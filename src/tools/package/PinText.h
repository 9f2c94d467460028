#pragma once
// The pin names of a package: the indexed text entry they are shipped in, and the two name texts
// each pin shows (port name next to the body on every side), with the stretches drawn barred.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vor::package {

// The archive entry with every package's pin names.
inline constexpr const char* kPinTextEntry = "res32.bin";

// One text of an indexed text entry: a 32-bit little-endian offset of the index table at the
// start, one 32-bit offset per text index (0: no text), zero-terminated texts. Nothing for a
// missing, empty or out-of-range text.
std::optional<std::string> indexedText(std::span<const uint8_t> entry, unsigned index);
// The entry's bytes for the given texts (index → text; empty texts are stored as "no text").
std::vector<uint8_t> buildIndexedEntry(const std::vector<std::string>& texts);

// A name text as drawn: the characters, and the [begin, end) character ranges under a bar.
struct BarredText {
  std::string text;
  std::vector<std::pair<size_t, size_t>> bars;
  friend bool operator==(const BarredText&, const BarredText&) = default;
};

struct PinNames {
  BarredText a;  // right and top sides
  BarredText b;  // left and bottom sides
};

// "P3.2/INT0" reads "INT0/P3.2" on the left and bottom sides; a line not starting with a port
// name is kept as written there and reversed on the right and top. A backslash starts a barred
// stretch and the next ends it (none: to the end of the text). Empty lines are skipped.
std::vector<PinNames> parsePinText(std::string_view text);

}  // namespace vor::package
