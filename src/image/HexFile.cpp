#include "image/HexFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace vor {

namespace {

// A text reader's line: up to and including the line feed, at most this many bytes.
constexpr size_t kTextLineBytes = 1023;
constexpr int kHeadLines = 3;
constexpr size_t kRecordOverhead = 5;  // count, address high, address low, type, checksum

// Any character with bit 0x40 is read as a letter, everything else as a digit; the loose rule
// is the one the files in the field were checked against, so it stays.
inline unsigned nibble(char c) {
  auto u = static_cast<unsigned char>(c);
  return (u & 0x40u) != 0 ? (u & 0x0Fu) + 9u : u & 0x0Fu;
}

// Stores a data record and returns the end of what it stored; data at or above the cap counts
// as if it were not there.
size_t storeData(HexImage& out, size_t at, const uint8_t* data, size_t count, uint8_t fill) {
  size_t stop = at + count;
  if (stop > kMaxHexImage) {
    out.clipped = true;
    if (at >= kMaxHexImage) return 0;
    count = kMaxHexImage - at;
    stop = kMaxHexImage;
  }
  if (out.bytes.size() < stop) out.bytes.resize(stop, fill);
  if (count != 0) std::memcpy(out.bytes.data() + at, data, count);
  return stop;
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

HexImage ParseHex(std::string_view text, uint8_t fill) {
  HexImage out;
  out.bytes.reserve(std::min(text.size() / 2, kMaxHexImage));
  std::vector<uint8_t> record;
  record.reserve(kRecordOverhead + 256);
  size_t base = 0;
  size_t length = 0;
  const char* p = text.data();
  const char* const end = p + text.size();

  while (p < end) {
    const char* lineEnd = p;
    while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n') ++lineEnd;
    const char* line = p;
    p = lineEnd + 1;
    if (line == lineEnd || *line != ':') continue;

    record.clear();
    uint8_t sum = 0;
    for (const char* c = line + 1; c + 1 < lineEnd; c += 2) {
      auto byte = static_cast<uint8_t>((nibble(c[0]) << 4) + nibble(c[1]));
      record.push_back(byte);
      sum = static_cast<uint8_t>(sum + byte);
    }
    if (sum != 0 || record.size() < kRecordOverhead ||
        record.size() != record[0] + kRecordOverhead) {
      out.damaged = true;
      if (record.size() < kRecordOverhead) continue;
    }
    // The record's own length decides the count, so a damaged or over-long record still
    // delivers every data byte it carries.
    size_t count = record.size() - kRecordOverhead;
    size_t address = size_t{record[1]} << 8 | record[2];
    uint8_t type = record[3];
    const uint8_t* data = record.data() + 4;

    if (type == 0) {
      length = std::max(length, storeData(out, base + address, data, count, fill));
    } else if (type == 2 || type == 4) {
      if (count == 2 && address == 0) {
        size_t value = size_t{data[0]} << 8 | data[1];
        base = value << (type == 2 ? 4 : 16);
      }
    } else {
      break;
    }
  }
  out.bytes.resize(length, fill);
  return out;
}

}  // namespace vor
