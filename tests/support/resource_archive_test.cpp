// The resource archive reader: lookups, stored and deflated entries, the ZIP password, damaged
// archives, and the archive the build links into the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "support/ResourceArchive.h"

namespace vor {
namespace {

std::vector<uint8_t> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<uint8_t> fixture(const char* name) {
  return readFile(std::string(VOR_TEST_DATA_DIR) + "/support/" + name);
}

std::vector<uint8_t> bytes(const std::string& s) {
  return {s.begin(), s.end()};
}

// The contents the fixtures were made from (with a standard ZIP tool).
std::vector<uint8_t> res1() {
  std::string text;
  for (int i = 0; i < 200; ++i)
    text += "line " + std::to_string(i) + " of a text that compresses well\n";
  return bytes(text);
}
std::vector<uint8_t> res2() {
  std::vector<uint8_t> v(256);
  for (int i = 0; i < 256; ++i) v[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
  return v;
}
std::vector<uint8_t> res5() {
  std::string text;
  for (int i = 0; i < 20; ++i) text += "secret text, deflated\n";
  return bytes(text);
}
std::vector<uint8_t> res6() {
  std::vector<uint8_t> v(100, 0x5A);
  for (int i = 0; i < 100; ++i) v.push_back(static_cast<uint8_t>(i));
  return v;
}

std::optional<std::vector<uint8_t>> extracted(ResourceArchive& archive, const std::string& name) {
  auto entry = archive.extract(name);
  if (!entry) return std::nullopt;
  return std::vector<uint8_t>(entry->begin(), entry->end());
}

TEST(ResourceArchive, LooksUpEntriesWithoutRegardToCase) {
  std::vector<uint8_t> zip = fixture("plain.zip");
  ResourceArchive archive;
  ASSERT_TRUE(archive.open(zip));
  struct Case {
    const char* name;
    std::optional<std::vector<uint8_t>> want;
  } cases[] = {
      {"res1.bin", res1()},  // deflated
      {"RES1.BIN", res1()},  //
      {"res2.bin", res2()},  // stored, named "Res2.BIN" in the archive
      {"empty.bin", std::vector<uint8_t>{}},
      {"res3.bin", std::nullopt},  // missing
      {"res1", std::nullopt},      // names match whole
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(extracted(archive, c.name), c.want);
    EXPECT_EQ(archive.size(), c.want ? c.want->size() : 0u);
  }
}

TEST(ResourceArchive, NothingWithoutAnArchive) {
  ResourceArchive archive;
  EXPECT_FALSE(archive.extract("res1.bin").has_value());

  std::vector<uint8_t> zip = fixture("plain.zip");
  std::vector<uint8_t> garbage(zip.size(), 0x5A);
  std::vector<uint8_t> truncated(zip.begin(), zip.begin() + static_cast<long>(zip.size() / 2));
  for (const auto& bad : {garbage, truncated, std::vector<uint8_t>{}}) {
    EXPECT_FALSE(archive.open(bad));
    EXPECT_FALSE(archive.isOpen());
    EXPECT_FALSE(archive.extract("res1.bin").has_value());
  }

  // Opening again replaces the archive that was open.
  std::vector<uint8_t> locked = fixture("locked.zip");
  ASSERT_TRUE(archive.open(zip));
  ASSERT_TRUE(archive.open(locked, "fixture-pass"));
  EXPECT_FALSE(archive.extract("res1.bin").has_value());
  EXPECT_TRUE(archive.extract("res7.bin").has_value());
}

TEST(ResourceArchive, PasswordProtectedEntries) {
  std::vector<uint8_t> zip = fixture("locked.zip");
  struct Case {
    const char* password;
    bool readable;
  } cases[] = {{"fixture-pass", true}, {"fixture-pasS", false}, {"", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.password);
    ResourceArchive archive;
    ASSERT_TRUE(archive.open(zip, c.password));
    EXPECT_EQ(extracted(archive, "res5.bin"), c.readable ? std::optional(res5()) : std::nullopt);
    EXPECT_EQ(extracted(archive, "res6.bin"), c.readable ? std::optional(res6()) : std::nullopt);
    // An entry without encryption reads with any password.
    EXPECT_EQ(extracted(archive, "res7.bin"), bytes("not encrypted\n"));
  }
}

// Offset of the first occurrence of needle in haystack.
size_t find(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  auto it = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  return static_cast<size_t>(it - haystack.begin());
}

TEST(ResourceArchive, DamagedEntryGivesNothing) {
  std::vector<uint8_t> zip = fixture("plain.zip");
  // A flipped byte in the stored entry fails its CRC; one in the deflated entry's data fails
  // the inflation or the CRC. The other entries stay readable.
  std::vector<uint8_t> storedHit = zip;
  size_t stored = find(storedHit, res2());
  ASSERT_LT(stored, zip.size());
  storedHit[stored + 77] ^= 0x01;
  std::vector<uint8_t> deflatedHit = zip;
  size_t name = find(deflatedHit, bytes("res1.bin"));
  deflatedHit[name + 8 + 200] ^= 0x10;  // well inside the data after the local header

  ResourceArchive archive;
  ASSERT_TRUE(archive.open(storedHit));
  EXPECT_FALSE(archive.extract("res2.bin").has_value());
  EXPECT_EQ(archive.size(), 0u);
  EXPECT_EQ(extracted(archive, "res1.bin"), res1());
  ASSERT_TRUE(archive.open(deflatedHit));
  EXPECT_FALSE(archive.extract("res1.bin").has_value());
  EXPECT_EQ(extracted(archive, "res2.bin"), res2());
}

// Every entry the manifest lists is in the program's archive with its source's bytes.
TEST(EmbeddedArchive, HoldsEveryManifestEntry) {
  const std::string dir = std::string(VOR_SOURCE_DIR) + "/resources/";
  std::ifstream manifest(dir + "manifest.txt");
  ASSERT_TRUE(manifest.good());
  ResourceArchive archive;
  ASSERT_TRUE(archive.openEmbedded());
  int entries = 0;
  std::string line;
  while (std::getline(manifest, line)) {
    std::istringstream words(line);
    std::string name, source;
    if (!(words >> name) || name[0] == '#' || !(words >> source)) continue;
    SCOPED_TRACE(name);
    // "@build/..." entries are made by the build, beside its other outputs.
    const std::string built = "@build/";
    std::vector<uint8_t> want =
        source.rfind(built, 0) == 0
            ? readFile(std::string(VOR_RESOURCE_BUILD_DIR) + "/" + source.substr(built.size()))
            : readFile(dir + source);
    EXPECT_FALSE(want.empty());
    EXPECT_EQ(extracted(archive, name), want);
    ++entries;
  }
  EXPECT_GE(entries, 8);
}

TEST(EmbeddedArchive, TextsByName) {
  std::string notice = ResourceArchive::loadText("RES39.BIN");
  EXPECT_EQ(notice.rfind("VOR-ISP", 0), 0u);
  EXPECT_NE(ResourceArchive::loadText("res38.bin").find("注意事项"), std::string::npos);
  EXPECT_TRUE(ResourceArchive::loadText("res3.bin").empty());  // never present

  if (embeddedArchivePassword().empty()) GTEST_SKIP() << "archive built without a password";
  ResourceArchive wrong;
  ASSERT_TRUE(wrong.open(embeddedArchiveData(), embeddedArchivePassword() + "x"));
  EXPECT_FALSE(wrong.extract("res39.bin").has_value());
}

}  // namespace
}  // namespace vor
