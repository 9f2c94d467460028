// Encrypted downloads and what the download places itself (serial numbers, the user exchange's
// reply, the chip ID and reset block, the fill that rounds the image up): the chip decrypts
// every byte the program stream carries, so these may only follow the encrypted code as records
// (firmware 7.2 and later). A chip left holding garbage must never be reported as programmed.
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "extensions/Cipher.h"
#include "image/ImageBuffer.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kModel = "M8-6K-E2K";  // decrypts while programming; 6 KB, EEPROM 2 KB
const sim::FirmwareVersion kOld{7, 1, 4, 'Q'};
const sim::FirmwareVersion kNew{7, 2, 5, 'T'};
const Bytes kSerial{0x12, 0x34, 0x56, 0x78};
const Bytes kReply{0xDE, 0xAD, 0xBE, 0xEF};

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  return b;
}

const UserKey& key() {
  static const UserKey k = *createUserKey();
  return k;
}

sim::ChipConfig runningFirmware() {
  sim::UserFirmwareSpec fw;
  fw.read = {0xA1, 0x5A};
  fw.reply = kReply;
  fw.reset = {0xA2, 0x5A, 0xC3};
  fw.line = {9600, Parity::None, 0};
  sim::ChipConfig config;
  config.userFirmware = fw;
  return config;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool holdsAt(const Bytes& area, uint32_t at, const Bytes& bytes) {
  return at + bytes.size() <= area.size() &&
         std::equal(bytes.begin(), bytes.end(), area.begin() + at);
}

enum class Placed { Serial, Reply, ResetBlock, EepromData, Nothing };

struct Case {
  const char* name;
  sim::FirmwareVersion firmware;
  Placed placed;
  uint32_t at;         // the field's address (serial number, reply)
  size_t plainLength;  // the user's code before encryption
  bool refused;        // before the port opens, or once the firmware is known
  bool portOpened;     // the refusal needed the firmware
};

TEST(EncryptedPlacement, NothingPlacedIntoTheStreamAndNoGarbageReportedAsDone) {
  const Case cases[] = {
      // Below 7.2 there are no records: every placed byte would go into the stream.
      {"serial below 7.2", kOld, Placed::Serial, 0x1000, 700, true, true},
      {"reply below 7.2", kOld, Placed::Reply, 0x1000, 700, true, true},
      {"reset block below 7.2", kOld, Placed::ResetBlock, 0, 700, true, true},
      // A field over the encrypted code would be ANDed with the decrypted code.
      {"serial over the code 7.2", kNew, Placed::Serial, 0x100, 700, true, false},
      {"serial over the code 7.1", kOld, Placed::Serial, 0x100, 700, true, false},
      // EEPROM data after the code cannot be sent plain in the encrypted stream.
      {"EEPROM data", kNew, Placed::EepromData, 0, 700, true, false},
      // A field after the code, inside the image's rounding: the stream ends before it.
      {"serial in the rounding 7.2", kNew, Placed::Serial, 704, 700, false, true},
      {"reply after the code 7.2", kNew, Placed::Reply, 0x1000, 700, false, true},
      {"reset block 7.2", kNew, Placed::ResetBlock, 0, 700, false, true},
      // The rounding reaches the chip ID at the end of the code area: left out, ID intact.
      {"rounding over the chip ID 7.2", kNew, Placed::Nothing, 0, 6100, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::SessionHarness h(kModel, c.firmware,
                           c.placed == Placed::Reply ? runningFirmware() : sim::ChipConfig{});
    ASSERT_TRUE(h.target.chip.presetUserKey(key().k));
    h.target.chip.presetFlash(0, Bytes{0xA5});  // a previous download's code
    const uint32_t codeSize = h.model->codeSize;
    const Bytes plain = pattern(c.plainLength);
    const Bytes eeprom = c.placed == Placed::EepromData ? pattern(64) : Bytes{};
    // The front ends join code and EEPROM and round the image up with the fill byte.
    h.settings.codeImage = joinDownloadImage(encryptCode(key(), plain), eeprom, codeSize, 0xFF);
    h.settings.encryptedCode = true;
    if (c.placed == Placed::Serial) h.settings.serials[0] = {true, c.at, kSerial};
    if (c.placed == Placed::ResetBlock) h.settings.options[15] |= 0x02;
    if (c.placed == Placed::Reply) {
      UserExchangeRequest& x = h.settings.userExchange;
      x.enabled = true;
      x.line = {9600, 0, 0};
      x.readCommand = {0xA1, 0x5A};
      x.resetCommand = {0xA2, 0x5A, 0xC3};
      x.size = static_cast<uint8_t>(kReply.size());
      x.imageAddress = c.at;
    }
    StepResult r = h.run(Operation::Download);
    const auto& chip = h.target.chip;
    if (c.refused) {
      EXPECT_EQ(r, StepResult::FailureReported) << h.log.text;
      EXPECT_EQ(h.report.cause, FailureCause::Refused);
      EXPECT_TRUE(contains(h.log.text, "Encrypted download refused")) << h.log.text;
      EXPECT_TRUE(contains(h.log.text, "Nothing was written ."));
      EXPECT_FALSE(contains(h.log.text, "Complete !"));
      EXPECT_EQ(chip.flash()[0], 0xA5) << "the chip was erased";
      EXPECT_EQ(chip.sessions().size() + (chip.inSession() ? 1 : 0), c.portOpened ? 1u : 0u);
      continue;
    }
    if (r != StepResult::Success) {
      ADD_FAILURE() << toString(r) << "\n" << h.log.text;
      continue;
    }
    for (const auto& e : chip.allErrors()) ADD_FAILURE() << "the chip: " << e.text;
    EXPECT_TRUE(holdsAt(chip.flash(), 0, plain));
    // Each field holds its own bytes (the reset block its fixed head).
    Bytes field;
    uint32_t fieldAt = c.at;
    if (c.placed == Placed::Serial) field = kSerial;
    if (c.placed == Placed::Reply) field = kReply;
    if (c.placed == Placed::ResetBlock) {
      field = {0x00, 0x00, 0x75, 0xC7, 0x20};
      fieldAt = codeSize - 22;
    }
    EXPECT_TRUE(holdsAt(chip.flash(), fieldAt, field));
    // The stream ended before the field: what the image held after it stays erased flash, not
    // decrypted fill.
    if (c.placed == Placed::Serial) {
      const auto& f = chip.flash();
      EXPECT_TRUE(std::all_of(f.begin() + c.at + 4, f.begin() + h.settings.codeImage.size(),
                              [](uint8_t b) { return b == 0xFF; }));
    }
    const Bytes id(chip.chipId().begin(), chip.chipId().end());
    EXPECT_TRUE(holdsAt(chip.flash(), codeSize - 7, id)) << "the chip ID was damaged";
  }
}

// Plain code is not limited: the same fields over the code and below 7.2 are placed as before.
TEST(EncryptedPlacement, PlainCodeKeepsItsPlacements) {
  for (const sim::FirmwareVersion& fw : {kOld, kNew}) {
    SCOPED_TRACE(fw.toString());
    test::SessionHarness h(kModel, fw);
    const Bytes plain = pattern(700);
    h.settings.codeImage = plain;
    h.settings.serials[0] = {true, 0x100, kSerial};
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_TRUE(holdsAt(h.target.chip.flash(), 0x100, kSerial));
    EXPECT_TRUE(holdsAt(h.target.chip.flash(), 0, Bytes(plain.begin(), plain.begin() + 0x100)));
  }
}

}  // namespace
}  // namespace vor
