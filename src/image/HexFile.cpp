#include "image/HexFile.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vor {

namespace {

// A text reader's line: up to and including the line feed, at most this many bytes.
constexpr size_t kTextLineBytes = 1023;
constexpr int kHeadLines = 3;
static_assert(kHexHeadBytes == kHeadLines * kTextLineBytes);
constexpr size_t kRecordOverhead = 5;  // count, address high, address low, type, checksum

// Any character with bit 0x40 is read as a letter, everything else as a digit; the loose rule
// is the one the files in the field were checked against, so it stays.
constexpr std::array<uint8_t, 256> makeNibbles() {
  std::array<uint8_t, 256> table{};
  for (unsigned c = 0; c < 256; ++c) {
    table[c] = static_cast<uint8_t>((c & 0x40u) != 0 ? (c & 0x0Fu) + 9u : c & 0x0Fu);
  }
  return table;
}
constexpr std::array<uint8_t, 256> kNibble = makeNibbles();

// Decodes n bytes from 2n characters into out and returns their sum. Sixteen bytes at a time
// where SSE2 is there (every x86-64): the same rule, lane by lane.
unsigned decodeBytes(const unsigned char* c, size_t n, uint8_t* out) {
  size_t i = 0;
  unsigned sum = 0;
#if defined(__SSE2__)
  const __m128i low = _mm_set1_epi8(0x0F);
  const __m128i letter = _mm_set1_epi8(0x40);
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i byteLanes = _mm_set1_epi16(0x00FF);
  auto nibbles = [&](__m128i v) {
    __m128i isLetter = _mm_cmpeq_epi8(_mm_and_si128(v, letter), letter);
    return _mm_add_epi8(_mm_and_si128(v, low), _mm_and_si128(isLetter, nine));
  };
  // Each 16-bit lane holds a pair: first nibble low, second high.
  auto pairs = [&](__m128i v) {
    __m128i high = _mm_slli_epi16(_mm_and_si128(v, byteLanes), 4);
    return _mm_and_si128(_mm_add_epi16(high, _mm_srli_epi16(v, 8)), byteLanes);
  };
  __m128i total = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16, c += 32) {
    __m128i a = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c)));
    __m128i b = nibbles(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 16)));
    __m128i bytes = _mm_packus_epi16(pairs(a), pairs(b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), bytes);
    total = _mm_add_epi64(total, _mm_sad_epu8(bytes, _mm_setzero_si128()));
  }
  sum =
      static_cast<unsigned>(_mm_cvtsi128_si32(total) + _mm_cvtsi128_si32(_mm_srli_si128(total, 8)));
#endif
  for (; i < n; ++i, c += 2) {
    auto byte = static_cast<uint8_t>((kNibble[c[0]] << 4) + kNibble[c[1]]);
    out[i] = byte;
    sum += byte;
  }
  return sum;
}

}  // namespace

bool isHexName(std::string_view path) {
  constexpr std::string_view kExt = ".hex";
  if (path.size() < kExt.size()) return false;
  std::string_view tail = path.substr(path.size() - kExt.size());
  return std::equal(tail.begin(), tail.end(), kExt.begin(), [](char a, char b) {
    return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
  });
}

bool looksLikeHexText(std::span<const uint8_t> head) {
  size_t p = 0;
  for (int line = 0; line < kHeadLines; ++line) {
    if (p >= head.size()) return line > 0;
    if (head[p] != ':') return false;
    size_t limit = std::min(head.size(), p + kTextLineBytes);
    size_t q = p;
    while (q < limit && head[q] != '\n') ++q;
    p = q < limit ? q + 1 : limit;
  }
  return true;
}

bool IsHexFile(const std::string& path) {
  if (isHexName(path)) return true;
  std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!file) return false;
  std::vector<uint8_t> head(kHeadLines * kTextLineBytes);
  size_t n = std::fread(head.data(), 1, head.size(), file.get());
  return looksLikeHexText(std::span<const uint8_t>(head.data(), n));
}

HexReader::HexReader(uint8_t fill, size_t sizeHint) : fill_(fill), record_(kRecordOverhead + 256) {
  out_.bytes.reserve(std::min(sizeHint / 2, kMaxHexImage));
}

// Stores a data record and returns the end of what it stored; data at or above the cap counts
// as if it were not there.
size_t HexReader::store(size_t at, const uint8_t* data, size_t count) {
  size_t stop = at + count;
  if (stop > kMaxHexImage) {
    out_.clipped = true;
    if (at >= kMaxHexImage) return 0;
    count = kMaxHexImage - at;
    stop = kMaxHexImage;
  }
  std::vector<uint8_t>& bytes = out_.bytes;
  if (bytes.size() < at) bytes.resize(at, fill_);
  if (bytes.size() < stop) {
    // The usual case, records in address order: append instead of filling and overwriting.
    size_t overlap = bytes.size() - at;
    if (overlap != 0) std::memcpy(bytes.data() + at, data, overlap);
    bytes.insert(bytes.end(), data + overlap, data + count);
  } else if (count != 0) {
    std::memcpy(bytes.data() + at, data, count);
  }
  return stop;
}

void HexReader::line(const char* begin, const char* end) {
  if (ended_ || begin == end || *begin != ':') return;
  const size_t decoded = static_cast<size_t>(end - begin - 1) / 2;
  if (record_.size() < decoded) record_.resize(decoded);
  unsigned sum =
      decodeBytes(reinterpret_cast<const unsigned char*>(begin + 1), decoded, record_.data());
  if ((sum & 0xFF) != 0 || decoded < kRecordOverhead || decoded != record_[0] + kRecordOverhead) {
    if (!out_.damaged) out_.firstDamagedLine = lineNumber_;
    out_.damaged = true;
    if (decoded < kRecordOverhead) return;
  }
  // The record's own length decides the count, so a damaged or over-long record still
  // delivers every data byte it carries.
  size_t count = decoded - kRecordOverhead;
  size_t address = size_t{record_[1]} << 8 | record_[2];
  uint8_t type = record_[3];
  const uint8_t* data = record_.data() + 4;

  if (type == 0) {
    length_ = std::max(length_, store(base_ + address, data, count));
  } else if (type == 2 || type == 4) {
    if (count == 2 && address == 0) {
      size_t value = size_t{data[0]} << 8 | data[1];
      base_ = value << (type == 2 ? 4 : 16);
    }
  } else {
    ended_ = true;
  }
}

void HexReader::feed(std::string_view piece) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (!carry_.empty()) {
    // Complete the line the previous piece left open.
    const char* stop = p;
    while (stop < end && *stop != '\r' && *stop != '\n') ++stop;
    carry_.append(p, stop);
    if (stop == end) return;
    line(carry_.data(), carry_.data() + carry_.size());
    carry_.clear();
    if (*stop == '\n') ++lineNumber_;
    p = stop + 1;
  }
  while (p < end && !ended_) {
    // A line ends at the next CR or LF.
    const auto* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    const char* lineEnd = lf != nullptr ? lf : end;
    if (const void* cr = std::memchr(p, '\r', static_cast<size_t>(lineEnd - p))) {
      lineEnd = static_cast<const char*>(cr);
    } else if (lf == nullptr) {
      carry_.assign(p, end);
      return;
    }
    line(p, lineEnd);
    if (*lineEnd == '\n') ++lineNumber_;
    p = lineEnd + 1;
  }
}

HexImage HexReader::finish() {
  if (!carry_.empty()) line(carry_.data(), carry_.data() + carry_.size());
  carry_.clear();
  out_.bytes.resize(length_, fill_);
  return std::move(out_);
}

HexImage ParseHex(std::string_view text, uint8_t fill) {
  HexReader reader(fill, text.size());
  reader.feed(text);
  return reader.finish();
}

}  // namespace vor
