// Writing a project and reading it back: every stored field, the record order and sizes, the
// counters' EEPROM address, the key only while its update box is checked, unknown records.
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "project/ReleaseFile.h"

namespace vor {
namespace {

using namespace vor::test;

TEST(ProjectRoundTrip, EveryStoredFieldComesBack) {
  const ProjectData saved = fullProject();
  const ProjectReadResult r = readProject(writeProject(saved, ModelTable::shipped(), 12345));
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  EXPECT_EQ(r.format, ProjectFormat::Binary);
  EXPECT_EQ(r.version, kProjectVersion);
  expectSameProject(r.data, saved);
  EXPECT_EQ(r.data.modelName, "M8-6K-E2K");
  // The two sets are compared whole at the end, so a field wrongly marked as read fails here just
  // as a missing one does. LineCommands and ReleaseBlock are not in the list and must therefore
  // stay unset in this reading.
  ProjectFields all;
  for (ProjectField f :
       {ProjectField::Model, ProjectField::Options, ProjectField::Frequency,
        ProjectField::SerialNumbers, ProjectField::Rs485, ProjectField::EncryptedCode,
        ProjectField::Pins, ProjectField::SelfDefine, ProjectField::UserExchange,
        ProjectField::Beep, ProjectField::CurrentPassword, ProjectField::NextPassword,
        ProjectField::Board, ProjectField::DebugFrequency, ProjectField::DebugBaudDelay,
        ProjectField::Debug7FSize, ProjectField::Eeprom, ProjectField::Code,
        ProjectField::UserKey}) {
    all.add(f);
  }
  // The path the code was loaded from is not part of the stored project, so it reads back empty.
  EXPECT_EQ(r.data.code.sourcePath, "");
  EXPECT_EQ(r.fields.bits, all.bits);
}

TEST(ProjectRoundTrip, DefaultsComeBackToo) {
  ProjectData saved;
  const ProjectReadResult r = readProject(writeProject(saved));
  ASSERT_TRUE(r.ok());
  expectSameProject(r.data, saved);
}

// The records in the order and with the sizes other programs of this format expect.
TEST(ProjectRoundTrip, RecordsInTheirOrderAndSizes) {
  const std::vector<uint8_t> stream = writeProject(fullProject());
  ASSERT_TRUE(std::equal(kProjectMagic.begin(), kProjectMagic.end(), stream.begin()));
  std::vector<std::pair<int, size_t>> got;
  for (const RecordAt& r : recordsOf(stream)) got.emplace_back(r.type, r.length);
  // Pairs of record type and payload length, headers not counted. Type 1 is the version text with
  // its zero byte, 8 + 1 = 9; type 255 holds the 6000 code bytes and 254 the 2048 EEPROM bytes.
  // Both the order and each length must match, so a new record or a resized one shows up here.
  const std::vector<std::pair<int, size_t>> want{
      {1, 9},  {2, 4},    {16, 4},      {17, 16},    {18, 4},    {19, 84}, {20, 6},  {21, 1},
      {22, 1}, {23, 263}, {24, 14 + 5}, {25, 1},     {26, 11},   {27, 12}, {28, 10}, {29, 4},
      {30, 4}, {31, 4},   {255, 6000},  {254, 2048}, {253, 256}, {0, 0}};
  EXPECT_EQ(got, want);
  // The end record is a bare header, so its offset plus the header size must be the stream's
  // length: nothing may follow it.
  EXPECT_EQ(recordsOf(stream).back().offset + kRecordHeaderSize, stream.size());
  // The version text with its zero byte, "ISP.6.20".
  EXPECT_EQ(std::string(stream.begin() + 12, stream.begin() + 21), std::string("ISP.6.20\0", 9));
}

TEST(ProjectRoundTrip, EmptyEepromStillHasItsRecord) {
  ProjectData p = fullProject();
  p.eeprom.bytes.clear();
  const std::vector<uint8_t> stream = writeProject(p);
  bool found = false;
  for (const RecordAt& r : recordsOf(stream)) {
    // found becomes true only for a record that is there and has length 0; a missing record and
    // one with bytes both leave it false.
    if (r.type == record::kEeprom) found = r.length == 0;
  }
  EXPECT_TRUE(found);
  const ProjectReadResult r = readProject(stream);
  EXPECT_TRUE(r.fields.has(ProjectField::Eeprom));
  EXPECT_TRUE(r.data.eeprom.empty());
}

TEST(ProjectRoundTrip, KeyIsStoredOnlyWhileItsUpdateBoxIsChecked) {
  ProjectData p = fullProject();
  p.encryption.updateKey = false;
  const ProjectReadResult r = readProject(writeProject(p));
  ASSERT_TRUE(r.ok());
  // Without the key record neither the field mark nor keyPresent may be set. The encryptedCode
  // flag does not hang on that record and still comes back.
  EXPECT_FALSE(r.fields.has(ProjectField::UserKey));
  EXPECT_FALSE(r.data.encryption.keyPresent);
  EXPECT_TRUE(r.data.encryption.encryptedCode);
}

// Channel 2 is stored as the download's flat image places it: the offset plus the code size of
// the project's model; reading subtracts the code size of the model chosen by then.
TEST(ProjectRoundTrip, EepromCounterAddressCarriesTheCodeSize) {
  const std::vector<uint8_t> stream = writeProject(fullProject());
  for (const RecordAt& r : recordsOf(stream)) {
    if (r.type != record::kSerialNumbers) continue;
    // The address of channel 2 sits 62 bytes into the record's payload, four bytes with the lowest
    // first. The project's own value is the offset 0x10, and the writer adds the code size.
    EXPECT_EQ(readLe32(&stream[r.offset + kRecordHeaderSize + 62]), 0x10 + kModelBCodeSize);
  }
  // A model key no table row has: the current model's code size counts.
  std::vector<uint8_t> counters(kCountersSize, 0);
  const uint32_t stored = 0x20 + kModelBCodeSize;
  // Puts the stored address into the same four bytes by hand: byte 62 gets bits 0 to 7, byte 65
  // gets bits 24 to 31.
  for (int i = 0; i < 4; ++i) counters[62 + i] = static_cast<uint8_t>(stored >> (8 * i));
  const std::vector<uint8_t> unknownModel = StreamBuilder()
                                                .version("ISP.6.20")
                                                .add(record::kModel, le32Bytes(0x7777))
                                                .add(record::kSerialNumbers, counters)
                                                .end();
  // 0x7777 matches no model, so the Model field stays unmarked and the model given as the third
  // argument remains the chosen one. Its code size is subtracted, which turns 0x20 +
  // kModelBCodeSize back into 0x20.
  const ProjectReadResult r = readProject(unknownModel, ModelTable::shipped(), kModelB);
  ASSERT_TRUE(r.ok());
  EXPECT_FALSE(r.fields.has(ProjectField::Model));
  EXPECT_EQ(r.data.serialNumbers.eeprom.address, 0x20u);
}

TEST(ProjectRoundTrip, UnknownRecordIsSkipped) {
  const std::vector<uint8_t> plain = writeProject(fullProject());
  std::vector<uint8_t> extra;
  for (const RecordAt& r : recordsOf(plain)) {
    if (r.type == record::kFrequency) {
      // Splits the stream just before the frequency record, puts two records of unknown type in
      // between and appends the rest from the same offset, so nothing is lost or doubled. One has
      // 300 bytes, more than a single length byte could express, and the other has none; after
      // both the reader must land exactly on the next header.
      extra.assign(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(r.offset));
      appendProjectRecord(extra, 99, pattern(300, 3));
      appendProjectRecord(extra, 3, {});
      extra.insert(extra.end(), plain.begin() + static_cast<std::ptrdiff_t>(r.offset), plain.end());
    }
  }
  const ProjectReadResult r = readProject(extra);
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  expectSameProject(r.data, fullProject());
}

TEST(ProjectRoundTrip, ReleaseBlockIsCarriedAfterTheKey) {
  const std::vector<uint8_t> block = pattern(100, 5);
  const std::vector<uint8_t> stream = writeProject(fullProject(), ModelTable::shipped(), 0, &block);
  const std::vector<RecordAt> records = recordsOf(stream);
  ASSERT_GE(records.size(), 3u);
  // The last record is the end record, so the block is the one before it. The size check above
  // keeps this index from wrapping below zero.
  EXPECT_EQ(records[records.size() - 2].type, record::kReleaseBlock);
  const ProjectReadResult r = readProject(stream);
  EXPECT_TRUE(r.fields.has(ProjectField::ReleaseBlock));
  EXPECT_EQ(r.releaseBlock, block);
}

// Values the writer cannot store whole are cut the way the pages cut them.
TEST(ProjectRoundTrip, OverlongCommandsAndPasswordsAreCut) {
  ProjectData p;
  p.selfDefine.command = pattern(300, 2);
  p.passwords.current = std::string(80, 'x');
  // The explicit length of 5 keeps the zero byte inside the string. The password is cut there,
  // which leaves "ab" and the size of 2 checked below; the other two values are cut at their
  // maximum lengths instead.
  p.passwords.next = std::string("ab\0cd", 5);
  const ProjectReadResult r = readProject(writeProject(p));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.selfDefine.command, pattern(kMaxCommandBytes, 2));
  EXPECT_EQ(r.data.passwords.current.size(), kMaxPasswordLength);
  EXPECT_EQ(r.data.passwords.next.size(), 2u);
}

TEST(ProjectModel, ChangingTheModelEmptiesBuffersReadBefore) {
  // Records take effect in stream order, so the place of the model record decides what survives.
  // Starting from model A, model B is a change: the code read before it is dropped together with
  // its field mark, while the EEPROM bytes after it are kept.
  const std::vector<uint8_t> stream = StreamBuilder()
                                          .add(record::kCode, {1, 2, 3})
                                          .add(record::kModel, le32Bytes(kModelB))
                                          .add(record::kEeprom, {4, 5})
                                          .end();
  const ProjectReadResult changed = readProject(stream, ModelTable::shipped(), kModelA);
  ASSERT_TRUE(changed.ok());
  EXPECT_FALSE(changed.fields.has(ProjectField::Code));
  EXPECT_TRUE(changed.data.code.empty());
  EXPECT_EQ(changed.data.eeprom.bytes, (std::vector<uint8_t>{4, 5}));
  // The model already chosen: no model change, the code stays.
  const ProjectReadResult same = readProject(stream, ModelTable::shipped(), kModelB);
  EXPECT_EQ(same.data.code.bytes, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_TRUE(same.fields.has(ProjectField::Model));
}

TEST(ProjectVersion, TextGivesTheNumber) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t version;
  };
  // Both numbers are read as hexadecimal and the first counts 256 times: "ISP.10.1f" gives 0x10 *
  // 0x100 + 0x1F = 0x101F. A missing number counts as 0, so "ISP.7" is 0x700. Numbers too large
  // for 32 bits end at 0xFFFFFFFF instead of wrapping, and the prefix must match in upper case.
  for (const Case& c :
       {Case{"ISP.6.20", true, 0x620}, Case{"ISP.6.19", true, 0x619},
        Case{"ISP.10.1f", true, 0x101F}, Case{"ISP.", true, 0}, Case{"ISP.7", true, 0x700},
        Case{"ISP.FFFFFFFFF.FFFFFFFFF", true, 0xFFFFFFFF}, Case{"isp.6.20", false, 0},
        Case{"VOR.6.20", false, 0}}) {
    uint32_t version = 0;
    EXPECT_EQ(parseProjectVersion(c.text, version), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(version, c.version) << c.text;
    }
  }
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

using namespace vor::test;

TEST(ProjectRoundTrip, TheLinesProgramsComeBackAndAReleaseDropsThem) {
  ProjectData saved = fullProject();
  saved.commands = {"mes-mac --line 'two words'", "report-result", 25};
  ProjectReadResult r = readProject(writeProject(saved));
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  EXPECT_EQ(r.data.commands, saved.commands);
  EXPECT_TRUE(r.fields.has(ProjectField::LineCommands));

  // One of the two, and a limit this program would not take, put back to its default.
  saved.commands = {"", "report-result", 0};
  r = readProject(writeProject(saved));
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.commands, (LineCommands{"", "report-result", kDefaultCommandTimeoutS}));

  // A release program never runs them, so it does not carry them.
  saved.commands = {"mes-mac", "report-result", 5};
  // saved still names both programs and a limit of 5 when the payload is made, so the empty
  // commands below come from the release path and not from an empty input.
  const ProjectReadResult release = readProject(releaseStream(releasePayload(saved, {})));
  ASSERT_TRUE(release.ok()) << release.error->reason.en;
  EXPECT_TRUE(release.data.commands.empty());
  EXPECT_FALSE(release.fields.has(ProjectField::LineCommands));
}

}  // namespace
}  // namespace vor
