#pragma once
// Intel HEX and binary code files: telling them apart and reading a HEX text into an image.
#include <cstddef>
#include <cstdint>
#include <optional>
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
  // The text line (from 1) of the first such record; 0 when none.
  size_t firstDamagedLine = 0;
  // Data at or above kMaxHexImage was dropped.
  bool clipped = false;
  // The bytes' sum, where the reading knew it (no record went back over placed bytes).
  std::optional<uint32_t> sum;
};

// The loaders' rule: a name ending in ".hex" (any case), or else a file whose first three lines
// all begin with ':'. A line is read as the text reader would read it, at most 1023 bytes at a
// time, so a longer line counts as more than one. An empty file is not a HEX file.
bool IsHexFile(const std::string& path);
// The most of a file the content rule looks at.
constexpr size_t kHexHeadBytes = 3 * 1023;
bool isHexName(std::string_view path);
bool looksLikeHexText(std::span<const uint8_t> head);

// Reads Intel HEX text: data records (type 0), extended segment (2) and linear (4) addresses;
// any other type ends the reading after it. Lines that do not start with ':' are skipped.
// A record whose checksum or count is wrong is taken with the count its length implies
// (damaged is set); one too short to hold a header and checksum is skipped.
HexImage ParseHex(std::string_view text, uint8_t fill);

// The length and byte sum of the image ParseHex would give, for a caller that needs no more of
// it (the Code-Size and Checksum fields).
struct HexSum {
  size_t length = 0;
  uint32_t sum = 0;
  bool damaged = false;
  size_t firstDamagedLine = 0;
  bool clipped = false;
};

// ParseHex over text that arrives in pieces (a file read in chunks); a line may be split
// between two pieces. finish() gives what ParseHex would give for the whole text.
class HexReader {
 public:
  // sizeHint: the text's expected length, to size the image once.
  explicit HexReader(uint8_t fill, size_t sizeHint = 0);
  // A reader that keeps only the image's length and byte sum (finishSum()). That takes records
  // that never go back over bytes an earlier record placed: the first that does ends the
  // reading, and the caller needs the whole image after all.
  static HexReader summing(uint8_t fill);

  // last: nothing follows, so the piece's last line needs no line end.
  void feed(std::string_view piece, bool last = false);
  // A record of another type has ended the reading; the rest of the text does not matter.
  bool ended() const { return ended_; }
  HexImage finish();
  // Nothing when a record went back over bytes an earlier one placed.
  std::optional<HexSum> finishSum();

 private:
  void line(const char* begin, const char* end);
  uint8_t* room(size_t at, size_t stop);
  void place(size_t at, const uint8_t* data, size_t count, uint64_t dataSum);
  void account(size_t at, size_t kept, uint64_t dataSum);
  void damaged();
  void finishLastLine();
  uint32_t sum() const;

  uint8_t fill_;
  HexImage out_;
  std::vector<uint8_t> record_;  // the data of a record that is not decoded into the image
  std::string carry_;            // an unfinished line from the previous piece
  size_t lineNumber_ = 1;        // of the line being read, counted by its LF
  size_t base_ = 0;
  size_t length_ = 0;
  bool ended_ = false;
  bool summing_ = false;
  // The data bytes' sum and count; every other byte up to length_ is the fill byte. Only
  // while no record has gone back over placed bytes.
  bool overlapped_ = false;
  uint64_t dataSum_ = 0;
  size_t covered_ = 0;
};

}  // namespace vor
