#pragma once
// The demo programs of the "Demo Code" page: their categories (one per family or sub-family
// group), names and source files. The texts themselves are in the archive entry res1.bin, built
// from resources/demos/ with this same table, so the list and the entry cannot disagree.
#include <cstdint>
#include <span>

#include "support/MessagePair.h"

namespace vor::demo {

inline constexpr const char* kDemoEntry = "res1.bin";

inline constexpr int kCategoryCount = 13;
// Each label names the series and ends in " Series".
MessagePair categoryLabel(int category);

// Bits 16..31 of a demo number: category; bits 0..15: demo index (a multiple of 10), or
// kTextOnly for an entry without ASM and C variants.
inline constexpr uint32_t kTextOnly = 0xFFFF;
constexpr uint32_t demoNumber(uint32_t category, uint32_t index) {
  return category << 16 | index;
}
constexpr int categoryOf(uint32_t number) {
  return static_cast<int>(number >> 16);
}
constexpr uint32_t indexOf(uint32_t number) {
  return number & 0xFFFF;
}

struct DemoRow {
  uint32_t number = 0;
  MessagePair name;
  // Sources under resources/demos/: source + ".asm" (sdas8051) and source + ".c" (SDCC).
  const char* source = nullptr;
};

// In list order, grouped by category.
std::span<const DemoRow> demoRows();

// The list entry selected when nothing was stored: an ASM variant of the first category.
inline constexpr int kDefaultDemoIndex = 810;

}  // namespace vor::demo
