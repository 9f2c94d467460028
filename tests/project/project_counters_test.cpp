// The serial-number record in its layouts: 128-bit counters from version 6.20 on, 64-bit ones
// before, with the two format bytes from 6.19 on; the EEPROM address; odd lengths.
#include <gtest/gtest.h>

#include "ProjectFixture.h"

namespace vor {
namespace {

using namespace vor::test;

struct Channel {
  bool enabled;
  uint32_t length;
  uint64_t value;
  uint32_t address;
  uint64_t increment;
};

void put(std::vector<uint8_t>& b, uint64_t v, size_t width) {
  for (size_t i = 0; i < width; ++i) b.push_back(static_cast<uint8_t>(i < 8 ? v >> (8 * i) : 0));
}

// One channel in the layout of the given number width (8 or 16 bytes).
void putChannel(std::vector<uint8_t>& b, const Channel& c, size_t width) {
  b.push_back(c.enabled ? 1 : 0);
  put(b, c.length, 4);
  put(b, c.value, width);
  put(b, c.address, 4);
  put(b, c.increment, width);
}

std::vector<uint8_t> countersRecord(size_t width, const Channel& one, const Channel& two,
                                    bool formats) {
  std::vector<uint8_t> b;
  putChannel(b, one, width);
  putChannel(b, two, width);
  if (formats) b.insert(b.end(), {2, 1});
  return b;
}

const Channel kOne{true, 4, 0x0123456789ABCDEF, 0x1FFC, 3};
const Channel kTwo{true, 2, 99, 0x0100 + kModelBCodeSize, 1};

ProjectReadResult readWith(const char* version, const std::vector<uint8_t>& counters) {
  StreamBuilder b;
  if (version) b.version(version);
  return readProject(
      b.add(record::kModel, le32Bytes(kModelB)).add(record::kSerialNumbers, counters).end(),
      ModelTable::shipped(), kModelA);
}

TEST(ProjectCounters, LayoutFollowsTheVersion) {
  struct Case {
    const char* version;
    size_t width;
    bool formats;
    uint32_t eepromAddress;  // 6.20 stores it with the model's code size added
  };
  for (const Case& c : {Case{"ISP.6.20", 16, true, 0x0100}, Case{"ISP.6.21", 16, true, 0x0100},
                        Case{"ISP.6.19", 8, true, 0x0100 + kModelBCodeSize},
                        Case{"ISP.6.18", 8, false, 0x0100 + kModelBCodeSize},
                        Case{nullptr, 8, false, 0x0100 + kModelBCodeSize}}) {
    const std::string what = c.version ? c.version : "no version";
    const ProjectReadResult r = readWith(c.version, countersRecord(c.width, kOne, kTwo, c.formats));
    ASSERT_TRUE(r.ok()) << what << ": " << r.error->reason.en;
    const IncrementCounter& one = r.data.serialNumbers.code;
    const IncrementCounter& two = r.data.serialNumbers.eeprom;
    EXPECT_TRUE(one.enabled && two.enabled) << what;
    EXPECT_EQ(one.length, 4u) << what;
    EXPECT_TRUE(one.value == (Uint128{0x0123456789ABCDEF, 0})) << what;
    EXPECT_EQ(one.address, 0x1FFCu) << what;
    EXPECT_TRUE(one.increment == (Uint128{3, 0})) << what;
    EXPECT_EQ(two.length, 2u) << what;
    EXPECT_TRUE(two.value == (Uint128{99, 0})) << what;
    EXPECT_EQ(two.address, c.eepromAddress) << what;
    EXPECT_EQ(one.format, c.formats ? 2 : 0) << what;
    EXPECT_EQ(two.format, c.formats ? 1 : 0) << what;
  }
}

TEST(ProjectCounters, HighHalfOfA128BitValueIsKept) {
  std::vector<uint8_t> counters = countersRecord(16, kOne, kTwo, true);
  counters[5 + 15] = 0x80;  // the most significant byte of channel 1's value
  const ProjectReadResult r = readWith("ISP.6.20", counters);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.serialNumbers.code.value.high, uint64_t{0x80} << 56);
}

// A length the page could never hold is corrected as the page corrects a typed one, so a
// crafted file cannot make the preview or the download write megabytes.
TEST(ProjectCounters, LengthsOutsideTheFieldSizesAreCorrected) {
  struct Case {
    uint32_t stored;
    uint32_t code;
    uint32_t eeprom;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{9, 9, 8}, Case{17, 16, 8}, Case{0xFFFFFFFF, 16, 8}}) {
    Channel one = kOne, two = kTwo;
    one.length = two.length = c.stored;
    const ProjectReadResult r = readWith("ISP.6.20", countersRecord(16, one, two, true));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.data.serialNumbers.code.length, c.code) << c.stored;
    EXPECT_EQ(r.data.serialNumbers.eeprom.length, c.eeprom) << c.stored;
  }
}

}  // namespace
}  // namespace vor
