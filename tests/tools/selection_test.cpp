// The selection table from the model table, and its filters.
#include <gtest/gtest.h>

#include "tools/selection/SelectionTable.h"

namespace vor::selection {
namespace {

// ROM size counts half kilobytes so that odd halves stay whole numbers: 16 stands for 8K, 120 for
// 60K, 3 for 1.5K. EEPROM is in plain bytes. Fields not set here keep the defaults of
// SelectionRecord.
SelectionRecord record(std::string name, int group, int voltageClass, uint32_t romHalfKb,
                       uint32_t eeprom = 0, bool iap = false) {
  SelectionRecord r;
  r.name = std::move(name);
  r.group = group;
  r.voltageClass = voltageClass;
  r.romHalfKb = romHalfKb;
  r.eepromBytes = eeprom;
  r.iap = iap;
  return r;
}

// Order matters: records of one group stand next to each other, with the class 1 part before its
// "-L" variant. Both the one-row-per-group results and the tint sequence below depend on this.
const std::vector<SelectionRecord> kRecords = {
    record("M1-8K", 0, 1, 16),
    record("M1-8K-L", 0, 2, 16),
    record("M2-12K-E2K", 2, 1, 24, 2048),
    record("M6a-60K", 10, 2, 120),
    record("M8-60K-E2K", 36, 1, 120, 2048),
    record("M8-60K-E2K-L", 36, 2, 120, 2048),
    record("M8d-8K-IAP", 58, 1, 16, 0, true),
};

std::vector<std::string> names(const SelectionFilter& filter) {
  std::vector<std::string> out;
  for (const SelectionRow& row : filterRecords(kRecords, filter)) out.push_back(row.record->name);
  return out;
}

TEST(SelectionFilter, Table) {
  // Replaces the default find text before applying the change. Filters built here give one row per
  // group, while the default filter lists variants too.
  auto with = [](auto change) {
    SelectionFilter f;
    f.find = "";
    change(f);
    return f;
  };
  struct Case {
    const char* what;
    SelectionFilter filter;
    std::vector<std::string> expected;
  };
  const Case kCases[] = {
      {"\"*\" shows every record, variants included",
       SelectionFilter{},
       {"M1-8K", "M1-8K-L", "M2-12K-E2K", "M6a-60K", "M8-60K-E2K", "M8-60K-E2K-L", "M8d-8K-IAP"}},
      {"\"*\" and a voltage class",
       [] {
         SelectionFilter f;
         f.voltageClass = 2;
         return f;
       }(),
       {"M1-8K-L", "M6a-60K", "M8-60K-E2K-L"}},
      {"part of a name, one per group",
       with([](SelectionFilter& f) { f.find = " 60k "; }),
       {"M6a-60K", "M8-60K-E2K"}},
      {"\"IAP\" also keeps the IAP parts",
       with([](SelectionFilter& f) { f.find = "iap"; }),
       {"M8d-8K-IAP"}},
      {"EEPROM required: sized EEPROM or IAP",
       with([](SelectionFilter& f) { f.eeprom = true; }),
       {"M2-12K-E2K", "M8-60K-E2K", "M8d-8K-IAP"}},
      {"ROM minimum in KB, with halves",
       with([](SelectionFilter& f) { f.romMinKb = 12; }),
       {"M2-12K-E2K", "M6a-60K", "M8-60K-E2K"}},
      {"the newer features need a group above 30",
       with([](SelectionFilter& f) { f.ice = true; }),
       {"M8-60K-E2K", "M8d-8K-IAP"}},
      {"unknown peripherals are never assumed present",
       with([](SelectionFilter& f) { f.adc = true; }),
       {}},
      {"a requirement and a voltage class",
       with([](SelectionFilter& f) {
         // M8-60K-E2K-L has 120 halves and class 2, yet it is not expected: a variant does not
         // stand in for its group's first record, which is class 1.
         f.romMinKb = 60;
         f.voltageClass = 2;
       }),
       {"M6a-60K"}},
  };
  for (const Case& c : kCases) EXPECT_EQ(names(c.filter), c.expected) << c.what;
}

TEST(SelectionFilter, EveryOtherGroupIsTinted) {
  const auto rows = filterRecords(kRecords, SelectionFilter{});
  std::vector<bool> tints;
  for (const SelectionRow& row : rows) tints.push_back(row.tinted);
  // The tint flips when the group changes, not on each row: groups 0, 0, 2, 10, 36, 36, 58 give
  // two plain, one tinted, one plain, two tinted, one plain.
  EXPECT_EQ(tints, (std::vector<bool>{false, false, true, false, true, true, false}));
}

TEST(SelectionTable, FromTheModelTableWithUnknownCellsEmpty) {
  const auto records = selectionRecords(ModelTable::shipped());
  ASSERT_FALSE(records.empty());
  const SelectionRecord* wide = nullptr;
  for (const SelectionRecord& r : records) {
    if (r.name == "M8-56K-E4K") wide = &r;
  }
  // Fatal on purpose, since the pointer is dereferenced next. It points into records, which must
  // stay alive and unchanged until the cells are read.
  ASSERT_NE(wide, nullptr);
  EXPECT_TRUE(wide->usbDownload);
  EXPECT_TRUE(wide->newerFeatures());
  const auto cells = cellTexts(*wide, Language::English);
  EXPECT_EQ(cells[0], "M8-56K-E4K");
  EXPECT_EQ(cells[2], "56K");
  EXPECT_EQ(cells[4], "4K");
  EXPECT_TRUE(cells[1].empty());   // no voltage figures
  EXPECT_TRUE(cells[3].empty());   // no SRAM size
  EXPECT_TRUE(cells[18].empty());  // no package or price
  EXPECT_TRUE(cells[19].empty());  // no status
  EXPECT_EQ(cellTexts(record("x", 0, 1, 3, 512), Language::English)[2], "1.5K");
  EXPECT_EQ(cellTexts(record("x", 0, 1, 3, 512), Language::English)[4], "0.5K");
  EXPECT_EQ(cellTexts(record("x", 0, 1, 3, 0, true), Language::English)[4], "IAP");
  // A dash means the part is known to have no EEPROM; an empty cell means the value is unknown.
  EXPECT_EQ(cellTexts(record("x", 0, 1, 3), Language::English)[4], "-");
}

}  // namespace
}  // namespace vor::selection
