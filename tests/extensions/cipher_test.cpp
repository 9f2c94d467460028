// The user key, the two ciphers and the encryption page's files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <set>

#include "extensions/Cipher.h"
#include "extensions/KeyFiles.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + name;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

UserKey newKey() {
  std::optional<UserKey> key = createUserKey();
  EXPECT_TRUE(key);
  return key.value_or(UserKey{});
}

TEST(UserKeys, NewKeysArePermutationsWithInverseAndDifferBetweenCalls) {
  UserKey a = newKey(), b = newKey();
  EXPECT_TRUE(isPermutation(a.p));
  EXPECT_TRUE(isPermutation(a.q));
  for (unsigned x = 0; x < 256; ++x) EXPECT_EQ(a.q[a.p[x]], x);
  EXPECT_NE(a.p, b.p);
  // K unwraps to the same key.
  std::optional<UserKey> back = UserKey::fromWrapped(a.k);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->p, a.p);
  EXPECT_EQ(back->q, a.q);
}

// A source that counts up shows that every draw is used and none is reduced with a bias: draws
// at or above the largest multiple of the bound are thrown away.
TEST(UserKeys, ShuffleDropsDrawsThatWouldBiasIt) {
  static unsigned calls;
  calls = 0;
  auto alwaysTop = [](uint8_t* out, size_t n) {
    ++calls;
    // 0xFFFF is above the largest multiple of every bound 3..256 except powers of two: the first
    // draw for such a bound is dropped, the next (0) is taken.
    for (size_t i = 0; i < n; ++i) out[i] = calls % 2 ? 0xFF : 0x00;
    return true;
  };
  std::optional<UserKey> key = createUserKey(alwaysTop);
  ASSERT_TRUE(key);
  EXPECT_TRUE(isPermutation(key->p));
  EXPECT_GT(calls, 255u);  // some draws were thrown away
  EXPECT_FALSE(createUserKey([](uint8_t*, size_t) { return false; }));
}

TEST(UserKeys, FixedWrappingTableAndRoundTrips) {
  const KeyBytes& w = wrapTable();
  EXPECT_EQ(w[0], 0xCA);  // rotl3(89) = rotl3(0x59)
  EXPECT_EQ(w[1], 0x00);  // rotl3(0x00): 167 + 89 = 256
  EXPECT_TRUE(isPermutation(w));
  for (unsigned i = 0; i < 256; ++i) EXPECT_EQ(unwrapTable()[w[i]], i);
  Bytes data = {0, 1, 2, 0xFF, 0x80, 0x3C, 0x3D, 7, 7, 7};
  for (uint8_t step : {kKeyStep, kDataStep}) EXPECT_EQ(unwrap(wrap(data, step), step), data);
  EXPECT_NE(wrap(data, kKeyStep), wrap(data, kDataStep));
  EXPECT_FALSE(UserKey::fromWrapped(Bytes(256, 0)));  // unwraps to no permutation
}

TEST(UserKeys, CodeCipherChainsAndRoundTrips) {
  UserKey key = newKey();
  Bytes plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 31);
  Bytes c1 = encryptCode(key, plain);
  EXPECT_EQ(c1, encryptCode(key, plain));
  EXPECT_EQ(decryptCode(key, c1), plain);
  Bytes changed = plain;
  changed[10] ^= 1;
  Bytes c2 = encryptCode(key, changed);
  EXPECT_TRUE(std::equal(c1.begin(), c1.begin() + 10, c2.begin()));
  EXPECT_NE(c1[10], c2[10]);
  size_t differing = 0;
  for (size_t i = 11; i < c1.size(); ++i) differing += c1[i] != c2[i];
  EXPECT_GT(differing, 200u);  // the chaining state carries the change on
  EXPECT_NE(decryptCode(newKey(), c1), plain);
  EXPECT_TRUE(encryptCode(key, Bytes{}).empty());
}

TEST(UserKeys, KeyTextLayout) {
  KeyBytes k{};
  for (unsigned i = 0; i < 256; ++i) k[i] = static_cast<uint8_t>(i);
  std::string text = keyText(k);
  EXPECT_EQ(text.substr(0, 49), "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\r\n");
  EXPECT_EQ(text.substr(text.size() - 6), " FE FF");
  EXPECT_EQ(text.size(), 256u * 3 - 1 + 15);  // 15 line breaks of two characters for 15 blanks
}

TEST(KeyFiles, OnlyExactlyTheBytesOfAKeyLoad) {
  UserKey key = newKey();
  std::string k(key.k.begin(), key.k.end());
  struct Case {
    std::string name, bytes;
    bool loads;
  };
  for (const Case& c :
       {Case{"k256.k", k, true}, Case{"k255.k", k.substr(0, 255), false},
        Case{"k257.k", k + "x", false}, Case{"zero.k", std::string(256, 0), false}}) {
    SCOPED_TRACE(c.name);
    writeFile(tempPath(c.name), c.bytes);
    EXPECT_EQ(loadKeyFile(tempPath(c.name)).has_value(), c.loads);
  }
  EXPECT_FALSE(loadKeyFile(tempPath("missing.k")));
  EXPECT_FALSE(loadKeyFile(::testing::TempDir()));  // a folder
  EXPECT_EQ(openFileFailed("a.k").en, "Open file \"a.k\" failed !\r\n");
  EXPECT_EQ(saveFileFailed("a.k").zh, "保存文件 \"a.k\" 失败 !\r\n");
}

TEST(KeyFiles, SavedAgainUnchangedAndForTheOwnerOnly) {
  UserKey key = newKey();
  const std::string first = tempPath("first.k"), second = tempPath("second.k");
  std::remove(first.c_str());
  std::remove(second.c_str());
  ASSERT_TRUE(saveKeyFile(first, key));
  std::optional<UserKey> loaded = loadKeyFile(first);
  ASSERT_TRUE(loaded);
  ASSERT_TRUE(saveKeyFile(second, *loaded));
  EXPECT_EQ(readFile(first), readFile(second));
  struct stat st {};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A replaced file that others could read loses their access.
  ::chmod(second.c_str(), 0644);
  ASSERT_TRUE(saveKeyFile(second, key));
  ASSERT_EQ(::stat(second.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST(KeyFiles, HexSourceIsEncryptedAsItsImage) {
  UserKey key = newKey();
  const std::string hex = tempPath("src.hex"), bin = tempPath("src.bin");
  writeFile(hex, ":0400000001020304F2\r\n:00000001FF\r\n");
  writeFile(bin, std::string("\x01\x02\x03\x04", 4));
  auto fromHex = readSourceFile(hex, nullptr);
  auto fromBin = readSourceFile(bin, nullptr);
  ASSERT_TRUE(fromHex && fromBin);
  EXPECT_EQ(*fromHex, *fromBin);
  EXPECT_EQ(encodeBytes(EncodeMode::UserKey, key, *fromHex), encryptCode(key, *fromBin));
  EXPECT_EQ(encodeBytes(EncodeMode::Internal, key, *fromBin), wrap(*fromBin, kDataStep));
  std::string why;
  EXPECT_FALSE(readSourceFile(tempPath("none.hex"), &why));
  EXPECT_FALSE(why.empty());
}

}  // namespace
}  // namespace vor
