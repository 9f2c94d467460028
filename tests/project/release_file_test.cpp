// Release programs: the release block's bytes, the trailer, finding the project in a release
// read as data, damaged and cut-off releases, and writing one to disk.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "ProjectFixture.h"
#include "extensions/Cipher.h"
#include "project/ReleaseExtras.h"
#include "project/ReleaseFile.h"

namespace vor {
namespace {

namespace fs = std::filesystem;
using namespace vor::test;

// The path carries only the process id, so two TempDirs alive in one process would share, and on
// destruction delete, the same directory; each test keeps just one.
struct TempDir {
  fs::path path = fs::temp_directory_path() / ("vor_release_" + std::to_string(::getpid()));
  TempDir() {
    // Leftovers of an earlier process with the same id must go first, because one test expects
    // exactly one entry in the directory.
    fs::remove_all(path);
    fs::create_directories(path);
  }
  ~TempDir() { fs::remove_all(path); }
  std::string file(const char* name) const { return (path / name).string(); }
};

// A file that can't be opened yields an empty vector rather than an error, so a caller comparing
// two files must also check that one isn't empty.
std::vector<uint8_t> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Truncation matters when a shorter copy replaces a longer file: without it the old tail, trailer
// included, would survive.
void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Stands in for the release program: an ELF header and some bytes.
std::vector<uint8_t> fakeProgram() {
  // The length 3001 isn't a multiple of four, so a payload appended to it starts at an unaligned
  // offset.
  std::vector<uint8_t> p = pattern(3001, 5);
  p[0] = 0x7F;
  p[1] = 'E';
  p[2] = 'L';
  p[3] = 'F';
  return p;
}

// The values are distinct where it matters, so swapped fields show up in the byte comparison. The
// colour 0x0000FF, for instance, must appear there as decimal 255.
ReleaseBlock sampleBlock() {
  ReleaseBlock b;
  b.title = "Upgrade Tool";
  b.buttonCaption = "Upgrade";
  b.incrementName = "Device ID";
  b.helpText = "";
  b.minBaudIndex = 1;
  b.maxBaudIndex = 9;
  b.repeatDelayIndex = 2;
  b.incrementColor = 0x0000FF;
  b.repeatCaption = "Re-Upgrade";
  b.modelName = "M8-6K-E2K";
  b.incrementName2 = "Device ID2";
  b.releaseId = "{01DA0000DEADBEEF}";
  return b;
}

// Each text ends in a zero byte and an empty one still keeps its place, as the empty help text
// does after "Device ID". The four numbers share one text, "1,9,2,255". The explicit lengths 35,
// 33 and 34 are needed because a plain C string would stop at the first zero; with no icon the
// block is exactly those 102 bytes.
TEST(ReleaseBlock, BytesAreSixteenTextsInTheirOrder) {
  const std::vector<uint8_t> bytes = encodeReleaseBlock(sampleBlock());
  const std::string expected = std::string("EN\0Upgrade Tool\0Upgrade\0Device ID\0\0", 35) +
                               std::string("1,9,2,255\0Re-Upgrade\0\0\0M8-6K-E2K\0", 33) +
                               std::string("Device ID2\0{01DA0000DEADBEEF}\0\0\0\0\0", 34);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);

  ReleaseBlock zh = sampleBlock();
  zh.language = Language::Chinese;
  // Six bytes, the zero and six more make the 13. The encoder must drop the zero, so the title
  // comes back joined and the model name is still found in its own place.
  zh.title = std::string("软件\0升级", 13);  // a zero byte would shift every later text
  const std::vector<uint8_t> z = encodeReleaseBlock(zh);
  EXPECT_EQ(std::string(z.begin(), z.begin() + 3), std::string("CH\0", 3));
  auto back = decodeReleaseBlock(z);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->title, "软件升级");
  EXPECT_EQ(back->modelName, "M8-6K-E2K");
}

TEST(ReleaseBlock, ReadsBackWithIconAndToleratesShortBlocks) {
  // Sizes 0 to 3 cover every remainder modulo four, so any padding taken for icon bytes would
  // break the equality below.
  for (size_t iconSize : {0u, 1u, 2u, 3u, 1000u}) {
    ReleaseBlock b = sampleBlock();
    b.icon = pattern(iconSize, 3);
    auto back = decodeReleaseBlock(encodeReleaseBlock(b));
    ASSERT_TRUE(back.has_value()) << iconSize;
    EXPECT_EQ(*back, b) << iconSize;
  }
  // An older block with fewer texts: what is there is read, the rest stays empty.
  const std::string shortBlock("CH\0T\0B\0", 7);
  // The seven bytes hold three texts: language, title and button caption. The numbers text is
  // absent, so the baud indices must come from the defaults, 1 and 9.
  auto s = decodeReleaseBlock({reinterpret_cast<const uint8_t*>(shortBlock.data()), 7});
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->language, Language::Chinese);
  EXPECT_EQ(s->buttonCaption, "B");
  EXPECT_EQ(s->minBaudIndex, 1);
  EXPECT_EQ(s->maxBaudIndex, 9);
  EXPECT_TRUE(s->releaseId.empty());

  // Missing texts are tolerated, but a text that has begun must have its closing zero. Here the
  // block ends inside the title and is refused, with a reason in both languages.
  const std::string unterminated("EN\0Title", 8);
  OwnedMessage why;
  EXPECT_FALSE(
      decodeReleaseBlock({reinterpret_cast<const uint8_t*>(unterminated.data()), 8}, &why));
  EXPECT_FALSE(why.en.empty());
  EXPECT_FALSE(why.zh.empty());
}

TEST(ReleaseBlock, IdentifiersAreFileTimesAndNeverRepeat) {
  // The leading zero is kept: sixteen upper-case hex digits plus two braces give the 18 characters
  // checked below. The fixed width also lets identifiers be compared as strings.
  EXPECT_EQ(releaseIdText(0x01D9ABCDEF012345ULL), "{01D9ABCDEF012345}");
  // Both are taken back to back, so they must differ even if the clock hasn't moved on between the
  // calls.
  const std::string a = newReleaseId(), b = newReleaseId();
  EXPECT_NE(a, b);
  ASSERT_EQ(a.size(), 18u);
  // A file time of this century starts with 01D or later.
  EXPECT_GE(a.substr(1, 3), std::string("01D"));
}

// The trailer is 80 bytes: an eight-byte little-endian length, the SHA-256 of the payload as 64
// lower-case hex characters, then eight bytes of magic. The expected digest is the well-known one
// for "abc".
TEST(ReleaseTrailer, LayoutIsLengthChecksumMagic) {
  const std::vector<uint8_t> payload = {'a', 'b', 'c'};
  const auto t = releaseTrailer(payload);
  EXPECT_EQ(std::vector<uint8_t>(t.begin(), t.begin() + 8),
            (std::vector<uint8_t>{3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(std::string(t.begin() + 8, t.begin() + 72),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(std::string(t.begin() + 72, t.end()), "VORREL01");
}

// A release in memory and the ways it can be damaged.
TEST(ReleaseTrailer, FindsTheProjectAndRefusesDamage) {
  // The file is built by hand as program, payload, trailer. The lookup is given nothing but the
  // bytes, so it has to work out from the trailer where the payload starts.
  const std::vector<uint8_t> program = fakeProgram();
  const std::vector<uint8_t> payload = releasePayload(fullProject(), sampleBlock());
  EXPECT_EQ(payload.size() % 4, 0u);
  std::vector<uint8_t> file = program;
  file.insert(file.end(), payload.begin(), payload.end());
  const auto trailer = releaseTrailer(payload);
  file.insert(file.end(), trailer.begin(), trailer.end());

  const ReleaseLookup found = findReleasePayload(file);
  ASSERT_EQ(found.status, ReleaseStatus::Found) << found.reason.en;
  EXPECT_EQ(found.payload, payload);
  const ProjectReadResult r = readProject(releaseStream(found.payload));
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  expectSameProject(r.data, fullProject());
  ASSERT_TRUE(r.fields.has(ProjectField::ReleaseBlock));
  // The release block travels as a field of the project stream, so it is decoded from the project
  // reader's result and not from the trailer.
  EXPECT_EQ(decodeReleaseBlock(r.releaseBlock), sampleBlock());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ReleaseStatus status;
  };
  std::vector<uint8_t> flipped = file;
  // The flip lands in the payload, at offset 3011, and leaves the length and magic intact, so only
  // the checksum can reveal it.
  flipped[program.size() + 10] ^= 0x01;
  std::vector<uint8_t> longClaim = file;
  // This is the fourth, little-endian byte of the length, so the claim becomes at least
  // 0x10000000, or 268435456 bytes. The lookup must refuse it before using it to compute a start
  // position.
  longClaim[file.size() - kReleaseTrailerSize + 3] = 0x10;
  std::vector<uint8_t> badSum = file;
  badSum[file.size() - kReleaseTrailerSize + 8] ^= 0x01;
  std::vector<uint8_t> plain = payload;  // no program, no trailer: an ordinary file
  // The ELF header separates the two failures: with it, a missing or broken trailer means Damaged,
  // even for the bare program; without it, the bytes are merely Absent and may be an ordinary
  // project file.
  const Case cases[] = {
      {"a flipped project byte", flipped, ReleaseStatus::Damaged},
      {"a length beyond the file", longClaim, ReleaseStatus::Damaged},
      {"a damaged checksum", badSum, ReleaseStatus::Damaged},
      {"cut by one byte", {file.begin(), file.end() - 1}, ReleaseStatus::Damaged},
      {"cut inside the project",
       {file.begin(), file.begin() + program.size() + 100},
       ReleaseStatus::Damaged},
      {"the program alone", program, ReleaseStatus::Damaged},
      {"not a program", plain, ReleaseStatus::Absent},
      {"empty", {}, ReleaseStatus::Absent},
  };
  for (const Case& c : cases) {
    const ReleaseLookup l = findReleasePayload(c.bytes);
    EXPECT_EQ(l.status, c.status) << c.what;
    if (c.status == ReleaseStatus::Damaged) {
      EXPECT_FALSE(l.reason.en.empty()) << c.what;
      EXPECT_FALSE(l.reason.zh.empty()) << c.what;
    }
  }
}

TEST(ReleaseFile, WrittenReleaseOpensAsItsProject) {
  TempDir dir;
  const std::string path = dir.file("tool.exe");
  ProjectData project = fullProject();
  // With the key update off, the key must not reach the file, which is why the expected project
  // further down has it removed as well.
  project.passwords = {};
  project.encryption.updateKey = false;
  // writeRelease returns a failure if there is one, so an empty result means success.
  ASSERT_FALSE(writeRelease(path, fakeProgram(), project, sampleBlock()).has_value());

  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  const std::vector<uint8_t> bytes = bytesOf(path);
  const std::vector<uint8_t> program = fakeProgram();
  EXPECT_TRUE(std::equal(program.begin(), program.end(), bytes.begin()));
  // No temporary file stays behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator()), 1);

  const ReleaseReading r = loadRelease(path);
  ASSERT_TRUE(r.project.ok()) << r.project.error->reason.en;
  EXPECT_EQ(r.project.data.projectPath, path);
  ProjectData expected = project;
  expected.encryption.keyPresent = false;  // the key is stored only while its update is on
  expected.encryption.key = {};
  expectSameProject(r.project.data, expected);
  ASSERT_TRUE(r.block.has_value());
  EXPECT_EQ(*r.block, sampleBlock());
}

TEST(ReleaseFile, DamagedAndCutReleasesFailToOpen) {
  TempDir dir;
  const std::string path = dir.file("tool");
  ASSERT_FALSE(writeRelease(path, fakeProgram(), fullProject(), sampleBlock()).has_value());
  const std::vector<uint8_t> good = bytesOf(path);

  std::vector<uint8_t> flipped = good;
  // Byte 40 of the payload changes while the trailer stays whole, so this copy fails on its
  // checksum.
  flipped[fakeProgram().size() + 40] ^= 0x80;
  // Twenty bytes take the whole eight-byte magic and the last twelve checksum characters, leaving
  // a program with no recognisable trailer.
  const std::vector<uint8_t> cut(good.begin(), good.end() - 20);
  // Both ways of opening must refuse: the general project loader has to report a damaged release
  // rather than try the bytes as an ordinary project.
  for (const auto& [what, bytes] : {std::pair{"flipped", flipped}, std::pair{"cut", cut}}) {
    writeBytes(path, bytes);
    const ProjectReadResult r = loadProjectFile(path);
    ASSERT_FALSE(r.ok()) << what;
    EXPECT_EQ(r.error->kind, ProjectErrorKind::DamagedRelease) << what;
    EXPECT_FALSE(loadRelease(path).project.ok()) << what;
  }
  // The reason is shown beside the usual open-failure message.
  EXPECT_EQ(openProjectFailedMessage(path).en, "Open project file \"" + path + "\" failed !\r\n");
}

TEST(ReleaseFile, SecretsMakeItOwnerOnlyAndFailuresSaySo) {
  TempDir dir;
  const std::string path = dir.file("secret-tool");
  ASSERT_FALSE(writeRelease(path, fakeProgram(), fullProject(), sampleBlock()).has_value());
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // Unlike the release written without passwords or key, this one must give group and others no
  // rights at all, while the owner can still run it.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // The user key travels with the release when its update is on.
  const ReleaseReading r = loadRelease(path);
  ASSERT_TRUE(r.project.ok());
  EXPECT_TRUE(r.project.data.encryption == fullProject().encryption);

  // The parent directory doesn't exist, so the file can't be created. The message must name the
  // path in both languages, with the cause kept apart in detail.
  const std::string missing = dir.file("no-such-dir/tool");
  auto failure = writeRelease(missing, fakeProgram(), fullProject(), sampleBlock());
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->message.en, "Release project \"" + missing + "\" failed !\r\n");
  EXPECT_EQ(failure->message.zh, "发布项目 \"" + missing + "\" 失败 !\r\n");
  EXPECT_FALSE(failure->detail.empty());

  // Without a release program nothing is written.
  const std::string other = dir.file("other");
  EXPECT_TRUE(writeRelease(other, pattern(100, 1), fullProject(), sampleBlock()).has_value());
  EXPECT_FALSE(fs::exists(other));
}

TEST(ReleaseExtras, UdevRuleAndReadmeGoNextToTheRelease) {
  TempDir dir;
  const std::string release = dir.file("tool.exe");
  std::string why;
  ASSERT_TRUE(writeReleaseExtras(release, Language::Chinese, why)) << why;
  EXPECT_EQ(releaseUdevRulePath(release), dir.file("60-vorisp.rules"));
  const std::vector<uint8_t> rule = bytesOf(releaseUdevRulePath(release));
  // The macro must expand to a string literal, since it is joined to the path at compile time. The
  // written rule has to match the source tree's copy byte for byte.
  const std::vector<uint8_t> shipped = bytesOf(VOR_SOURCE_DIR "/resources/udev/60-vorisp.rules");
  // Two unreadable files would both read as empty and compare equal, so this check gives the next
  // one its meaning.
  EXPECT_FALSE(rule.empty());
  EXPECT_EQ(rule, shipped);
  const std::vector<uint8_t> readme = bytesOf(releaseReadmePath(release));
  // The readme is requested in Chinese, yet the Linux group name must appear in it untranslated.
  EXPECT_NE(std::string(readme.begin(), readme.end()).find("dialout"), std::string::npos);
  EXPECT_FALSE(writeReleaseExtras(dir.file("missing/tool"), Language::English, why));
  EXPECT_FALSE(why.empty());
}

TEST(ReleaseExtras, IconsArePngOrIco) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0};
  // An icon file's six-byte header and one sixteen-byte directory entry make 22 bytes. Byte 2
  // marks the type as icon and byte 4 is the image count; setting the count to zero is enough for
  // refusal.
  std::vector<uint8_t> ico(22, 0);
  ico[2] = 1;
  ico[4] = 1;
  std::vector<uint8_t> noImages = ico;
  noImages[4] = 0;
  EXPECT_TRUE(isReleaseIcon(png));
  EXPECT_TRUE(isReleaseIcon(ico));
  EXPECT_FALSE(isReleaseIcon(noImages));
  EXPECT_FALSE(isReleaseIcon(fakeProgram()));
  EXPECT_FALSE(isReleaseIcon({}));
}

}  // namespace
}  // namespace vor
