// The records of our own beside the format's: the user exchange's area and the reset sequence
// of the modem lines. Written only when they say something, after the format's records, read
// back, skipped by length by a reader that does not know them, and taken by a download.
#include <gtest/gtest.h>

#include "ProjectFixture.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace vor::test;

ProjectData withBootEntry() {
  ProjectData p = fullProject();
  p.modelKey = kModelB;
  p.userExchange.area = ExchangeArea::Eeprom;
  p.userExchange.size = 4;
  p.userExchange.address = 0x0013;  // EEPROM at 0x0000 on this model: offsets 0x10..0x13
  p.selfDefine.resetSequence = "dtr:0,rts:1,wait:100,rts:0";
  return p;
}

TEST(BootEntryRecords, WrittenAfterTheFormatsRecordsAndReadBack) {
  const std::vector<uint8_t> stream = writeProject(withBootEntry());
  std::vector<int> types;
  for (const RecordAt& r : recordsOf(stream)) types.push_back(r.type);
  auto at = [&](int type) { return std::find(types.begin(), types.end(), type) - types.begin(); };
  ASSERT_NE(at(record::kExchangeArea), static_cast<long>(types.size()));
  EXPECT_EQ(at(record::kExchangeArea), at(record::kDebug7FSize) + 1);
  EXPECT_EQ(at(record::kResetSequence), at(record::kExchangeArea) + 1);

  const ProjectReadResult r = readProject(stream);
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  EXPECT_EQ(r.data.userExchange.area, ExchangeArea::Eeprom);
  EXPECT_EQ(r.data.selfDefine.resetSequence, "dtr:0,rts:1,wait:100,rts:0");
  expectSameProject(r.data, withBootEntry());
}

TEST(BootEntryRecords, DefaultsWriteNoneAndAReaderWithoutThemKeepsTheRest) {
  for (const RecordAt& r : recordsOf(writeProject(fullProject())))
    EXPECT_TRUE(r.type != record::kExchangeArea && r.type != record::kResetSequence);

  // What an older program sees: the same project without the two settings it does not know.
  std::vector<uint8_t> stream = writeProject(withBootEntry());
  std::vector<uint8_t> stripped(kProjectMagic.begin(), kProjectMagic.end());
  for (const RecordAt& r : recordsOf(stream)) {
    if (r.type == record::kExchangeArea || r.type == record::kResetSequence) continue;
    auto from = stream.begin() + static_cast<std::ptrdiff_t>(r.offset);
    stripped.insert(stripped.end(), from,
                    from + static_cast<std::ptrdiff_t>(kRecordHeaderSize + r.length));
  }
  ProjectData expected = withBootEntry();
  expected.userExchange.area = ExchangeArea::Code;
  expected.selfDefine.resetSequence.clear();
  const ProjectReadResult r = readProject(stripped);
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  expectSameProject(r.data, expected);
}

TEST(BootEntryRecords, ASequenceWithoutItsZeroIsADamagedRecord) {
  StreamBuilder b;
  b.version("ISP.6.20").add(record::kResetSequence, {'d', 't', 'r', ':', '1'});
  const ProjectReadResult r = readProject(b.end());
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->kind, ProjectErrorKind::WrongLength);
}

TEST(BootEntryRecords, ADownloadTakesTheExchangeTheCommandAndTheSequence) {
  const ProjectData p = withBootEntry();
  const ModelRecord* model = ModelTable::shipped().findByKey(kModelB);
  ASSERT_NE(model, nullptr);
  DownloadSettings s;
  applyProjectToDownload(p, ModelTable::shipped(), *model, s);
  EXPECT_TRUE(s.userExchange.enabled);
  EXPECT_EQ(s.userExchange.size, 4);
  EXPECT_EQ(s.userExchange.imageAddress, model->codeSize + 0x10);
  EXPECT_EQ(s.userExchange.readCommand, p.userExchange.readCommand);
  EXPECT_EQ(s.selfDefine.command, p.selfDefine.command);
  ASSERT_EQ(s.resetSequence.steps.size(), 4u);
  EXPECT_EQ(s.resetSequence.text, p.selfDefine.resetSequence);
}

}  // namespace
}  // namespace vor
