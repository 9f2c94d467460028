// Damaged record streams: each fails with its kind and offset, and what was read before the
// damage is in the result, exactly as a reading of the stream cut before the damage gives it.
#include <gtest/gtest.h>

#include "ProjectFixture.h"

namespace vor {
namespace {

using namespace vor::test;

// Damages project streams at known places and checks that readProject reports the error kind, the
// offset of the bad record and the data read before it. The DamagedRecords tests work on copies of
// one stream from writeProject and visit its records one by one; the ProjectDamage tests mostly
// build small streams from StreamBuilder or plain bytes. For the record-by-record tests readBefore
// supplies the reference result, a reading of the records ahead of the damage, and expectFailure
// compares the failed reading with it.
std::vector<uint8_t> cutAt(const std::vector<uint8_t>& stream, size_t offset) {
  return {stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(offset)};
}

// What a reader must keep when the record at offset is damaged: the records before it.
ProjectReadResult readBefore(const std::vector<uint8_t>& stream, size_t offset) {
  std::vector<uint8_t> before = cutAt(stream, offset);
  // The end record makes the shortened stream complete. Without it this reading would fail as
  // Truncated too, and the reference would be no sound reading. Cut at the first record, the
  // stream is just the magic and the end record.
  appendProjectRecord(before, record::kEnd, {});
  return readProject(before);
}

// The ASSERT guards the uses of r.error below. It returns from this helper only, so the caller's
// loop goes on with the next record, and what tells the cases apart in the output. Comparing
// fields.bits as well as the data catches a field marked as read although its record was damaged.
void expectFailure(const ProjectReadResult& r, ProjectErrorKind kind, size_t offset,
                   const ProjectReadResult& kept, const std::string& what) {
  ASSERT_FALSE(r.ok()) << what;
  EXPECT_EQ(r.error->kind, kind) << what << ": " << r.error->reason.en;
  EXPECT_EQ(r.error->offset, offset) << what;
  EXPECT_FALSE(r.error->reason.en.empty());
  EXPECT_FALSE(r.error->reason.zh.empty());
  EXPECT_EQ(r.fields.bits, kept.fields.bits) << what;
  expectSameProject(r.data, kept.data);
}

// The order of the two members matters: records is computed from stream, and members are
// initialized in the order they are declared. Both are const, so a test copies the stream before
// changing it.
class DamagedRecords : public ::testing::Test {
 protected:
  const std::vector<uint8_t> stream = writeProject(fullProject());
  const std::vector<RecordAt> records = recordsOf(stream);
};

TEST_F(DamagedRecords, AFlippedByteFailsItsCheckAndKeepsWhatCameBefore) {
  for (const RecordAt& rec : records) {
    std::vector<uint8_t> bad = stream;
    // A data byte where there is one, else the check byte itself.
    const size_t at =
        rec.length > 0 ? rec.offset + kRecordHeaderSize + rec.length / 2 : rec.offset + 2;
    // The version record starts at 4 and holds 9 bytes, so at is 4 + 8 + 4 = 16, and the flip
    // turns the 6 of "ISP.6.20" into a 7. That is still a readable version, so only the check byte
    // can reveal the damage. Type and length stay intact.
    bad[at] ^= 0x01;
    const std::string what = "type " + std::to_string(rec.type);
    const ProjectReadResult r = readProject(bad);
    expectFailure(r, ProjectErrorKind::BadCheckByte, rec.offset, readBefore(stream, rec.offset),
                  what);
    EXPECT_EQ(r.error->recordType, rec.type) << what;
  }
}

TEST_F(DamagedRecords, TruncatedAtEveryRecordBoundary) {
  for (const RecordAt& rec : records) {
    const std::string what = "cut before type " + std::to_string(rec.type);
    // The last round cuts off just the end record: all the data is there, yet the stream still
    // counts as truncated. The first round leaves the magic alone.
    expectFailure(readProject(cutAt(stream, rec.offset)), ProjectErrorKind::Truncated, rec.offset,
                  readBefore(stream, rec.offset), what);
  }
}

TEST_F(DamagedRecords, TruncatedInsideARecord) {
  for (const RecordAt& rec : records) {
    const ProjectReadResult kept = readBefore(stream, rec.offset);
    const std::string what = "type " + std::to_string(rec.type);
    // Five bytes are less than the 8 of a header and end inside the length field, which starts at
    // byte 4, so the length cannot be known and the kind is Truncated.
    expectFailure(readProject(cutAt(stream, rec.offset + 5)), ProjectErrorKind::Truncated,
                  rec.offset, kept, what + " header");
    // A record without data has no data byte to lose. The cut below would fall into its header and
    // give Truncated instead.
    if (rec.length == 0) continue;
    // Here the header is whole and one data byte is missing, so the length claims more than the
    // input holds.
    expectFailure(readProject(cutAt(stream, rec.offset + kRecordHeaderSize + rec.length - 1)),
                  ProjectErrorKind::LengthTooLarge, rec.offset, kept, what + " data");
  }
}

TEST_F(DamagedRecords, LengthsBeyondTheInput) {
  for (const RecordAt& rec : records) {
    // The count covers the later records too, so follows + 1 is the smallest length that cannot
    // fit the input. For the end record follows is 0 and the length tried is 1. The largest 32-bit
    // value shows whether adding the length to an offset is done without wrapping.
    const size_t follows = stream.size() - rec.offset - kRecordHeaderSize;
    for (uint64_t length : {uint64_t{follows} + 1, uint64_t{0xFFFFFFFF}}) {
      std::vector<uint8_t> bad = stream;
      for (int i = 0; i < 4; ++i) {
        // The length is stored low byte first in header bytes 4 to 7; a length of 1 becomes 01 00
        // 00 00.
        bad[rec.offset + 4 + i] = static_cast<uint8_t>(length >> (8 * i));
      }
      const std::string what =
          "type " + std::to_string(rec.type) + " length " + std::to_string(length);
      expectFailure(readProject(bad), ProjectErrorKind::LengthTooLarge, rec.offset,
                    readBefore(stream, rec.offset), what);
    }
  }
}

// Records whose length does not fit their type, after one good record that must stay read.
TEST(ProjectDamage, LengthsThatDoNotFitTheType) {
  struct Case {
    const char* what;
    const char* version;  // nullptr: no version record
    uint8_t type;
    std::vector<uint8_t> data;
  };
  // 64 characters and a closing zero: the text is properly ended, so its length alone is at fault.
  // longPassword is built the same way.
  std::vector<uint8_t> longVersion(65, 'I');
  longVersion[64] = 0;
  std::vector<uint8_t> longPassword(65, 'p');
  longPassword[64] = 0;
  // In the self-define data byte 7 is the count of the bytes that follow, so 5 with three bytes
  // left fails. In the exchange data byte 12 is the read count and the reset count comes after the
  // read bytes: with count 1 and the byte 7, nothing is left for the reset count. The accepted
  // length of a counters record depends on the version read before it.
  const std::vector<Case> cases{
      {"model, 3 bytes", "ISP.6.20", record::kModel, {0x49, 0xF4, 0}},
      {"options, 15 bytes", "ISP.6.20", record::kOptions, std::vector<uint8_t>(15, 0xFF)},
      {"frequency, 5 bytes", "ISP.6.20", record::kFrequency, std::vector<uint8_t>(5, 0)},
      {"rs485, 5 bytes", "ISP.6.20", record::kRs485, std::vector<uint8_t>(5, 0)},
      {"encrypted flag, 2 bytes", "ISP.6.20", record::kEncryptedCode, {1, 1}},
      {"pins, empty", "ISP.6.20", record::kPins, {}},
      {"beep, 2 bytes", "ISP.6.20", record::kBeepOff, {1, 0}},
      {"board, 9 bytes", "ISP.6.20", record::kBoard, std::vector<uint8_t>(9, 0)},
      {"debug, 3 bytes", "ISP.6.20", record::kDebug7FSize, {1, 0, 0}},
      {"user key, 255 bytes", "ISP.6.20", record::kUserKey, std::vector<uint8_t>(255, 1)},
      {"end, 1 byte", "ISP.6.20", record::kEnd, {0}},
      {"version, empty", "ISP.6.20", record::kVersion, {}},
      {"version, 65 bytes", "ISP.6.20", record::kVersion, longVersion},
      {"counters of 6.20 in a 6.19 file", "ISP.6.19", record::kSerialNumbers,
       std::vector<uint8_t>(kCountersSize, 0)},
      {"counters of 6.19 in a 6.20 file", "ISP.6.20", record::kSerialNumbers,
       std::vector<uint8_t>(kCounters64Size, 0)},
      {"counters with formats, no version", nullptr, record::kSerialNumbers,
       std::vector<uint8_t>(kCounters64Size, 0)},
      {"self-define, no count", "ISP.6.20", record::kSelfDefine, {1, 0, 0x25, 0, 0, 0, 0}},
      {"self-define, count 5 of 3",
       "ISP.6.20",
       record::kSelfDefine,
       {1, 0, 0x25, 0, 0, 0, 0, 5, 1, 2, 3}},
      {"self-define, a byte too many",
       "ISP.6.20",
       record::kSelfDefine,
       {1, 0, 0x25, 0, 0, 0, 0, 1, 1, 2}},
      {"exchange, read count too large",
       "ISP.6.20",
       record::kUserExchange,
       {1, 0, 0x25, 0, 0, 0, 0, 4, 0, 0, 0, 0, 200, 0}},
      {"exchange, no reset count",
       "ISP.6.20",
       record::kUserExchange,
       {1, 0, 0x25, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1, 7}},
      {"exchange, a byte too many",
       "ISP.6.20",
       record::kUserExchange,
       {1, 0, 0x25, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 9}},
      {"password without its zero", "ISP.6.20", record::kCurrentPassword, {'a', 'b', 'c'}},
      {"password of 64 characters", "ISP.6.20", record::kNextPassword, longPassword},
      {"password, empty", "ISP.6.20", record::kNextPassword, {}},
  };
  for (const Case& c : cases) {
    StreamBuilder b;
    // The version goes first because the counters cases depend on it being known when their record
    // is reached.
    if (c.version) b.version(c.version);
    b.add(record::kPins, {28});
    // The size before adding is the offset of the bad record. Without a version record it is 4 for
    // the magic, 8 for the pins header and 1 for its data, so 13.
    const size_t badAt = b.bytes.size();
    b.add(c.type, c.data);
    const ProjectReadResult r = readProject(b.end());
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error->kind, ProjectErrorKind::WrongLength) << c.what << ": " << r.error->reason.en;
    EXPECT_EQ(r.error->offset, badAt) << c.what;
    EXPECT_EQ(r.data.pins, 28) << c.what;
    EXPECT_TRUE(r.fields.has(ProjectField::Pins)) << c.what;
    // longPassword consists of the letter p, so a reason that quoted the record's data would
    // contain "ppp".
    EXPECT_EQ(r.error->reason.en.find("ppp"), std::string::npos) << "a password in the reason";
  }
}

TEST(ProjectDamage, WrongVersionTextStopsTheReading) {
  for (const char* text : {"ABC.6.20", "isp.6.20", "ISP", ""}) {
    // The version record sits between two good ones: pins must be kept and beep must not be
    // reached. An empty text gives BadVersion here, unlike a version record with no bytes, which
    // is a WrongLength.
    const std::vector<uint8_t> stream =
        StreamBuilder().add(record::kPins, {28}).version(text).add(record::kBeepOff, {1}).end();
    const ProjectReadResult r = readProject(stream);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.error->kind, ProjectErrorKind::BadVersion) << text;
    EXPECT_EQ(r.error->recordType, record::kVersion);
    EXPECT_TRUE(r.fields.has(ProjectField::Pins));
    EXPECT_FALSE(r.fields.has(ProjectField::Beep));
  }
}

TEST(ProjectDamage, StreamsThatAreNoProjectOrNoRecord) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    ProjectErrorKind kind;
    size_t offset;
  };
  std::vector<uint8_t> notRecord = StreamBuilder().add(record::kPins, {28}).bytes;
  notRecord.push_back(0x71);
  // The zeros leave room for a whole header after the wrong start byte at 4 + 8 + 1 = 13.
  // Otherwise the stream could fail for being too short.
  notRecord.resize(notRecord.size() + 20, 0);
  const std::vector<Case> cases{
      {"empty", {}, ProjectErrorKind::NotAProject, 0},
      {"text", {'h', 'e', 'l', 'l', 'o'}, ProjectErrorKind::NotAProject, 0},
      {"magic without its zero", {'V', 'O', 'R', 1, 0x70}, ProjectErrorKind::NotAProject, 0},
      {"legacy header without CR",
       {'V', 'E', 'R', ':', ' ', '1', '.', '2', '\n'},
       ProjectErrorKind::NotAProject,
       0},
      {"magic only", {'V', 'O', 'R', 0}, ProjectErrorKind::Truncated, 4},
      {"no record start", notRecord, ProjectErrorKind::NotARecord, 13},
  };
  for (const Case& c : cases) {
    const ProjectReadResult r = readProject(c.bytes);
    ASSERT_FALSE(r.ok()) << c.what;
    EXPECT_EQ(r.error->kind, c.kind) << c.what;
    EXPECT_EQ(r.error->offset, c.offset) << c.what;
  }
}

TEST(ProjectDamage, BytesAfterTheEndRecordAreIgnored) {
  std::vector<uint8_t> stream = writeProject(fullProject());
  // Reading stops at the end record; if it went on, 0x12 would be taken for the start of another
  // record.
  stream.insert(stream.end(), {0x12, 0x34, 0x56});
  const ProjectReadResult r = readProject(stream);
  ASSERT_TRUE(r.ok());
  expectSameProject(r.data, fullProject());
}

}  // namespace
}  // namespace vor
