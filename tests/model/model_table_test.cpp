// Loading a model table from text or files, the errors it reports, and the lookups.
#include <gtest/gtest.h>

#include <fstream>

#include "model/ModelTable.h"

namespace vor {
namespace {

constexpr std::string_view kHeader =
    "flags,name,magic,altMagic,codeSize,eepromSize,eepromBase,flashSpan,reservedTail,subCode\n";

// Families 7, 10 and 35 named, every other number empty.
std::string families() {
  std::string out = "family,displayName\n";
  for (int f = 0; f < kFamilyCount; ++f) {
    // Unnamed families still get a line, because the list must run through the numbers without a
    // gap. After the header, family f is on line f + 2.
    out += std::to_string(f) + ",";
    if (f == 7) out += "M6c-28K 系列";
    if (f == 10) out += "M6a-32K 系列";
    if (f == 35) out += "M8-4K 系列";
    out += "\n";
  }
  return out;
}

// Family 7 row (variant 0, baud 2), family 10 row, family 35 row with subCode 3.
constexpr std::string_view kRows =
    "0x01D003,M6c-28K,0xE510,0xE590,28672,0,0,0x8000,0,0\n"
    "0x029103,M6a-32K,0xE590,0,32768,4096,0,0x10000,0,0\n"
    "0x08C361,M8-4K,0xE510,0,4096,0,0,0x2000,7,3\n";

ModelLoadResult load(std::string_view rows, std::string_view fam = {}) {
  std::string models = std::string(kHeader) + std::string(rows);
  // An empty fam stands for the default list, so this helper can't be used to load an empty family
  // text.
  return ModelTable::loadText(models, fam.empty() ? families() : std::string(fam));
}

// Returns a reference into the result it is given, so callers keep that result in a named variable
// for as long as they use the table. On an error, ADD_FAILURE records the message first, and
// std::get then throws and ends the test.
const ModelTable& ok(const ModelLoadResult& r) {
  if (auto* e = std::get_if<ModelLoadError>(&r)) ADD_FAILURE() << e->toString();
  return std::get<ModelTable>(r);
}

TEST(ModelTableLoad, ReadsEveryFieldAndDecodesTheFlags) {
  const ModelLoadResult result = load(kRows);
  const ModelTable& t = ok(result);
  ASSERT_EQ(t.size(), 3u);
  const ModelRecord& r = t.rows()[0];
  EXPECT_EQ(r.name, "M6c-28K");
  EXPECT_EQ(r.magic, 0xE510);
  EXPECT_EQ(r.altMagic, 0xE590);
  EXPECT_EQ(r.codeSize, 28672u);
  EXPECT_EQ(r.flashSpan, 0x8000u);
  // The flags 0x01D003 split as follows: bits 14..21 give family 7, bits 8..10 give variant 0, and
  // the bits between them give baud scheme 2.
  EXPECT_EQ(r.family(), 7);
  EXPECT_EQ(r.baudScheme(), 2);
  EXPECT_EQ(r.protocolVariant(), 0);
  EXPECT_TRUE(r.selectable());
  EXPECT_TRUE(r.is5V());
  EXPECT_FALSE(r.isIap());
  const ModelRecord& m8 = t.rows()[2];
  // The key puts the sub-code above the 16-bit magic: 3 and 0xE510 make 0x3E510. Row 0 has the
  // same magic with sub-code 0, so the two keys differ.
  EXPECT_EQ(m8.key(), 0x3E510u);
  // The reserved tail is taken off the code size: 4096 - 7 = 4089 bytes.
  EXPECT_EQ(m8.usableCodeSize(), 4096u - 7);
  EXPECT_TRUE(m8.blocks64());
  EXPECT_TRUE(m8.rcTrimming());
  EXPECT_FALSE(m8.wakeupTimer());
  // The list stores only the Chinese form; the English one has the suffix exchanged.
  EXPECT_EQ(t.familyDisplayName(35, Language::English), "M8-4K Series");
  EXPECT_EQ(t.familyDisplayName(35, Language::Chinese), "M8-4K 系列");
  EXPECT_EQ(t.familyDisplayName(14, Language::English), "");
}

TEST(ModelTableLoad, AcceptsCrlfBlankLinesAndAByteOrderMark) {
  std::string models = "\xEF\xBB\xBF" + std::string(kHeader) + std::string(kRows) + "\n\n";
  // After the insertion pos is at the new '\r' and the '\n' is at pos + 1. Stepping by 2 passes
  // both; a smaller step would find the same '\n' again and never finish.
  for (std::size_t pos = 0; (pos = models.find('\n', pos)) != std::string::npos; pos += 2)
    models.insert(pos, "\r");
  const ModelLoadResult result = ModelTable::loadText(models, families());
  EXPECT_EQ(ok(result).size(), 3u);
}

TEST(ModelTableLookup, FindByStatusTakesEitherSignatureAndTheSubCode) {
  const ModelLoadResult result = load(kRows);
  const ModelTable& t = ok(result);
  // 0xE590 is row 0's altMagic and row 1's magic: the earlier row wins.
  EXPECT_EQ(t.findByStatus(0xE590, 0), &t.rows()[0]);
  EXPECT_EQ(t.findByStatus(0xE510, 0), &t.rows()[0]);
  EXPECT_EQ(t.findByStatus(0xE510, 3), &t.rows()[2]);
  // Both rows with magic 0xE510 are ruled out, since their sub-codes are 0 and 3. An unknown
  // sub-code doesn't fall back to a row that shares the signature.
  EXPECT_EQ(t.findByStatus(0xE510, 1), nullptr);
  EXPECT_EQ(t.findByStatus(0x1234, 0), nullptr);
  // Row 1 has sub-code 0 and altMagic 0, so a plain comparison would wrongly return it.
  EXPECT_EQ(t.findByStatus(0, 0), nullptr) << "altMagic 0 means none";
}

TEST(ModelTableLookup, ByNameIsExactAndByKeyGivesTheListIndex) {
  const ModelLoadResult result = load(kRows);
  const ModelTable& t = ok(result);
  EXPECT_EQ(t.findByName("M6a-32K"), &t.rows()[1]);
  EXPECT_EQ(t.findByName("m6a-32k"), nullptr);
  EXPECT_EQ(t.findByName("M6a-32"), nullptr);
  // A key lookup ignores altMagic. The value 0xE590 therefore gives row 1 here, while findByStatus
  // gives row 0 for it.
  EXPECT_EQ(t.indexOfKey(0xE590), 1);
  EXPECT_EQ(t.indexOfKey(0x3E510), 2);
  EXPECT_EQ(t.indexOfKey(0xE511), -1);
  EXPECT_EQ(t.findByKey(kRecentBranchKey), nullptr);
  EXPECT_EQ(t.indexOf(&t.rows()[2]), 2);
  EXPECT_EQ(t.indexOf(nullptr), -1);
}

struct BadCase {
  const char* what;
  std::string rows;
  int line;
  // Counted from 1 and pointing at the start of the field, not at the bad character within it.
  int column;
  const char* message;  // a part of the message
};

TEST(ModelTableLoad, ReportsTheFirstBadFieldWithLineAndColumn) {
  const std::string good = "0x029103,M6a-32K,0xE590,0,32768,4096,0,0x10000,0,0\n";
  // Columns follow from the text: "0x029103," takes 9 characters and "M6a-32K," takes 8, so magic
  // starts at column 18. A missing field is reported one past the end of the row (46), and an
  // extra one at its own start (49). In the empty name case the blank is skipped, so column 11 is
  // the comma after it. Each row has one fault, so that the order of the checks doesn't decide the
  // result.
  const std::vector<BadCase> cases = {
      {"bad hex digit", "0x029103,M6a-32K,0xE5G0,0,32768,0,0,0x10000,0,0\n", 2, 18,
       "magic: 'G' is not a hexadecimal digit"},
      {"bad decimal", good + "0x029103,M6a-8K,0xE591,0,8k,0,0,0x10000,0,0\n", 3, 26,
       "codeSize: 'k' is not a decimal digit"},
      {"empty number", "0x029103,M6a-32K,0xE590,,32768,0,0,0x10000,0,0\n", 2, 25,
       "altMagic: a number is missing"},
      {"too wide", "0x029103,M6a-32K,0x1E590,0,32768,0,0,0x10000,0,0\n", 2, 18,
       "magic: 0x1E590 is above 0xFFFF"},
      {"duplicate key", good + "0x029103,M6a-16K,0xE590,0,16384,0,0,0x10000,0,0\n", 3, 18,
       "key 0xE590 (subCode 0, magic 0xE590) is already used on line 2"},
      {"duplicate name", good + "0x029103,M6a-32K,0xE591,0,32768,0,0,0x10000,0,0\n", 3, 10,
       "\"M6a-32K\" is already used on line 2"},
      {"too few fields", "0x029103,M6a-32K,0xE590,0,32768,0,0,0x10000,0\n", 2, 46,
       "expected 10 fields, found 9"},
      {"too many fields", "0x029103,M6a-32K,0xE590,0,32768,0,0,0x10000,0,0,1\n", 2, 49,
       "expected 10 fields, found more"},
      {"unused flag bits", "0x40029103,M6a-32K,0xE590,0,32768,0,0,0x10000,0,0\n", 2, 1,
       "bits 22..31 must be 0"},
      {"variant 5", "0x029503,M6a-32K,0xE590,0,32768,0,0,0x10000,0,0\n", 2, 1,
       "protocol variant (bits 8..10) 5 is above 4"},
      {"family without a name", "0x039103,M6a-32K,0xE590,0,32768,0,0,0x10000,0,0\n", 2, 1,
       "family 14 has no display name"},
      {"family above 58", "0x3FC103,M6a-32K,0xE590,0,32768,0,0,0x10000,0,0\n", 2, 1,
       "family number (bits 14..21) 255 is above 58"},
      {"odd flash span", "0x029103,M6a-32K,0xE590,0,32768,0,0,0x9000,0,0\n", 2, 37,
       "flashSpan: must be"},
      {"code above span", "0x029103,M6a-32K,0xE590,0,32768,0,0,0x4000,0,0\n", 2, 27,
       "codeSize: must be above reservedTail and at most flashSpan"},
      {"empty name", "0x029103, ,0xE590,0,32768,0,0,0x10000,0,0\n", 2, 11, "name: it is empty"},
      {"key 1", "0x029103,M6a-32K,0x0001,0,32768,0,0,0x10000,0,0\n", 2, 18, "key 1 is reserved"},
      {"no rows", "", 2, 1, "the table has no rows"},
  };
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ModelLoadResult result = load(c.rows);
    const auto* e = std::get_if<ModelLoadError>(&result);
    // Stops the whole test, not just this case, because the lines below dereference e.
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->file, "models.csv");
    EXPECT_EQ(e->line, c.line);
    EXPECT_EQ(e->column, c.column);
    EXPECT_NE(e->message.find(c.message), std::string::npos) << e->message;
  }
}

TEST(ModelTableLoad, ChecksTheHeadersAndTheFamilyList) {
  auto error = [](const ModelLoadResult& r) { return std::get<ModelLoadError>(r); };
  ModelLoadError e = error(ModelTable::loadText("flags,name\n", families()));
  EXPECT_EQ(e.toString().substr(0, 15), "models.csv:1:1:");

  std::string fam = families();
  e = error(load(kRows, fam.substr(0, fam.rfind("58,"))));
  EXPECT_EQ(e.file, "families.csv");
  EXPECT_EQ(e.line, 60);
  EXPECT_NE(e.message.find("found 58"), std::string::npos) << e.message;

  std::string skipped = fam;
  skipped.replace(skipped.find("\n3,"), 3, "\n4,");
  e = error(load(kRows, skipped));
  EXPECT_EQ(e.line, 5);
  EXPECT_NE(e.message.find("expected family 3, found 4"), std::string::npos) << e.message;
}

TEST(ModelTableLoad, ReadsAUsersFilesAndNamesThemInErrors) {
  const std::string dir = VOR_TEST_DATA_DIR "/model/";
  ModelLoadResult good = ModelTable::loadFiles(dir + "user_models.csv", dir + "user_families.csv");
  EXPECT_EQ(ok(good).size(), 2u);
  EXPECT_NE(ok(good).findByName("M6a-30K-USER"), nullptr);

  ModelLoadResult bad = ModelTable::loadFiles(dir + "bad_models.csv", dir + "user_families.csv");
  ASSERT_TRUE(std::holds_alternative<ModelLoadError>(bad));
  // Errors from loadFiles carry the path as passed in, where loadText uses the fixed name
  // "models.csv".
  EXPECT_EQ(std::get<ModelLoadError>(bad).toString(),
            dir + "bad_models.csv:3:40: eepromSize: '.' is not a decimal digit");

  ModelLoadResult missing = ModelTable::loadFiles(dir + "absent.csv", dir + "user_families.csv");
  ASSERT_TRUE(std::holds_alternative<ModelLoadError>(missing));
  // A file that can't be opened has no position, so the text leaves out line and column.
  EXPECT_EQ(std::get<ModelLoadError>(missing).toString(), dir + "absent.csv: cannot be opened");
}

TEST(ShippedTableLookup, SignaturesOfTheEdgeCases) {
  const ModelTable& t = ModelTable::shipped();
  // A family-7 chip may report its second signature.
  const auto it = std::find_if(t.rows().begin(), t.rows().end(),
                               [](const ModelRecord& r) { return r.altMagic != 0; });
  ASSERT_NE(it, t.rows().end());
  // Also shows that no earlier row claims this value as its own magic, since the first match would
  // win.
  EXPECT_EQ(t.findByStatus(it->altMagic, 0), &*it);
  EXPECT_EQ(t.findByStatus(it->altMagic, 0)->magic, it->magic);
  // The sub-code decides between two rows sharing a signature.
  for (uint16_t magic : {uint16_t{0xF294}, uint16_t{0xF2D4}}) {
    const ModelRecord* old = t.findByStatus(magic, 0);
    const ModelRecord* newer = t.findByStatus(magic, 3);
    ASSERT_NE(old, nullptr);
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(old, newer);
    EXPECT_EQ(newer->family(), 35);
    EXPECT_EQ(t.findByStatus(magic, 1), nullptr);
  }
  // The placeholder signature belongs to the last row, so looking it up must not stop at an
  // earlier one.
  EXPECT_EQ(t.findByStatus(kNoSignatureMagic, 0), &t.rows().back());
  EXPECT_EQ(&ModelTable::shipped(), &t) << "loaded once";
}

}  // namespace
}  // namespace vor
