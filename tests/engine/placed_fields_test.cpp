/*
 * Checks how chipDataFields turns pieces of chip data into SerialField entries or refuses them
 * with a text in English and Chinese. The test sets up the ranges already taken (two serial
 * numbers, an exchange reply and, per case, the ID area), then runs a table of cases against them.
 * A placed case must give address and bytes in input order; a refused one must contain the
 * expected words.
 */
#include "engine/PlacedFields.h"

#include <gtest/gtest.h>

#include "model/ModelTable.h"

namespace vor {
namespace {

SerialField field(uint32_t address, size_t size) {
  return {true, address, std::vector<uint8_t>(size, 0x11)};
}

TEST(ChipDataFields, PlacedOrRefusedNamingBothRanges) {
  const ModelRecord* model = ModelTable::shipped().findByName("M8-6K-E2K");
  ASSERT_NE(model, nullptr);
  // The EEPROM case reaches offset 13, so a smaller EEPROM could bring the out-of-area refusal
  // instead of the overlap.
  ASSERT_GT(model->eepromSize, 16u);
  const uint32_t code = model->codeSize;
  HardwareOptions idArea;
  idArea[15] = 0x02;  // the download writes the chip ID and reset block at the code's end
  // EEPROM addresses follow the code area: code + 8 is EEPROM offset 8, so this number takes
  // offsets 8..11 and the piece at 10..13 hits its last two bytes.
  const std::array<SerialField, 2> serials{field(0x100, 4), field(code + 8, 4)};
  const SerialField reply = field(0x200, 8);
  struct Case {
    const char* name;
    std::vector<ChipData> data;
    bool idAreaWritten;
    const char* refusal;  // nullptr: placed
  };
  // Ranges include their last byte: three bytes from 0x0FE end at 0x100 and collide, while 0x104
  // is the first free address. For the wrapping offset, 0xFFFFFFFF + 2 is 1 in 32 bits, which
  // would look like an end inside the area.
  const Case cases[] = {
      {"code and EEPROM placed",
       {{ChipDataArea::Code, 0x300, {1, 2}}, {ChipDataArea::Eeprom, 0, {3}}},
       true,
       nullptr},
      {"right after a serial number", {{ChipDataArea::Code, 0x104, {1}}}, true, nullptr},
      {"over a serial number",
       {{ChipDataArea::Code, 0x0FE, {1, 2, 3}}},
       false,
       "the chip data at 0x00FE..0x0100 overlaps the serial number at 0x0100..0x0103"},
      {"over the EEPROM serial number",
       {{ChipDataArea::Eeprom, 10, {1, 2, 3, 4}}},
       false,
       "overlaps the serial number"},
      {"over the exchange reply",
       {{ChipDataArea::Code, 0x207, {1, 2}}},
       false,
       "overlaps the user data at 0x0200..0x0207"},
      {"over its own other piece",
       {{ChipDataArea::Code, 0x300, {1, 2}}, {ChipDataArea::Code, 0x301, {3}}},
       false,
       "overlaps the chip data at 0x0300..0x0301"},
      {"over the reset block",
       {{ChipDataArea::Code, code - 25, {1, 2, 3, 4, 5}}},
       true,
       "overlaps the reset block"},
      {"the reset block's place is free without it",
       {{ChipDataArea::Code, code - 25, {1, 2, 3, 4, 5}}},
       false,
       nullptr},
      {"beyond the code area",
       {{ChipDataArea::Code, model->usableCodeSize() - 1, {1, 2}}},
       false,
       "outside the model's code area"},
      {"beyond the EEPROM",
       {{ChipDataArea::Eeprom, model->eepromSize, {1}}},
       false,
       "outside the model's EEPROM area"},
      {"an offset that wraps", {{ChipDataArea::Code, 0xFFFFFFFF, {1, 2}}}, false, "outside"},
      {"no bytes", {{ChipDataArea::Code, 0x10, {}}}, false, "holds no bytes"},
  };
  for (const Case& c : cases) {
    std::vector<SerialField> fields;
    auto why = chipDataFields(c.data, *model, c.idAreaWritten ? idArea : HardwareOptions{}, serials,
                              reply, fields);
    if (!c.refusal) {
      // The streamed text is evaluated only on failure, when why holds a message.
      EXPECT_FALSE(why) << c.name << ": " << why->en;
      ASSERT_EQ(fields.size(), c.data.size()) << c.name;
      for (size_t i = 0; i < fields.size(); ++i) {
        const uint32_t base = c.data[i].area == ChipDataArea::Eeprom ? code : 0;
        EXPECT_EQ(fields[i].address, base + c.data[i].offset) << c.name;
        EXPECT_EQ(fields[i].bytes, c.data[i].bytes) << c.name;
      }
    } else {
      // Stops here if nothing was refused, because the next lines dereference why.
      ASSERT_TRUE(why) << c.name;
      EXPECT_NE(why->en.find(c.refusal), std::string::npos) << c.name << ": " << why->en;
      EXPECT_FALSE(why->zh.empty());
    }
  }
}

}  // namespace
}  // namespace vor
