#include <gtest/gtest.h>

#include <cmath>

#include "SessionHarness.h"
#include "TestBytes.h"
#include "image/ImageBuffer.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

using test::randomBytes;

struct DownloadCase {
  const char* model;
  sim::FirmwareVersion firmware;
  size_t codeBytes;
  size_t eepromBytes;
};

// One chip of every family group and firmware generation, downloaded end to end; the chip must
// hold exactly what was sent and run near the frequency asked for.
TEST(DownloadSession, EveryFamilyGroupAndGeneration) {
  const DownloadCase cases[] = {
      {"M1-2K-E4K", {6, 6, 4, 'C'}, 2000, 512},         // variant 0, first generation
      {"M1-2K-E4K", {7, 2, 5, 'T'}, 2000, 512},         // variant 0 raised to 5
      {"M2-4K-E32K", {6, 6, 4, 'C'}, 4000, 1024},       //
      {"M1-16K", {6, 6, 4, 'C'}, 16000, 0},             // no signature in the status frame
      {"M6e-1K-E2K-L", {6, 6, 4, 'C'}, 1000, 300},      // variant 0, second generation
      {"M6c-2K-E2K-L", {6, 6, 4, 'C'}, 2048, 0},        //
      {"M6d-2K-E8K-IAP-L", {6, 6, 4, 'C'}, 1500, 700},  // variant 1
      {"M6a-4K-E4K-L", {6, 6, 4, 'C'}, 4096, 4096},     //
      {"M6a-4K-E4K-L", {7, 2, 5, 'T'}, 4096, 4096},     // variant 1 raised to 5
      {"M4-4K-E4K-L", {6, 6, 4, 'C'}, 3000, 100},       //
      {"M1-4K-E8K-L", {6, 6, 4, 'C'}, 4000, 1000},      // reserved tail, EEPROM after the code
      {"M7-4K-E4K-L", {7, 1, 4, 'I'}, 4000, 1000},      //
      {"M5-2K-E2K", {6, 6, 4, 'C'}, 2000, 2000},        //
      {"M8a-3K", {7, 0, 0, 'C'}, 3000, 0},              // variant 2, old firmware
      {"M8a-3K", {7, 1, 4, 'Q'}, 3000, 0},              // variant 2, new commands
      {"M8-1K-E4K-L", {7, 1, 4, 'Q'}, 1000, 4096},      //
      {"M8-4K-E2K-L", {7, 2, 5, 'T'}, 4000, 2048},      // scheme 0, sub-code 3
      {"M8-6K-E2K", {7, 2, 5, 'T'}, 6000, 2048},        // scheme 1
      {"M8-6K-E2K", {7, 1, 4, 'Q'}, 6000, 2048},        // before the guard bytes
      {"M8-6K-E16K-L", {7, 2, 5, 'T'}, 6000, 16384},    //
      {"M8-6K-E4K-L", {7, 3, 1, 'T'}, 6000, 4096},      // 7.3 with third number 1
      {"M8b-1K-E4K", {7, 2, 5, 'T'}, 1017, 4000},       //
      {"M8c-4K-E8K", {7, 2, 5, 'T'}, 4000, 8000},       //
      {"M8b-30K-E8K", {7, 2, 5, 'T'}, 30000, 8192},     //
      {"M8d-8K-IAP", {7, 2, 5, 'T'}, 8000, 0},          // family 58
      {"M8-1K-IAP-F-L", {7, 2, 5, 'T'}, 1000, 0},       // variant 4, fixed options
      {"M8-44K-IAP-F", {7, 2, 5, 'T'}, 40000, 0},       //
  };
  uint32_t seed = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.firmware.toString());
    test::SessionHarness h(c.model, c.firmware);
    ASSERT_NE(h.model, nullptr);
    Bytes code = randomBytes(c.codeBytes, seed++);
    Bytes eeprom = randomBytes(c.eepromBytes, seed++);
    h.settings.codeImage = joinDownloadImage(code, eeprom, h.model->codeSize, 0xFF);
    StepResult r = h.run(Operation::Download);
    EXPECT_EQ(r, StepResult::Success) << h.log.text;
    EXPECT_NE(h.log.text.find("  Complete !\r\n"), std::string::npos) << h.log.text;
    const auto& chip = h.target.chip;
    ASSERT_GE(chip.flash().size(), code.size());
    EXPECT_TRUE(std::equal(code.begin(), code.end(), chip.flash().begin())) << "code differs";
    if (!eeprom.empty()) {
      ASSERT_GE(chip.eeprom().size(), eeprom.size());
      EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), chip.eeprom().begin()))
          << "EEPROM differs";
    }
    for (const auto& e : chip.allErrors()) ADD_FAILURE() << "chip saw: " << e.text;
    if (h.model->rcTrimming() && h.model->protocolVariant() != 4) {
      double error =
          (chip.runFrequencyHz() - h.settings.targetFrequencyHz) / h.settings.targetFrequencyHz;
      EXPECT_LT(std::fabs(error), 0.01) << chip.runFrequencyHz();
    }
    EXPECT_GT(h.info.currentBaud, h.settings.minBaud);
  }
}

}  // namespace
}  // namespace vor
