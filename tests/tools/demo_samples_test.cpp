// The demo page's list, tree and texts, and the header database, as the program carries them.
#include <gtest/gtest.h>

#include <set>

#include "tools/demo/DemoList.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"
#include "tools/package/PinText.h"

namespace vor::demo {
namespace {

// Entry 2i is the ASM variant of row i and entry 2i + 1 the C variant, which is why the list is
// twice as long as the table.
TEST(DemoList, TwoEntriesPerDemoWithTheCategoryAndVariantInTheText) {
  const auto list = demoList();
  ASSERT_EQ(list.size(), 2 * demoRows().size());
  for (size_t i = 0; i < demoRows().size(); ++i) {
    const DemoRow& row = demoRows()[i];
    EXPECT_EQ(list[2 * i].value, row.number);
    EXPECT_EQ(list[2 * i + 1].value, row.number + 1);
    const std::string label(categoryLabel(categoryOf(row.number)).en);
    EXPECT_EQ(list[2 * i].text.en, label + " - " + std::string(row.name.en) + " - ASM");
    EXPECT_EQ(list[2 * i + 1].text.en, label + " - " + std::string(row.name.en) + " - C");
    EXPECT_TRUE(label.ends_with(" Series"));
  }
}

TEST(DemoList, TheDefaultDemoIndexSelectsAnAsmVariantOfTheFirstCategory) {
  const auto list = demoList();
  // The position is signed because -1 means "not in the list"; check it before casting it to an
  // index.
  const int at = listPositionOf(list, kDefaultDemoIndex);
  ASSERT_GE(at, 0);
  EXPECT_EQ(categoryOf(list[static_cast<size_t>(at)].value), 0);
  EXPECT_EQ(list[static_cast<size_t>(at)].value % 2, 0u);
  // Row indices are multiples of ten and variants add 0 or 1, so a value ending in 5 cannot occur.
  EXPECT_EQ(listPositionOf(list, 12345), -1);
}

// A demo owns six text slots from its index on: Chinese ASM and C, English ASM and C, then the two
// images. Steps of ten keep these from running into the next demo.
TEST(DemoList, DemoNumbersAreUniqueMultiplesOfTenWithTheirTextSlotsApart) {
  std::set<uint32_t> indices;
  for (const DemoRow& row : demoRows()) {
    const uint32_t i = indexOf(row.number);
    EXPECT_EQ(i % 10, 0u) << row.source;
    EXPECT_LT(i + 5, kAbsentSlot);
    // The index alone must be unique, without the category, because the texts are looked up by
    // index.
    EXPECT_TRUE(indices.insert(i).second) << row.source;
  }
}

TEST(DemoTree, CategoriesInFirstSeenOrderWithAsmAndCLeaves) {
  // Category 3 comes first and returns after category 0, so its second demo has to join the
  // existing node instead of opening a new one. The last row is a text-only entry without a
  // source.
  const DemoRow rows[] = {{demoNumber(3, 100), {"a", "a"}, "x"},
                          {demoNumber(0, 200), {"b", "b"}, "y"},
                          {demoNumber(3, 300), {"c", "c"}, "z"},
                          {demoNumber(12, kTextOnly), {"guide", "guide"}, nullptr}};
  const auto tree = demoTree(rows);
  ASSERT_EQ(tree.size(), 3u);
  EXPECT_EQ(tree[0].label.en, "M6a Series");
  ASSERT_EQ(tree[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[1].label.en, "c");
  ASSERT_EQ(tree[0].children[0].children.size(), 2u);
  EXPECT_EQ(tree[0].children[0].children[0].value, demoNumber(3, 100));
  EXPECT_EQ(tree[0].children[0].children[1].value, demoNumber(3, 100) + 1);
  EXPECT_EQ(tree[1].label.en, "M8 Series");
  // A text-only entry is a leaf that cannot be selected as a list entry.
  ASSERT_EQ(tree[2].children.size(), 1u);
  EXPECT_TRUE(tree[2].children[0].children.empty());
  EXPECT_EQ(tree[2].children[0].value, kTextOnlyLeaf);
  // Its list entries: 0xCFFFF has no texts, 0xD0000 reads text index 0.
  const auto list = demoList(rows);
  // The category sits above the low 16 bits: 12 with index 0xFFFF is 0xCFFFF. Adding 1 for the C
  // variant carries into the category and leaves index 0.
  EXPECT_EQ(list[6].value, 0xCFFFFu);
  EXPECT_EQ(list[7].value, 0xD0000u);
}

TEST(DemoTexts, SlotsAndLanguageFallback) {
  // Demo 20 gets a Chinese and an English ASM source and an ASM image, but for C just the English
  // source in slot 23, so both the complete and the fallback case are covered.
  std::vector<std::string> texts(40);
  texts[20] = "zh asm";
  texts[22] = "en asm";
  texts[24] = ":00000001FF\n";
  texts[23] = "en c";
  const auto entry = vor::package::buildIndexedEntry(texts);
  const DemoTexts asmTexts = readDemoTexts(entry, 20);
  EXPECT_EQ(shownSource(asmTexts, Language::Chinese), "zh asm");
  EXPECT_EQ(shownSource(asmTexts, Language::English), "en asm");
  EXPECT_EQ(asmTexts.imageHex, ":00000001FF\n");
  const DemoTexts cTexts = readDemoTexts(entry, 21);
  EXPECT_EQ(shownSource(cTexts, Language::Chinese), "en c");  // no Chinese source
  EXPECT_TRUE(cTexts.imageHex.empty());                       // no image: "Download" hidden
  // Both indices lie far beyond the 40 texts; reading there yields empty texts rather than an
  // error.
  EXPECT_TRUE(shownSource(readDemoTexts(entry, 0xFFFF), Language::English).empty());
  EXPECT_TRUE(shownSource(readDemoTexts(entry, 0x8000), Language::English).empty());
  EXPECT_STREQ(sourceExtension(20), "asm");
  EXPECT_STREQ(sourceExtension(21), "c");
}

TEST(DemoTexts, EveryDemoOfTheArchiveHasBothSourcesAndBothImages) {
  for (const DemoRow& row : demoRows()) {
    for (uint32_t variant = 0; variant < 2; ++variant) {
      const DemoTexts texts = demoTextsFromArchive(row.number + variant);
      EXPECT_FALSE(texts.english.empty()) << row.source << " " << variant;
      // Intel HEX records start with a colon, and :00000001FF is the end record, so a truncated
      // image is noticed.
      EXPECT_TRUE(texts.imageHex.starts_with(":")) << row.source << " " << variant;
      EXPECT_NE(texts.imageHex.find(":00000001FF"), std::string::npos) << row.source;
    }
    // The C variant's source is C, the ASM variant's assembly.
    EXPECT_NE(demoTextsFromArchive(row.number + 1).english.find("void main(void)"),
              std::string::npos);
    // .area is a directive of SDCC's assembler, so this also shows which assembler syntax the ASM
    // sources use.
    EXPECT_NE(demoTextsFromArchive(row.number).english.find(".area"), std::string::npos);
  }
}

TEST(HeaderList, ItemDataMapsToTheHeaderTexts) {
  // Pairs of a list entry's item data and the index of the header text it shows. Several entries
  // share one text, and 99, standing for an unknown value, falls back to text 7.
  const std::pair<int, int> kCases[] = {{0, 6},  {1, 6},  {2, 7},  {4, 7},  {5, 7},  {6, 5},
                                        {7, 5},  {9, 5},  {10, 5}, {11, 3}, {12, 4}, {13, 2},
                                        {14, 0}, {15, 0}, {16, 1}, {99, 7}};
  for (auto [data, text] : kCases) EXPECT_EQ(headerTextIndex(data), text) << data;
  const auto list = headerList();
  ASSERT_EQ(list.size(), 16u);
  // The first three entries show the same header.
  EXPECT_EQ(headerTextIndex(list[0].itemData), 7);
  EXPECT_EQ(headerTextIndex(list[1].itemData), 7);
  EXPECT_EQ(headerTextIndex(list[2].itemData), 7);
  // The default is a position in the list, not an item data value, so it has to stay below the
  // list's size.
  EXPECT_LT(kDefaultHeaderPosition, static_cast<int>(list.size()));
}

// Only the registers our own code writes appear beyond the 8051/8052 ones.
TEST(HeaderText, FamilyRegistersPerSeries) {
  // The indices 0, 2 and 7 pick three different register sets: without AUXR, with BRT, and with
  // T2L in place of BRT.
  const std::string m1 = headerText(0);
  const std::string m6 = headerText(2);
  const std::string m8 = headerText(7);
  for (const std::string& text : {m1, m6, m8}) {
    EXPECT_NE(text.find("VOR_SFR(TMOD, 0x89);"), std::string::npos);
    EXPECT_NE(text.find("VOR_SFR(RCAP2H, 0xCB);"), std::string::npos);
    EXPECT_NE(text.find("VOR_SBIT(P1_0, 0x90);"), std::string::npos);
  }
  EXPECT_EQ(m1.find("AUXR"), std::string::npos);
  EXPECT_NE(m6.find("VOR_SFR(BRT, 0x9C);"), std::string::npos);
  EXPECT_EQ(m6.find("T2L"), std::string::npos);
  EXPECT_NE(m8.find("VOR_SFR(T2L, 0xD7);"), std::string::npos);
  // The comma limits the search to BRT as a declared name, as in VOR_SFR(BRT, 0x9C).
  EXPECT_EQ(m8.find("BRT,"), std::string::npos);
  // The archive's copy must equal the generated text, so a change to the generator needs the
  // archive rebuilt. Texts run from 0 to 7, and index 8 gives an empty string.
  EXPECT_EQ(headerFromArchive(7), m8);
  EXPECT_TRUE(headerFromArchive(8).empty());
}

}  // namespace
}  // namespace vor::demo
