// The shipped model table against the rules its users rely on: family layout, flag sub-fields,
// size rules and the signatures that other parts of the program name directly.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "model/FamilyCodes.h"
#include "model/ModelTable.h"

namespace vor {
namespace {

// Compares the shipped rows with a hand-kept rule per family, so an accidental edit to the table
// fails a test. Consecutive rows are first gathered into groups, and group i is then matched with
// rule i, which makes the order of the rules part of the check. The other tests walk the whole
// table for sizes, unique names and keys, and particular models looked up by key or name. A
// deliberate change to the table usually needs the matching rule or count changed with it.
struct FamilyRule {
  unsigned family;
  std::string_view code;
  std::size_t rows;
  // The exact set of protocol variants in the family: each must occur in some row, and no other
  // may.
  std::set<unsigned> variants;
  unsigned baud;
  // The exact set of values that bits 0..7 of the flags take in the family.
  std::set<unsigned> lowBytes;
  uint32_t flashSpan;
  unsigned reservedTail;
};

// In table order.
const std::vector<FamilyRule> kRules = {
    {58, "M8d", 8, {3}, 1, {0xAF}, 0x10000, 7},
    {36,
     "M8",
     64,
     {3, 4},
     1,
     {0xA0, 0xA1, 0xA2, 0xA3, 0xAC, 0xAD, 0xAE, 0xAF, 0xBC, 0xBD, 0xBE, 0xBF},
     0x10000,
     7},
    {38, "M8", 60, {3, 4}, 1, {0xA0, 0xA1, 0xA2, 0xA3, 0xAC, 0xAE, 0xBC, 0xBE}, 0x10000, 7},
    {37, "M8", 8, {3}, 1, {0xA1, 0xA3, 0xA5, 0xA7}, 0x10000, 7},
    {42, "M8b", 10, {3}, 1, {0xE2, 0xE6}, 0x2000, 7},
    {43, "M8b", 6, {3, 4}, 1, {0xA3, 0xA7, 0xB7}, 0x2000, 7},
    {44, "M8b", 4, {3, 4}, 1, {0xA3, 0xA7, 0xB7}, 0x8000, 7},
    {45, "M8b", 6, {3, 4}, 1, {0xA3, 0xA7, 0xB7}, 0x4000, 7},
    {46, "M8b", 8, {3, 4}, 1, {0xA3, 0xA7, 0xB7}, 0x4000, 7},
    {48, "M8b", 2, {3}, 1, {0xA3}, 0x10000, 7},
    {49, "M8b", 1, {3}, 1, {0xA3}, 0x10000, 7},
    {50, "M8b", 2, {3}, 1, {0xA3}, 0x10000, 7},
    {51, "M8b", 2, {3}, 1, {0xA3}, 0x10000, 7},
    {47, "M8c", 10, {3, 4}, 1, {0xA3, 0xA7, 0xAE, 0xB7}, 0x10000, 7},
    {41, "M8b", 7, {3, 4}, 0, {0xE3, 0xE7, 0xF7}, 0x2000, 7},
    {35,
     "M8",
     28,
     {3, 4},
     0,
     {0x61, 0x63, 0x65, 0x67, 0x75, 0x77, 0xE1, 0xE3, 0xE5, 0xE7, 0xF5, 0xF7},
     0x2000,
     7},
    {32, "M8a", 2, {2}, 0, {0xE1, 0xE3}, 0x2000, 7},
    {33, "M8", 6, {2, 4}, 0, {0xE1, 0xE3, 0xE5, 0xE7, 0xF5, 0xF7}, 0x2000, 7},
    {10, "M6a", 136, {1}, 2, {0x01, 0x03, 0x05, 0x07, 0x15, 0x17}, 0x10000, 0},
    {11, "M3", 64, {1}, 2, {0x01, 0x03, 0x05, 0x07, 0x15, 0x17}, 0x4000, 0},
    {13, "M4", 42, {1}, 2, {0x81, 0x83, 0x85, 0x87, 0x91, 0x93, 0x95, 0x97}, 0x2000, 0},
    {12, "M4", 112, {1}, 2, {0x81, 0x83, 0x85, 0x87, 0x95, 0x97}, 0x10000, 0},
    {9, "M6b", 36, {1}, 2, {0x01, 0x03, 0x11, 0x13, 0x15, 0x17}, 0x2000, 0},
    {21, "M5", 12, {1}, 2, {0x01, 0x03, 0x05, 0x07}, 0x2000, 7},
    {8, "M6d", 52, {1}, 2, {0x01, 0x03, 0x05, 0x07, 0x15, 0x17}, 0x8000, 0},
    {20, "M7", 6, {1}, 2, {0x01, 0x03, 0x05, 0x07}, 0x8000, 7},
    {7, "M6c", 44, {0}, 2, {0x01, 0x03, 0x05, 0x07}, 0x8000, 0},
    {6, "M6e", 20, {0}, 2, {0x01, 0x03}, 0x2000, 0},
    {2, "M2", 14, {0}, 3, {0x01, 0x03}, 0x4000, 0},
    {3, "M2", 20, {0}, 3, {0x01, 0x03}, 0x10000, 0},
    {4, "M2", 20, {0}, 3, {0x01, 0x03}, 0x10000, 0},
    {0, "M1", 7, {0}, 3, {0x03}, 0x4000, 0},
    {1, "M1", 10, {0}, 3, {0x03}, 0x10000, 0},
    {16, "M1", 8, {1}, 3, {0x01, 0x03}, 0x4000, 7},
    {17, "M1", 12, {1}, 3, {0x01, 0x03}, 0x10000, 7},
    {5, "M1", 1, {0}, 3, {0x03}, 0x10000, 0},
};

// Families that mix in variant 4 rows; they are the ones whose rule above lists variant 4. A
// change to one list needs the same change in the other.
const std::set<unsigned> kVariant4Families = {33, 35, 36, 38, 41, 43, 44, 45, 46, 47};

const ModelTable& table() {
  return ModelTable::shipped();
}

// The rows of each family, checked to be one contiguous group per family.
std::vector<std::pair<unsigned, std::vector<const ModelRecord*>>> groups() {
  std::vector<std::pair<unsigned, std::vector<const ModelRecord*>>> out;
  for (const ModelRecord& r : table().rows()) {
    // A new group starts whenever the family changes. A family whose rows are split into two
    // places therefore gives two groups, and the group count no longer equals the rule count.
    if (out.empty() || out.back().first != r.family()) out.push_back({r.family(), {}});
    out.back().second.push_back(&r);
  }
  return out;
}

TEST(ShippedTable, HasTheFamiliesInOrderWithTheirRowCounts) {
  ASSERT_EQ(table().size(), 850u);
  const auto g = groups();
  // Must be an ASSERT, because the loop below uses one index for both lists.
  ASSERT_EQ(g.size(), kRules.size()) << "a family is split or missing";
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    EXPECT_EQ(g[i].first, kRules[i].family) << "group " << i;
    EXPECT_EQ(g[i].second.size(), kRules[i].rows) << "family " << kRules[i].family;
  }
  // size() doesn't count the blank record that closes the table, so it is reached through data()
  // and not by indexing rows().
  const ModelRecord& terminator = table().rows().data()[table().size()];
  EXPECT_TRUE(terminator.name.empty());
  EXPECT_EQ(terminator.flags, 0u);
  EXPECT_EQ(terminator.magic, 0u);
}

TEST(ShippedTable, FlagSubFieldsFollowTheFamilyRules) {
  const auto g = groups();
  for (std::size_t i = 0; i < kRules.size(); ++i) {
    const FamilyRule& rule = kRules[i];
    SCOPED_TRACE("family " + std::to_string(rule.family));
    EXPECT_EQ(familyCode(rule.family), rule.code);
    std::set<unsigned> variants, lowBytes;
    for (const ModelRecord* r : g[i].second) {
      SCOPED_TRACE(r->name);
      variants.insert(r->protocolVariant());
      lowBytes.insert(r->flags & 0xFF);
      EXPECT_EQ(r->baudScheme(), rule.baud);
      EXPECT_EQ(r->flashSpan, rule.flashSpan);
      EXPECT_EQ(r->reservedTail, rule.reservedTail);
      // The mask covers bits 22..31, which the loader also requires to be 0.
      EXPECT_EQ(r->flags & 0xFFC00000u, 0u);
      EXPECT_EQ(r->rcTrimming(), rule.family >= 32);
      EXPECT_EQ(r->subCode, rule.family == 35 ? 3 : 0);
      if (kVariant4Families.count(rule.family)) {
        // Compares two truth values, so it holds in both directions: variant 4 requires fixed
        // options, and fixed options require variant 4.
        EXPECT_EQ(r->protocolVariant() == 4, r->fixedOptions());
      } else {
        EXPECT_NE(r->protocolVariant(), 4);
      }
      // Bit 3 of the flags. It is set in 0xAF and clear in 0xA3, for example.
      const bool reserved = (r->flags & 0x08) != 0;
      if (rule.family == 58) {
        EXPECT_TRUE(reserved);
      }
      // Together with the check above this gives three cases: family 58 must have the bit,
      // families 36, 38 and 47 may have it, and all others must not.
      if (!std::set<unsigned>{36, 38, 47, 58}.count(rule.family)) {
        EXPECT_FALSE(reserved);
      }
      EXPECT_TRUE(r->altMagic == 0 || rule.family == 7);
    }
    // Comparing whole sets also catches a listed value that no row uses any more, which the checks
    // per row can't see.
    EXPECT_EQ(variants, rule.variants);
    EXPECT_EQ(lowBytes, rule.lowBytes);
  }
}

TEST(ShippedTable, SizesFollowTheAreaRules) {
  int iapWithEeprom = 0;
  for (const ModelRecord& r : table().rows()) {
    SCOPED_TRACE(r.name);
    const unsigned f = r.family();
    // In these families the EEPROM area starts where the code ends, so a row with codeSize 0x1000
    // and an EEPROM needs eepromBase 0x1000. Elsewhere, and in rows without an EEPROM, the base is
    // 0.
    const bool followsCode = f <= 4 || f == 16 || f == 17;
    EXPECT_EQ(r.eepromBase, followsCode && r.eepromSize != 0 ? r.codeSize : 0u);
    if (r.isIap() && r.eepromSize != 0) {
      // IAP rows normally have no separate EEPROM size. Family 8 holds the exceptions, and the
      // count after the loop fixes them at three.
      EXPECT_EQ(f, 8u);
      ++iapWithEeprom;
    }
    // Keeps the top 2048 bytes of the span free. With the smallest span, 0x2000, code and EEPROM
    // together may take 8192 - 2048 = 6144 bytes. The unsigned subtraction can't wrap, as no
    // family's span is below that.
    EXPECT_LE(r.codeSize + r.eepromSize, r.flashSpan - 2048) << "no room for the boot loader";
    EXPECT_EQ(r.codeSize % 1024, 0u);
    EXPECT_EQ(r.eepromSize % 1024, 0u);
    // The size choices must not offer "0KB".
    if (followsCode && r.eepromSize == 0) {
      EXPECT_GE(r.codeSize, 2048u);
    }
    if (r.eepromSize != 0 && !r.fixedOptions() && f <= 25) {
      EXPECT_GE(r.eepromSize, 2048u);
    }
  }
  EXPECT_EQ(iapWithEeprom, 3);
}

TEST(ShippedTable, NamesAndKeysAreUniqueAndKeyOneIsFree) {
  std::set<std::string> names;
  std::set<ModelKey> keys;
  std::map<uint16_t, std::set<unsigned>> subCodesByMagic;
  for (const ModelRecord& r : table().rows()) {
    // insert() returns false in second when the value is already in the set, so the failure names
    // the later of the two rows.
    EXPECT_TRUE(names.insert(r.name).second) << r.name;
    EXPECT_TRUE(keys.insert(r.key()).second) << r.name;
    EXPECT_LE(r.name.size(), 31u);
    subCodesByMagic[r.magic].insert(r.subCode);
  }
  // Key 1 marks the recent branch in the family tree, so a model using it couldn't be told from
  // that node.
  EXPECT_FALSE(keys.count(kRecentBranchKey));
  std::map<uint16_t, std::set<unsigned>> shared;
  for (const auto& [magic, subCodes] : subCodesByMagic)
    if (subCodes.size() > 1) shared[magic] = subCodes;
  // Two signatures are shared, each by sub-codes 0 and 3. For these the magic alone doesn't
  // identify a row, though the keys still differ: 0xF294 and 0x3F294.
  const std::map<uint16_t, std::set<unsigned>> expected = {{0xF294, {0, 3}}, {0xF2D4, {0, 3}}};
  EXPECT_EQ(shared, expected);
}

TEST(ShippedTable, HoldsTheSignaturesOtherPartsName) {
  const ModelRecord* def = table().findByKey(kDefaultModelKey);
  ASSERT_NE(def, nullptr);
  EXPECT_TRUE(def->selectable());
  EXPECT_TRUE(def->is5V());
  const ModelRecord* def3V = table().findByKey(0xF4C9);
  ASSERT_NE(def3V, nullptr);
  EXPECT_TRUE(def3V->selectable());
  EXPECT_FALSE(def3V->is5V());
  // Families 36 and 38 have sub-code 0, so these keys are equal to the plain signatures.
  for (ModelKey key : {0xF449u, 0xF44Bu, 0xF44Cu, 0xF4C9u, 0xF4CBu, 0xF4CCu, 0xF56Cu}) {
    const ModelRecord* r = table().findByKey(key);
    ASSERT_NE(r, nullptr) << std::hex << key;
    EXPECT_TRUE(r->family() == 36 || r->family() == 38) << r->name;
  }
  // The boards themselves are never offered for selection.
  for (std::string_view board : {"B2-5V", "B3-5V", "B2-3V", "B3-3V", "B3X"}) {
    const ModelRecord* r = table().findByName(board);
    ASSERT_NE(r, nullptr) << board;
    EXPECT_FALSE(r->selectable()) << board;
  }
  for (ModelKey key : {0xF569u, 0xF56Au}) {
    const ModelRecord* r = table().findByKey(key);
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(r->selectable());
    EXPECT_EQ(r->flashSpan, 0x10000u) << "the emulator image needs the whole 64 KB";
  }
  const ModelRecord& last = table().rows().back();
  EXPECT_EQ(last.family(), 5);
  EXPECT_EQ(last.magic, kNoSignatureMagic);
  // The placeholder may occur once only, since a second row with it and the same sub-code would
  // repeat the key.
  EXPECT_EQ(std::count_if(table().rows().begin(), table().rows().end(),
                          [](const ModelRecord& r) { return r.magic == kNoSignatureMagic; }),
            1);
}

TEST(ShippedTable, FamilyDisplayNamesNameARepresentativeModel) {
  std::set<unsigned> withRows;
  for (const ModelRecord& r : table().rows()) withRows.insert(r.family());
  std::set<std::string> seen;
  for (unsigned f = 0; f < kFamilyCount; ++f) {
    const std::string_view name = table().familyName(f);
    SCOPED_TRACE("family " + std::to_string(f));
    if (!withRows.count(f)) {
      // A name without rows would be a leftover, as the tree makes no node for a family with
      // nothing to select.
      EXPECT_TRUE(name.empty());
      continue;
    }
    // Must stop the test on failure, because the next line cuts the suffix off by length without
    // looking at it.
    ASSERT_TRUE(name.ends_with(" 系列"));
    // Both sizes are in bytes, so the multibyte suffix is removed whole: "M6c-28K 系列" becomes
    // "M6c-28K".
    const std::string model(name.substr(0, name.size() - std::string_view(" 系列").size()));
    const ModelRecord* r = table().findByName(model);
    ASSERT_NE(r, nullptr) << model;
    // Finding the model isn't enough: a name copied from another family's line would pass the
    // lookup and fail here.
    EXPECT_EQ(r->family(), f);
    EXPECT_TRUE(seen.insert(std::string(name)).second) << "two families would share a tree node";
  }
}

}  // namespace
}  // namespace vor
