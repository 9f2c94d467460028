// The update-information file's version line and the comparison with our own version.
#include <gtest/gtest.h>

#include <string>

#include "support/UpdateCheck.h"

namespace vor {
namespace {

TEST(UpdateCheck, ReadsTheFirstVersionLine) {
  struct Case {
    const char* file;
    int major, minor;
    char letter;
  };
  const Case cases[] = {
      {"VER6.85", 6, 85, 0},
      {"  VER6.85A  ", 6, 85, 'A'},                       // trimmed first
      {"ver6.86", 6, 86, 0},                              // any case
      {"Ver 6.86B", 6, 86, 'B'},                          // a space before the number
      {"VER6.86 B", 6, 86, 0},                            // a space is no letter
      {"VER6.86\r\n", 6, 86, 0},                          // a CRLF file
      {"title\r\n\tVER6.90C\r\nVER9.9\r\n", 6, 90, 'C'},  // the first one counts
  };
  for (const Case& c : cases) {
    const auto version = findRemoteVersion(c.file);
    ASSERT_TRUE(version) << c.file;
    EXPECT_EQ(version->major, c.major) << c.file;
    EXPECT_EQ(version->minor, c.minor) << c.file;
    EXPECT_EQ(version->letter, c.letter) << c.file;
  }
}

TEST(UpdateCheck, NoVersionLineGivesNothing) {
  for (const char* file : {"", "\n\n", "<html>404</html>", "VE6.85", "XVER6.85", "VER", "VER6",
                           "VER6.", "VER.85", "VERx.y",
                           // the first VER line decides, even when it names no version
                           "news\nVERSION 2\nVER7.1"}) {
    EXPECT_FALSE(findRemoteVersion(file)) << file;
  }
}

TEST(UpdateCheck, ComparesMajorAndMinorOnly) {
  const int own = RemoteVersion{6, 85, 0}.number();
  struct Case {
    RemoteVersion remote;
    bool update;
  };
  const Case cases[] = {
      {{6, 85, 0}, false},        // the same
      {{6, 86, 0}, true},         // newer minor
      {{7, 0, 0}, true},          // newer major
      {{6, 84, 'Z'}, false},      // older
      {{6, 85, 'A'}, false},      // a letter alone never counts
      {{0, 0, 'A'}, false},       // 0: no version
      {{6, 256 + 85, 0}, false},  // each part is taken as its low byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(offersUpdate(c.remote, own), c.update) << c.remote.text();
  }
}

TEST(UpdateCheck, OwnNumberFromTheProjectVersion) {
  EXPECT_EQ(ownVersionNumber("6.85.3"), 6 * 256 + 85);
  EXPECT_EQ(ownVersionNumber("0.1.0"), 1);
  EXPECT_EQ(ownVersionNumber("0.1"), 1);
  EXPECT_EQ(ownVersionNumber("garbage"), 0);
  // The running program's version is below 1.0, so any release line at 1.0 or above is newer.
  EXPECT_TRUE(offersUpdate({1, 0, 0}, ownVersionNumber(VOR_VERSION)));
}

TEST(UpdateCheck, TextsAndReleaseAddress) {
  EXPECT_EQ(upgradeText({6, 86, 'A'}).en,
            "Found newer version: Ver6.86A\r\nPlease upgrade timely !");
  EXPECT_EQ(upgradeText({6, 86, 0}).en, "Found newer version: Ver6.86\r\nPlease upgrade timely !");
  EXPECT_EQ(upgradeText({6, 86, 0}).zh, "ISP下载软件有新版本: Ver6.86\r\n请及时更新软件 !");
  EXPECT_EQ(releaseArchiveAddress("https://example.org/rel/vorisp-", {6, 86, 'A'}),
            "https://example.org/rel/vorisp-6.86A.zip");
}

}  // namespace
}  // namespace vor
