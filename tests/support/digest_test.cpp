// Downloaded files against a published SHA-256 digest list, and the digest over pieces.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/Digest.h"
#include "support/Sha256.h"

namespace vor {
namespace {

// The digest of the three bytes "abc", which the file test below writes to disk. kEmpty is the
// digest of no input at all, so in these lists it serves as a valid digest that belongs to another
// file.
constexpr const char* kAbc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kEmpty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

TEST(Sha256, PiecesGiveTheSameDigest) {
  std::vector<uint8_t> data(1000);
  // 31 is odd, so the byte values repeat only after 256 positions. Neighbouring 64-byte blocks
  // therefore differ, and a block lost, repeated or swapped changes the digest.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 31 + 7);
  const std::string whole = sha256Hex(data);
  // SHA-256 works on 64-byte blocks: 1 and 3 fill a block slowly, 63 to 65 end just before, on and
  // after its edge, and 500 covers several blocks in one call.
  for (size_t piece : {1u, 3u, 63u, 64u, 65u, 500u}) {
    Sha256 hash;
    // The last piece is cut to what is left: with 63, fifteen pieces cover 945 bytes and the
    // sixteenth holds 55.
    for (size_t at = 0; at < data.size(); at += piece)
      hash.add(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    EXPECT_EQ(hash.finishHex(), whole) << piece;
  }
}

TEST(Digest, FindsTheNamedFilesDigest) {
  // The digits of kAbc in capitals. The result is compared with the lower-case kAbc, so the lookup
  // has to return lower case whatever the list uses.
  const std::string upper = "BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD";
  struct Case {
    std::string list;
    const char* name;
    bool found;
  };
  // A name has to match whole, apart from a leading "*" or "./". In the row with two entries the
  // wrong digest comes first, so taking the first digest in the list would fail.
  const Case cases[] = {
      {std::string(kAbc) + "  vorisp-6.86.zip\n", "vorisp-6.86.zip", true},
      {std::string(kAbc) + " *vorisp-6.86.zip\r\n", "vorisp-6.86.zip", true},  // binary mode
      {std::string(kAbc) + "  ./vorisp-6.86.zip", "vorisp-6.86.zip", true},
      {upper + "  guide.pdf\n", "guide.pdf", true},
      {"SHA256 (guide.pdf) = " + std::string(kAbc) + "\n", "guide.pdf", true},  // BSD form
      {"# digests\n" + std::string(kEmpty) + "  other.zip\n" + kAbc + "  guide.pdf\n", "guide.pdf",
       true},
      {std::string(kAbc) + "  guide.pdf.old\n", "guide.pdf", false},
      {std::string(kAbc) + "  sub/guide.pdf\n", "guide.pdf", false},
      {std::string(kAbc).substr(1) + "  guide.pdf\n", "guide.pdf", false},  // 63 digits
      {"<html>not found</html>", "guide.pdf", false},
  };
  for (const Case& c : cases) {
    const auto digest = findPublishedDigest(c.list, c.name);
    EXPECT_EQ(digest.has_value(), c.found) << c.list;
    // EXPECT_EQ does not end the test, so the optional is tested before it is read; rows without a
    // match have nothing to compare.
    if (digest) {
      EXPECT_EQ(*digest, kAbc) << c.list;
    }
  }
}

TEST(Digest, ChecksAFileAgainstTheList) {
  // The process id in the name keeps test runs going on at the same time out of each other's
  // directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("vor-digest-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string path = (dir / "guide.pdf").string();
  // The temporary stream is closed at the end of this statement, so the three bytes are on disk
  // before the first check reads them.
  std::ofstream(path, std::ios::binary) << "abc";

  const std::string list = std::string(kAbc) + "  guide.pdf\n" + kEmpty + "  tool.zip\n";
  EXPECT_EQ(checkPublishedDigest(path, list, "guide.pdf").verdict, DigestVerdict::Match);

  // The same file is checked under another listed name: its content hashes to kAbc while the list
  // gives kEmpty for tool.zip.
  const DigestCheck wrong = checkPublishedDigest(path, list, "tool.zip");
  EXPECT_EQ(wrong.verdict, DigestVerdict::Mismatch);
  EXPECT_EQ(wrong.actual, kAbc);
  EXPECT_EQ(wrong.expected, kEmpty);
  EXPECT_NE(digestFailureText(wrong, path).en.find("deleted"), std::string::npos);

  EXPECT_EQ(checkPublishedDigest(path, list, "other.pdf").verdict, DigestVerdict::NotListed);
  // guide.pdf is in the list, so the verdict comes from the file that cannot be opened and not
  // from the lookup.
  const DigestCheck gone = checkPublishedDigest((dir / "none").string(), list, "guide.pdf");
  EXPECT_EQ(gone.verdict, DigestVerdict::Unreadable);
  EXPECT_NE(digestFailureText(gone, "none").en.find("No such file"), std::string::npos);
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace vor
