#pragma once
// What the "Demo Code" page lists and shows: two list entries per demo (ASM and C), the tree of
// categories, demos and variants, and a demo's texts read from the sample database (res1.bin).
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/MessagePair.h"
#include "tools/demo/DemoTable.h"

namespace vor::demo {

struct DemoListEntry {
  OwnedMessage text;   // category label - demo name - ASM | C
  uint32_t value = 0;  // the demo number (ASM) or the demo number + 1 (C)
};
std::vector<DemoListEntry> demoList(std::span<const DemoRow> rows = demoRows());

// The list position of the first entry with the value; -1 when none has it.
int listPositionOf(const std::vector<DemoListEntry>& list, long long value);

// A tree node: a category, a demo (children "ASM" and "C") or a leaf. Leaves carry the list
// value they select; a text-only demo is a leaf with value -1, the other nodes have -2.
struct DemoTreeNode {
  OwnedMessage label;
  long long value = -2;
  std::vector<DemoTreeNode> children;
};
inline constexpr long long kTextOnlyLeaf = -1;
std::vector<DemoTreeNode> demoTree(std::span<const DemoRow> rows = demoRows());

// Text slots of res1.bin for a list value v, i = v & 0xFFFF: i Chinese source, i + 2 English
// source, i + 4 the prebuilt image as Intel HEX text. Slots at or above kAbsentSlot are absent.
inline constexpr uint32_t kAbsentSlot = 0x8000;
struct DemoTexts {
  std::string chinese;
  std::string english;
  std::string imageHex;
};
DemoTexts readDemoTexts(std::span<const uint8_t> entry, uint32_t value);
// The source in the language, falling back on the other one.
const std::string& shownSource(const DemoTexts& texts, Language lang);
// "asm" for an ASM variant (even value), "c" for a C variant.
const char* sourceExtension(uint32_t value);

}  // namespace vor::demo
