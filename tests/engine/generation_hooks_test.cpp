// Which commands and sequence each boot-loader generation gets on which firmware: the hooks
// are picked from the family table, and the firmware boundaries (7.1 for the first trimmed
// chips, 7.2 for the untrimmed ones) decide within a generation.
#include <gtest/gtest.h>

#include "engine/GenerationHooks.h"

namespace vor {
namespace {

enum class Baud { TestFirst, OneStepOld, Prescaled, Current };

// The order of the checks matters: testFirst decides before the payload size is looked at, so a
// test-first command is recognised whatever its length, and an untested one that is neither 4 nor
// 12 bytes long counts as Current.
Baud baudKind(const BaudCommand& c) {
  if (c.testFirst) return Baud::TestFirst;
  if (c.payload.size() == 4) return Baud::OneStepOld;
  if (c.payload.size() == 12) return Baud::Prescaled;
  return Baud::Current;
}

TEST(GenerationHooks, FirmwareBoundariesPickTheSequenceBaudAndTrim) {
  struct Case {
    unsigned family;
    uint8_t firmware;
    bool classicSequence;
    Baud baud;
    TrimStrategy trim;
  };
  const Case cases[] = {
      {0, 0x66, true, Baud::TestFirst, TrimStrategy::Current},
      {2, 0x72, true, Baud::OneStepOld, TrimStrategy::Current},
      {10, 0x71, true, Baud::TestFirst, TrimStrategy::Current},
      {21, 0x72, true, Baud::OneStepOld, TrimStrategy::Current},
      {32, 0x70, true, Baud::Prescaled, TrimStrategy::Early},
      {33, 0x71, false, Baud::Current, TrimStrategy::Early},
      {35, 0x70, false, Baud::Current, TrimStrategy::Current},
      {58, 0x72, false, Baud::Current, TrimStrategy::Divided},
  };
  for (const Case& c : cases) {
    // std::to_string prints the firmware in decimal, so 0x72 shows as 114 in a failure message.
    SCOPED_TRACE("family " + std::to_string(c.family) + " firmware " + std::to_string(c.firmware));
    const GenerationHooks& hooks = hooksOf(traitsOf(c.family).generation);
    const SequenceHooks& sequence = hooks.sequence(c.firmware);
    EXPECT_EQ(sequence.preparesFirst(), c.classicSequence);
    EXPECT_EQ(sequence.takesWrappedImages(), !c.classicSequence);
    EXPECT_EQ(sequence.sendsExtraRecords(), !c.classicSequence);
    // Apart from the firmware, the request is the same for each case, so a different kind of
    // command can come only from the family's hooks or the firmware.
    BaudRequest in;
    in.baudScheme = 2;
    in.firmwareVersion = c.firmware;
    in.clockHz = 11059200;
    in.minBaud = 2400;
    in.userMax = 115200;
    EXPECT_EQ(baudKind(hooks.baudCommand(in)), c.baud);
    EXPECT_EQ(hooks.trimStrategy(), c.trim);
  }
}

TEST(GenerationHooks, ClassicEraseRequestsCarryTheirGenerationsSizes) {
  // 1025 is two sectors and one byte, so the expected count of 3 shows that a started sector
  // counts in full.
  const EraseRequest first = firstGenErase(1025);  // three 512-byte sectors
  EXPECT_EQ(first.bytes, (std::vector<uint8_t>{0x84, 3, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}));
  EXPECT_EQ(first.timeoutMs, kEraseTimeoutFirstGenMs);
  // Five pages would hold 1025 bytes; the expected 6 is three 512-byte sectors at two pages each.
  // The second argument also goes out in pages: 0x2000 / 256 = 0x20.
  const EraseRequest second = secondGenErase(1025, 0x2000);  // six 256-byte pages
  ASSERT_EQ(second.bytes.size(), 5u + 3 + 11 + 115);
  EXPECT_EQ((std::vector<uint8_t>(second.bytes.begin(), second.bytes.begin() + 8)),
            (std::vector<uint8_t>{0x84, 0x00, 0x00, 6, 0x00, 0x00, 0x20, 0x00}));
  EXPECT_EQ(second.bytes.back(), 0x80 - 114);
  EXPECT_EQ(second.timeoutMs, kEraseTimeoutMs);
  // Here both sizes go out in bytes, not pages, as three bytes each with the high one first, so
  // 0x1234 is not rounded.
  const EraseRequest early = earlyTrimErase(0x1234, 0x4000);
  ASSERT_EQ(early.bytes.size(), 2u + 3 + 3 + 11 + 34);
  EXPECT_EQ((std::vector<uint8_t>(early.bytes.begin(), early.bytes.begin() + 8)),
            (std::vector<uint8_t>{0x84, 0xFF, 0x00, 0x12, 0x34, 0x00, 0x40, 0x00}));
}

}  // namespace
}  // namespace vor
