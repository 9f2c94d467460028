// The package view's data: the package table, the pin texts and the shipped entry, and where
// the drawing puts each pin for every shape and rotation.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

#include "support/ResourceArchive.h"
#include "tools/package/PackageTable.h"
#include "tools/package/PinLayout.h"
#include "tools/package/PinText.h"

namespace vor::package {
namespace {

TEST(PackageTable, HoldsEveryFamilyAndPackageInOrder) {
  EXPECT_EQ(packageTable().size(), 100u);
  const std::vector<unsigned> families = packageFamilies();
  const std::vector<unsigned> expected{36, 35, 41, 43, 46, 45, 44, 37, 47, 48, 49, 10,
                                       11, 12, 13, 9,  8,  7,  6,  2,  3,  0,  1};
  EXPECT_EQ(families, expected);
  const auto first = packagesOf(36);
  ASSERT_EQ(first.size(), 7u);
  EXPECT_EQ(kPackageNames[first[0].package], "DIP40");
  for (const PackageEntry& e : packageTable()) {
    const std::string_view name = kPackageNames[e.package];
    const bool quad = name.starts_with("LQFP") || name.starts_with("QFN");
    EXPECT_EQ(e.shape == Shape::FourSided, quad) << name;
    EXPECT_NE(name.find(std::to_string(e.pinCount)), std::string_view::npos) << name;
    const PackageEntry back = unpackEntry(packEntry(e));
    EXPECT_EQ(back.family, e.family);
    EXPECT_EQ(back.package, e.package);
    EXPECT_EQ(back.shape, e.shape);
    EXPECT_EQ(back.pinCount, e.pinCount);
    EXPECT_EQ(back.textIndex, e.textIndex);
  }
  EXPECT_EQ(findPackage(47, 22)->textIndex, 21u);  // QFN48
  EXPECT_FALSE(findPackage(36, 0));                // family 36 has no DIP8
}

TEST(PinText, PortNamesStayNextToTheBodyOnEverySide) {
  const auto pins = parsePinText("P3.2/\\INT0\\\r\n\r\nVCC\r\nRST/VPD/X\r\n\\EA\nP1.0//T2");
  ASSERT_EQ(pins.size(), 5u);
  EXPECT_EQ(pins[0].a.text, "P3.2/INT0");
  EXPECT_EQ(pins[0].b.text, "INT0/P3.2");
  EXPECT_EQ(pins[0].a.bars, (std::vector<std::pair<size_t, size_t>>{{5, 9}}));
  EXPECT_EQ(pins[0].b.bars, (std::vector<std::pair<size_t, size_t>>{{0, 4}}));
  EXPECT_EQ(pins[1].a, pins[1].b);  // a single name reads the same everywhere
  EXPECT_EQ(pins[1].a.text, "VCC");
  EXPECT_EQ(pins[2].b.text, "RST/VPD/X");  // not a port name: as written on the left
  EXPECT_EQ(pins[2].a.text, "X/VPD/RST");
  EXPECT_EQ(pins[3].a.bars, (std::vector<std::pair<size_t, size_t>>{{0, 2}}));  // unclosed
  EXPECT_EQ(pins[4].b.text, "T2/P1.0");  // empty names dropped
}

TEST(PinText, IndexedEntriesRoundTripAndRejectDamage) {
  const auto entry = buildIndexedEntry({"A\r\nB", "", "C"});
  EXPECT_EQ(indexedText(entry, 0), "A\r\nB");
  EXPECT_EQ(indexedText(entry, 1), std::nullopt);
  EXPECT_EQ(indexedText(entry, 2), "C");
  EXPECT_EQ(indexedText(entry, 3), std::nullopt);  // past the table: the next text's bytes
  std::vector<uint8_t> damaged(entry.begin(), entry.begin() + 6);
  EXPECT_EQ(indexedText(damaged, 2), std::nullopt);
  EXPECT_EQ(indexedText({}, 0), std::nullopt);
  std::vector<uint8_t> wild = entry;
  wild[4] = 0xFF, wild[5] = 0xFF;  // text 0 points past the end
  EXPECT_EQ(indexedText(wild, 0), std::nullopt);
}

// The shipped entry is pin-names.txt as scripts/make-pin-names builds it.
TEST(PinText, TheShippedEntryMatchesItsSource) {
  std::ifstream in(std::string(VOR_SOURCE_DIR) + "/resources/pins/pin-names.txt");
  ASSERT_TRUE(in);
  std::map<unsigned, std::string> texts;
  std::vector<unsigned> current;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      std::istringstream indices(line.substr(1, line.find(']') - 1));
      current.clear();
      for (unsigned i; indices >> i;) current.push_back(i);
      continue;
    }
    for (unsigned i : current) texts[i] += (texts[i].empty() ? "" : "\r\n") + line;
  }
  std::vector<std::string> all(texts.rbegin()->first + 1);
  for (const auto& [i, text] : texts) all[i] = text;

  ResourceArchive archive;
  ASSERT_TRUE(archive.openEmbedded());
  const auto shipped = archive.extract(kPinTextEntry);
  ASSERT_TRUE(shipped);
  const std::vector<uint8_t> built = buildIndexedEntry(all);
  EXPECT_EQ(std::vector<uint8_t>(shipped->begin(), shipped->end()), built)
      << "run scripts/make-pin-names";
  // Every text has a line per pin of each package that uses it.
  for (const PackageEntry& e : packageTable()) {
    if (auto text = indexedText(*shipped, e.textIndex)) {
      EXPECT_EQ(parsePinText(*text).size(), e.pinCount) << kPackageNames[e.package];
    }
  }
  EXPECT_TRUE(indexedText(*shipped, findPackage(36, 18)->textIndex));  // DIP40
}

struct Expect {
  int number;
  Side side;
  int bandStart;
  int edge;
};

// H = 10, origin (200, 20): d = 30.
TEST(PinLayout, TwoSidedPinsRunDownTheLeftAndUpTheRight) {
  const PackageLayout l = layoutPackage(Shape::TwoSided, 8, 0, 10, 200, 20);
  EXPECT_EQ(l.width, 100);
  EXPECT_EQ(l.height, 40 + 60);
  EXPECT_TRUE(l.notchOnTop);
  EXPECT_EQ(l.notchX, 250);
  EXPECT_EQ(l.notchY, 20);
  const Expect expected[] = {{1, Side::Left, 50, 200},  {2, Side::Left, 60, 200},
                             {3, Side::Left, 70, 200},  {4, Side::Left, 80, 200},
                             {5, Side::Right, 80, 300}, {6, Side::Right, 70, 300},
                             {7, Side::Right, 60, 300}, {8, Side::Right, 50, 300}};
  ASSERT_EQ(l.pins.size(), 8u);
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(l.pins[i].number, expected[i].number);
    EXPECT_EQ(l.pins[i].line, expected[i].number - 1);
    EXPECT_EQ(l.pins[i].side, expected[i].side) << i;
    EXPECT_EQ(l.pins[i].bandStart, expected[i].bandStart) << i;
    EXPECT_EQ(l.pins[i].edge, expected[i].edge) << i;
  }
  // Half a turn: pin 5 at the top left, the notch at the bottom; another turn back.
  const int r = nextRotation(Shape::TwoSided, 8, 0);
  EXPECT_EQ(r, 4);
  const PackageLayout turned = layoutPackage(Shape::TwoSided, 8, r, 10, 200, 20);
  EXPECT_EQ(turned.pins[0].number, 5);
  EXPECT_EQ(turned.pins[4].number, 1);
  EXPECT_FALSE(turned.notchOnTop);
  EXPECT_EQ(turned.notchY, 120);
  EXPECT_EQ(nextRotation(Shape::TwoSided, 8, r), 0);
  EXPECT_TRUE(layoutPackage(Shape::TwoSided, 0, 0, 10, 200, 20).pins.empty());
}

TEST(PinLayout, FourSidedPinsGoRoundAndTheMarkFollowsPinOne) {
  const PackageLayout l = layoutPackage(Shape::FourSided, 8, 0, 10, 200, 20);
  EXPECT_EQ(l.width, 80);  // 8 * 10 / 4 + 2 * 30
  EXPECT_EQ(l.height, 80);
  const Expect expected[] = {{1, Side::Bottom, 230, 100}, {2, Side::Bottom, 240, 100},
                             {3, Side::Right, 60, 280},   {4, Side::Right, 50, 280},
                             {5, Side::Top, 240, 20},     {6, Side::Top, 230, 20},
                             {7, Side::Left, 50, 200},    {8, Side::Left, 60, 200}};
  for (size_t i = 0; i < 8; ++i) {
    EXPECT_EQ(l.pins[i].number, expected[i].number);
    EXPECT_EQ(l.pins[i].side, expected[i].side) << i;
    EXPECT_EQ(l.pins[i].bandStart, expected[i].bandStart) << i;
    EXPECT_EQ(l.pins[i].edge, expected[i].edge) << i;
  }
  // 16 pins: side 100, mark corners at x 235 or 255 and y 55 or 75; quarter turns move pin 1
  // (and its mark) from the bottom left to the top left, top right and bottom right.
  const int marks[4][2] = {{235, 75}, {235, 55}, {255, 55}, {255, 75}};
  int r = 0;
  for (int step = 0; step < 4; ++step) {
    const PackageLayout t = layoutPackage(Shape::FourSided, 16, r, 10, 200, 20);
    EXPECT_EQ(t.pins[0].number, 4 * step + 1) << step;
    EXPECT_EQ(t.markX, marks[step][0]) << step;
    EXPECT_EQ(t.markY, marks[step][1]) << step;
    r = nextRotation(Shape::FourSided, 16, r);
  }
  EXPECT_EQ(r, 0);
  EXPECT_EQ(nextRotation(Shape::FourSided, 8, 3), 0);  // not a quarter turn: back to the start
  // One quarter turn puts pin 1 at the top of the left side.
  const PackageLayout quarter = layoutPackage(Shape::FourSided, 8, 2, 10, 200, 20);
  EXPECT_EQ(quarter.pins[6].number, 1);
  EXPECT_EQ(quarter.pins[6].side, Side::Left);
  EXPECT_EQ(quarter.pins[6].bandStart, 50);
}

}  // namespace
}  // namespace vor::package
