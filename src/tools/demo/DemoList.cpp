#include "tools/demo/DemoList.h"

#include "tools/package/PinText.h"

namespace vor::demo {

namespace {

OwnedMessage entryText(const DemoRow& row, std::string_view variant) {
  const MessagePair label = categoryLabel(categoryOf(row.number));
  return {std::string(label.en) + " - " + std::string(row.name.en) + " - " + std::string(variant),
          std::string(label.zh) + " - " + std::string(row.name.zh) + " - " + std::string(variant)};
}

std::string slotText(std::span<const uint8_t> entry, uint32_t slot) {
  // Both a slot past the limit and a failed lookup end as an empty string.
  if (slot >= kAbsentSlot) return {};
  return vor::package::indexedText(entry, slot).value_or(std::string());
}

}  // namespace

std::vector<DemoListEntry> demoList(std::span<const DemoRow> rows) {
  std::vector<DemoListEntry> list;
  for (const DemoRow& row : rows) {
    list.push_back({entryText(row, "ASM"), row.number});
    list.push_back({entryText(row, "C"), row.number + 1});
  }
  return list;
}

int listPositionOf(const std::vector<DemoListEntry>& list, long long value) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].value == value) return static_cast<int>(i);
  }
  return -1;
}

std::vector<DemoTreeNode> demoTree(std::span<const DemoRow> rows) {
  std::vector<DemoTreeNode> tree;
  for (const DemoRow& row : rows) {
    const OwnedMessage label = owned(categoryLabel(categoryOf(row.number)));
    // Categories are matched by their English label and keep the order in which they first appear;
    // their rows need not be adjacent.
    auto category = tree.begin();
    while (category != tree.end() && category->label.en != label.en) ++category;
    if (category == tree.end()) {
      tree.push_back({label, -2, {}});
      // push_back may move the elements, so the iterator is taken anew.
      category = tree.end() - 1;
    }
    DemoTreeNode demo{owned(row.name), -2, {}};
    if (indexOf(row.number) == kTextOnly) {
      demo.value = kTextOnlyLeaf;
    } else {
      demo.children.push_back({{"ASM", "ASM"}, row.number, {}});
      demo.children.push_back({{"C", "C"}, row.number + 1, {}});
    }
    category->children.push_back(std::move(demo));
  }
  return tree;
}

DemoTexts readDemoTexts(std::span<const uint8_t> entry, uint32_t value) {
  // The low 16 bits select the slots, two apart: 10 reads 10, 12 and 14, while its C variant 11
  // reads 11, 13 and 15.
  const uint32_t i = value & 0xFFFF;
  return {slotText(entry, i), slotText(entry, i + 2), slotText(entry, i + 4)};
}

// Falls back to the other language when the wanted text is empty. The reference points into texts,
// which must outlive it.
const std::string& shownSource(const DemoTexts& texts, Language lang) {
  if (lang == Language::Chinese) return texts.chinese.empty() ? texts.english : texts.chinese;
  return texts.english.empty() ? texts.chinese : texts.english;
}

const char* sourceExtension(uint32_t value) {
  return value % 2 == 0 ? "asm" : "c";
}

}  // namespace vor::demo
