#include "image/HexFile.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <numeric>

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

// A letter's nibble can exceed 15; the byte keeps the low eight bits.
unsigned byteAt(const unsigned char* c) {
  return ((unsigned{kNibble[c[0]]} << 4) + kNibble[c[1]]) & 0xFFu;
}

// Decodes n bytes from 2n characters into out and returns their sum. Sixteen bytes at a time
// where SSE2 is there (every x86-64): the same rule, lane by lane.
[[gnu::always_inline]] inline unsigned decodeBytes(const unsigned char* c, size_t n, uint8_t* out) {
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
  // Each 16-bit lane holds a pair, first nibble low; its low byte becomes the pair's byte.
  auto pairs = [&](__m128i v) {
    return _mm_and_si128(_mm_add_epi16(_mm_slli_epi16(v, 4), _mm_srli_epi16(v, 8)), byteLanes);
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
    auto byte = static_cast<uint8_t>(byteAt(c));
    out[i] = byte;
    sum += byte;
  }
  return sum;
}

// The first four bytes of a record (count, address high and low, type) from its first eight
// characters, first byte lowest.
[[gnu::always_inline]] inline uint32_t decodeHead(const unsigned char* c) {
#if defined(__SSE2__)
  const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(c));
  const __m128i isLetter =
      _mm_cmpeq_epi8(_mm_and_si128(v, _mm_set1_epi8(0x40)), _mm_set1_epi8(0x40));
  const __m128i nibbles = _mm_add_epi8(_mm_and_si128(v, _mm_set1_epi8(0x0F)),
                                       _mm_and_si128(isLetter, _mm_set1_epi8(9)));
  const __m128i byteLanes = _mm_set1_epi16(0x00FF);
  const __m128i pairs = _mm_and_si128(
      _mm_add_epi16(_mm_slli_epi16(nibbles, 4), _mm_srli_epi16(nibbles, 8)), byteLanes);
  return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pairs, pairs)));
#else
  return byteAt(c) | byteAt(c + 2) << 8 | byteAt(c + 4) << 16 | byteAt(c + 6) << 24;
#endif
}

// Maps the pages of fresh memory in [from, to) in one call rather than a fault each: for a
// large image in a program just started, the faults cost more than the parsing. Where the
// kernel cannot (before Linux 5.14), the faults do it as before.
void prefault(uint8_t* from, uint8_t* to) {
#if defined(MADV_POPULATE_WRITE)
  static const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  const uintptr_t first = (reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1);
  const uintptr_t last = reinterpret_cast<uintptr_t>(to) & ~(page - 1);
  if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
#else
  (void)from;
  (void)to;
#endif
}

// The first CR or LF in [p, end), where a line ends; end when there is none.
[[gnu::always_inline]] inline const char* lineEnd(const char* p, const char* end) {
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)));
    if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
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

HexReader::HexReader(uint8_t fill, size_t sizeHint) : fill_(fill) {
  out_.bytes.reserve(std::min(sizeHint / 2, kMaxHexImage));
}

HexReader HexReader::summing(uint8_t fill) {
  HexReader reader(fill);
  reader.summing_ = true;
  return reader;
}

// Makes the image reach stop and returns where at lies in it. Past the end the image grows by
// whole steps of the fill byte within its reserved room: growing it record by record costs
// more than decoding the record. finish() cuts it back to the length the records gave.
uint8_t* HexReader::room(size_t at, size_t stop) {
  std::vector<uint8_t>& bytes = out_.bytes;
  if (bytes.size() < stop) {
    constexpr size_t kFillStep = 64 * 1024;
    const size_t size = std::max(stop, std::min(bytes.capacity(), bytes.size() + kFillStep));
    if (size <= bytes.capacity()) prefault(bytes.data() + bytes.size(), bytes.data() + size);
    bytes.resize(size, fill_);
  }
  return bytes.data() + at;
}

// Counts a record's kept bytes into the sum: the image's byte sum is known without summing it
// while no record goes back over bytes an earlier one placed.
void HexReader::account(size_t at, size_t kept, uint64_t dataSum) {
  if (kept != 0 && at < length_) overlapped_ = true;
  dataSum_ += dataSum;
  covered_ += kept;
  length_ = std::max(length_, at + kept);
}

// A data record that was decoded into the record buffer: one that reaches the cap, or any when
// summing. dataSum is the sum of its count bytes.
void HexReader::place(size_t at, const uint8_t* data, size_t count, uint64_t dataSum) {
  size_t kept = count;
  if (at + count > kMaxHexImage) {
    // Data at or above the cap counts as if it were not there.
    out_.clipped = true;
    if (at >= kMaxHexImage) return;
    kept = kMaxHexImage - at;
    dataSum = std::accumulate(data, data + kept, uint64_t{0});
  }
  if (!summing_) std::memcpy(room(at, at + kept), data, kept);
  account(at, kept, dataSum);
  // Summing cannot go on: the caller reads the whole image instead.
  if (summing_ && overlapped_) ended_ = true;
}

void HexReader::line(const char* begin, const char* end) {
  if (begin == end || *begin != ':') return;
  const auto* chars = reinterpret_cast<const unsigned char*>(begin + 1);
  const size_t decoded = static_cast<size_t>(end - begin - 1) / 2;
  if (decoded < kRecordOverhead) {
    damaged();
    return;
  }
  // Count, address and type stay in registers: read back from memory they would wait for
  // the byte stores.
  const uint32_t head = decodeHead(chars);
  const unsigned countByte = head & 0xFF;
  const unsigned high = (head >> 8) & 0xFF;
  const unsigned low = (head >> 16) & 0xFF;
  const unsigned type = head >> 24;
  // The record's own length decides the count, so a damaged or over-long record still
  // delivers every data byte it carries.
  const size_t count = decoded - kRecordOverhead;
  const size_t address = high << 8 | low;
  const size_t at = base_ + address;
  const unsigned char* dataChars = chars + 8;

  // Data records below the cap are decoded straight into the image; the rest into the record
  // buffer.
  unsigned sum = countByte + high + low + type + byteAt(dataChars + 2 * count);
  unsigned dataSum = 0;
  const bool direct = type == 0 && !summing_ && at + count <= kMaxHexImage;
  if (direct) {
    dataSum = decodeBytes(dataChars, count, room(at, at + count));
    account(at, count, dataSum);
  } else {
    if (record_.size() < count) record_.resize(count);
    dataSum = decodeBytes(dataChars, count, record_.data());
  }
  sum += dataSum;
  if ((sum & 0xFF) != 0 || count != countByte) damaged();

  const uint8_t* data = record_.data();
  if (type == 0) {
    if (!direct) place(at, data, count, dataSum);
  } else if (type == 2 || type == 4) {
    if (count == 2 && address == 0) {
      size_t value = size_t{data[0]} << 8 | data[1];
      base_ = value << (type == 2 ? 4 : 16);
    }
  } else {
    ended_ = true;
  }
}

void HexReader::damaged() {
  if (!out_.damaged) out_.firstDamagedLine = lineNumber_;
  out_.damaged = true;
}

void HexReader::feed(std::string_view piece, bool last) {
  const char* p = piece.data();
  const char* const end = p + piece.size();
  if (ended_) return;
  if (!carry_.empty()) {
    // Complete the line the previous piece left open.
    const char* stop = lineEnd(p, end);
    carry_.append(p, stop);
    if (stop == end && !last) return;
    line(carry_.data(), carry_.data() + carry_.size());
    carry_.clear();
    if (stop == end) return;
    if (*stop == '\n') ++lineNumber_;
    p = stop + 1;
  }
  while (p < end && !ended_) {
    const char* stop = lineEnd(p, end);
    if (stop == end) {
      if (last) {
        line(p, end);
      } else {
        carry_.assign(p, end);
      }
      return;
    }
    line(p, stop);
    if (*stop == '\n') ++lineNumber_;
    p = stop + 1;
  }
}

// The last line, when the text ended without a line end.
void HexReader::finishLastLine() {
  if (!carry_.empty() && !ended_) line(carry_.data(), carry_.data() + carry_.size());
  carry_.clear();
}

HexImage HexReader::finish() {
  finishLastLine();
  out_.bytes.resize(length_, fill_);
  if (!overlapped_) out_.sum = sum();
  return std::move(out_);
}

uint32_t HexReader::sum() const {
  // Bytes no record wrote hold the fill byte. At most 16 MB of 255 fits the 32 bits.
  return static_cast<uint32_t>(dataSum_ + uint64_t{fill_} * (length_ - covered_));
}

std::optional<HexSum> HexReader::finishSum() {
  finishLastLine();
  if (overlapped_) return std::nullopt;
  HexSum result;
  result.length = length_;
  result.sum = sum();
  result.damaged = out_.damaged;
  result.firstDamagedLine = out_.firstDamagedLine;
  result.clipped = out_.clipped;
  return result;
}

HexImage ParseHex(std::string_view text, uint8_t fill) {
  HexReader reader(fill, text.size());
  reader.feed(text, true);
  return reader.finish();
}

}  // namespace vor
