// The debug variables a project keeps are read against the debug console's ranges: a value the
// console would refuse falls back to its reset value with a note, and the file stays readable.
#include <gtest/gtest.h>

#include "ProjectFixture.h"

namespace vor {
namespace {

using namespace vor::test;

TEST(ProjectDebugValues, ValuesOutsideTheConsolesRangesFallBackWithANote) {
  struct Case {
    uint8_t type;
    uint32_t stored;
    int64_t read;      // the value the reading holds
    const char* note;  // empty: taken as stored
  };
  const Case cases[] = {
      {record::kDebugBaudDelay, 0xFFFFFFFF, 0,
       "IspBaudDelay 4294967295 is outside 0..5000 (ms): 0 is used instead\r\n"},
      {record::kDebugBaudDelay, 5001, 0, "IspBaudDelay 5001 is outside 0..5000 (ms)"},
      {record::kDebugBaudDelay, 5000, 5000, ""},
      {record::kDebugBaudDelay, 0, 0, ""},
      // Isp7FSize is stored as a signed number: 0xFFFFFFFF is -1.
      {record::kDebug7FSize, 0xFFFFFFFF, 1, "Isp7FSize -1 is outside 1..8: 1 is used instead"},
      {record::kDebug7FSize, 0, 1, "Isp7FSize 0 is outside 1..8"},
      {record::kDebug7FSize, 9, 1, "Isp7FSize 9 is outside 1..8"},
      {record::kDebug7FSize, 8, 8, ""},
      {record::kDebugFrequency, 999999, 0,
       "IspFrequency 999999 is outside 0 or 1000000..100000000 (Hz): 0 is used instead"},
      {record::kDebugFrequency, 0xFFFFFFFF, 0, "IspFrequency 4294967295 is outside"},
      {record::kDebugFrequency, 0, 0, ""},
      {record::kDebugFrequency, 24000000, 24000000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "record " << int{c.type} << " holding " << c.stored);
    const std::vector<uint8_t> code = pattern(300, 3);
    const std::vector<uint8_t> stream = StreamBuilder()
                                            .version("ISP.6.20")
                                            .add(record::kDebugBaudDelay, le32Bytes(40))
                                            .add(c.type, le32Bytes(c.stored))
                                            .add(record::kCode, code)
                                            .end();
    const ProjectReadResult r = readProject(stream);
    ASSERT_TRUE(r.ok()) << r.error->reason.en;
    // The rest of the file is read as ever.
    EXPECT_EQ(r.data.code.bytes, code);
    const int64_t held = c.type == record::kDebugBaudDelay ? int64_t{r.data.debug.ispBaudDelay}
                         : c.type == record::kDebug7FSize  ? int64_t{r.data.debug.isp7FSize}
                                                           : int64_t{r.data.debug.ispFrequency};
    EXPECT_EQ(held, c.read);
    if (c.type != record::kDebugBaudDelay) {
      EXPECT_EQ(r.data.debug.ispBaudDelay, 40u);
    }
    if (*c.note == '\0') {
      EXPECT_TRUE(r.notes.empty()) << r.notes.front().en;
      continue;
    }
    ASSERT_EQ(r.notes.size(), 1u);
    EXPECT_NE(r.notes[0].en.find(c.note), std::string::npos) << r.notes[0].en;
    EXPECT_NE(r.notes[0].zh.find("超出范围"), std::string::npos) << r.notes[0].zh;
    // The field still counts as read: the window takes the reset value, not what it had.
    EXPECT_TRUE(r.fields.has(c.type == record::kDebugBaudDelay ? ProjectField::DebugBaudDelay
                             : c.type == record::kDebug7FSize  ? ProjectField::Debug7FSize
                                                               : ProjectField::DebugFrequency));
  }
}

}  // namespace
}  // namespace vor
