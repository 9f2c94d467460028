#pragma once
// Intel HEX and binary code files: telling them apart and reading a HEX text into an image.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vor {

// The reader keeps every byte a data record places below this address and drops the rest. No
// chip area comes near it; it only stops a one-line extended-address record from asking for
// gigabytes.
constexpr size_t kMaxHexImage = size_t{16} << 20;

struct HexImage {
  // Index 0 = address 0; bytes no data record wrote hold the fill byte.
  std::vector<uint8_t> bytes;
  // At least one record failed its checksum or its count; it was used anyway.
  bool damaged = false;
  // Data at or above kMaxHexImage was dropped.
  bool clipped = false;
};

// The loaders' rule: a name ending in ".hex" (any case), or else a file whose first three lines
// all begin with ':'. A line is read as the text reader would read it, at most 1023 bytes at a
// time, so a longer line counts as more than one. An empty file is not a HEX file.
bool IsHexFile(const std::string& path);
bool isHexName(std::string_view path);
bool looksLikeHexText(std::span<const uint8_t> head);

// Reads Intel HEX text: data records (type 0), extended segment (2) and linear (4) addresses;
// any other type ends the reading after it. Lines that do not start with ':' are skipped.
// A record whose checksum or count is wrong is taken with the count its length implies
// (damaged is set); one too short to hold a header and checksum is skipped.
HexImage ParseHex(std::string_view text, uint8_t fill);

}  // namespace vor
