// Legacy text projects: the model by name, the code and EEPROM lines, the counters, the option
// lines as item edits, and odd values that are read as far as they make sense.
#include <gtest/gtest.h>

#include <string>

#include "ProjectFixture.h"
#include "options/OptionItems.h"

namespace vor {
namespace {

using namespace vor::test;
using Id = OptionItemId;

// Reads legacy text projects through readProject and checks the model, the buffers, the counters
// and the option edits. readText puts the header line before a body and passes kModelA as the
// current model unless told otherwise, so a line naming M8-6K-E2K, which is kModelB, is a real
// model change. The line after END holds the code, and the line after data_buffer_check_sum the
// EEPROM data, both as hex digits. Option lines do not fill the option bytes; they become edits in
// legacyOptions, which editOf looks up.
ProjectReadResult readText(const std::string& body, ModelKey current = kModelA) {
  const std::string text = "VER: 1.2\r\n" + body;
  return readProject(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                     ModelTable::shipped(), current);
}

// Goes through the whole list without stopping, so a later edit replaces an earlier one. The
// result stays -1 when no line touched the item, which tells it apart from an edit to 0.
int editOf(const ProjectReadResult& r, Id id) {
  int value = -1;  // the last edit of the item wins, as on the panel
  for (const OptionEdit& e : r.legacyOptions) {
    if (e.itemId == static_cast<uint16_t>(id)) value = e.value;
  }
  return value;
}

TEST(LegacyProject, ReadsModelBuffersCountersAndOptions) {
  const ProjectReadResult r = readText(
      "MCU_Type: M8-6K-E2K\r\n"
      "END\r\n"
      "0102A0ff\r\n"
      "data_buffer_check_sum: 1234\r\n"
      "CAFE\r\n"
      "Auto_Increase_Enable: 1\r\n"
      "Auto_Increase_Address: 1fff\r\n"
      "Auto_Increase_Bytes: 4\r\n"
      "Auto_Increase_Next: 340282366920938463463374607431768211455\r\n"
      "Auto_Increase: 2\r\n"
      "Data_Increase_Enable: 0\r\n"
      "Data_Increase_Address: 0010\r\n"
      "Data_Increase_Bytes: 2\r\n"
      "Double_speed_YES: T\r\n"
      "Half_Gain_NO: T\r\n"
      "LowU_Reset_YES: F\r\n"
      "P10_P11_00_Download: T\r\n"
      "Clear_EEPROM_00H: T\r\n"
      "Clear_EEPROM_FFH: F\r\n"
      "WDT_Prescalar: 5\r\n"
      "RC30K_Divder: 2\r\n"
      "Something_Else: 1\r\n");
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.format, ProjectFormat::Legacy);
  EXPECT_EQ(r.version, 0u);
  EXPECT_TRUE(r.fields.has(ProjectField::Model));
  EXPECT_EQ(r.data.modelKey, kModelB);
  EXPECT_EQ(r.data.code.bytes, (std::vector<uint8_t>{0x01, 0x02, 0xA0, 0xFF}));
  EXPECT_EQ(r.data.eeprom.bytes, (std::vector<uint8_t>{0xCA, 0xFE}));
  const IncrementCounter& one = r.data.serialNumbers.code;
  EXPECT_TRUE(one.enabled);
  EXPECT_EQ(one.address, 0x1FFCu);  // the line names the last byte
  EXPECT_EQ(one.length, 4u);
  // The counter value is decimal, unlike the hex addresses. This one is 2^128 - 1, the largest
  // that fits, so both halves are all ones.
  EXPECT_TRUE(one.value == (Uint128{~uint64_t{0}, ~uint64_t{0}}));
  EXPECT_TRUE(one.increment == (Uint128{2, 0}));
  EXPECT_FALSE(r.data.serialNumbers.eeprom.enabled);
  // The line gives 10 hex as the last byte and a length of 2, so the counter starts at 0x10 - 2 +
  // 1 = 0x0F.
  EXPECT_EQ(r.data.serialNumbers.eeprom.address, 0x0Fu);
  EXPECT_FALSE(r.fields.has(ProjectField::Options));

  EXPECT_EQ(editOf(r, Id::DoubleSpeed), 1);
  // One line can edit more than one item: the eight option lines above yield edits for ten
  // different items.
  EXPECT_EQ(editOf(r, Id::OscillatorGain), 1);
  EXPECT_EQ(editOf(r, Id::ReduceGain), 0);
  EXPECT_EQ(editOf(r, Id::Reset2Detect), 0);
  EXPECT_EQ(editOf(r, Id::LevelList), 0);
  EXPECT_EQ(editOf(r, Id::P32P33Condition), 1);
  EXPECT_EQ(editOf(r, Id::P10P11Condition), 1);
  EXPECT_EQ(editOf(r, Id::EraseEeprom), 0);  // the later of the two lines decides
  EXPECT_EQ(editOf(r, Id::WatchdogPrescaler), 5);
  EXPECT_EQ(editOf(r, Id::OscillatorStable), 2);
  EXPECT_EQ(editOf(r, Id::InternalXram), -1);
}

TEST(LegacyProject, LineEndsOfEveryKind) {
  // CR LF must count as one line end. Taken as two, it would put an empty line after END and leave
  // the code empty. The last line has no line end and is still read.
  for (const char* end : {"\r\n", "\n", "\r"}) {
    const std::string e = end;
    const ProjectReadResult r =
        readText("MCU_Type: M8-6K-E2K" + e + "END" + e + "A1B2" + e + "Auto_Increase_Enable: 1");
    EXPECT_EQ(r.data.modelKey, kModelB);
    EXPECT_EQ(r.data.code.bytes, (std::vector<uint8_t>{0xA1, 0xB2}));
    EXPECT_TRUE(r.data.serialNumbers.code.enabled);
  }
}

TEST(LegacyProject, OddValues) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<uint8_t> code;  // expected code buffer
    uint32_t address;           // channel 1
    uint32_t length;
  };
  // An Auto_Increase_Bytes line limits the length to 1 to 16 and moves the address back from the
  // last byte to the first: 0x20 with 99 gives 0x20 - 16 + 1 = 0x11, and 2 with 8 would go below
  // zero and becomes 0. Without that line the length stays 4 and the address stays as written.
  // Digits are taken in pairs, so the 3 of "123" is dropped.
  const std::vector<Case> cases{
      {"a bad digit ends the code", "END\r\n12G456\r\n", {0x12}, 0, 4},
      {"an odd digit count", "END\r\n123\r\n", {0x12}, 0, 4},
      {"an empty code line", "END\r\n\r\nAuto_Increase_Address: 10\r\n", {}, 0x10, 4},
      {"END as the last line", "END", {}, 0, 4},
      {"length 0 counts as 1",
       "Auto_Increase_Address: 20\r\nAuto_Increase_Bytes: 0\r\n",
       {},
       0x20,
       1},
      {"length above 16", "Auto_Increase_Address: 20\r\nAuto_Increase_Bytes: 99\r\n", {}, 0x11, 16},
      {"address below the length",
       "Auto_Increase_Address: 2\r\nAuto_Increase_Bytes: 8\r\n",
       {},
       0,
       8},
      {"address beyond 32 bits", "Auto_Increase_Address: FFFFFFFFFFFF\r\n", {}, 0xFFFFFFFF, 4},
      {"address not a number", "Auto_Increase_Address: xyz\r\n", {}, 0, 4},
      {"length not a number", "Auto_Increase_Address: 9\r\nAuto_Increase_Bytes: -3\r\n", {}, 9, 1},
  };
  for (const Case& c : cases) {
    ProjectReadResult r = readText(c.body);
    ASSERT_TRUE(r.ok()) << c.what;
    EXPECT_EQ(r.data.code.bytes, c.code) << c.what;
    EXPECT_EQ(r.data.serialNumbers.code.address, c.address) << c.what;
    EXPECT_EQ(r.data.serialNumbers.code.length, c.length) << c.what;
  }
}

TEST(LegacyProject, CodeLineHoldsAtMost64K) {
  // 140000 digits make 70000 bytes; those beyond 65536 are dropped.
  const ProjectReadResult r = readText("END\r\n" + std::string(2 * 70000, 'a') + "\r\n");
  EXPECT_EQ(r.data.code.length(), size_t{65536});
}

TEST(LegacyProject, AnUnknownModelNameKeepsTheModelAndTheBuffers) {
  // The model line comes last on purpose, as a model change can only empty buffers that were read
  // before it.
  const ProjectReadResult r = readText("END\r\n0102\r\nMCU_Type: NoSuchChip\r\n");
  EXPECT_FALSE(r.fields.has(ProjectField::Model));
  EXPECT_EQ(r.data.code.bytes, (std::vector<uint8_t>{1, 2}));
  // A known name runs the model change, which empties what was read before.
  const ProjectReadResult known = readText("END\r\n0102\r\nMCU_Type: M8-6K-E2K\r\n");
  EXPECT_TRUE(known.data.code.empty());
  EXPECT_FALSE(known.fields.has(ProjectField::Code));
}

}  // namespace
}  // namespace vor
