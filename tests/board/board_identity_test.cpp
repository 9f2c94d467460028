// What the program makes of a board's status frame, of its commands and of its control chips.
#include <gtest/gtest.h>

#include <vector>

#include "board/BoardCommands.h"
#include "board/BoardIdentity.h"
#include "board/ControlChip.h"
#include "extensions/Cipher.h"

namespace vor {
namespace {

// The vector is 24 bytes long whatever length a test claims, since readBoardStatus gets the length
// as a separate argument. Bytes not named here stay zero.
std::vector<uint8_t> statusFrame(uint8_t major, uint8_t minor, uint8_t flashType, bool flash,
                                 uint8_t type) {
  std::vector<uint8_t> f(24, 0x00);
  f[0] = kBoardAnswer;
  f[1] = major;
  f[2] = minor;
  f[4] = flashType;
  f[5] = flash ? 1 : 0;
  f[15] = type;
  return f;
}

// Checks the table in both directions: code to name through the frame, and name back to code
// through boardTypeCode.
TEST(BoardIdentity, EveryTypeCodeIsNamed) {
  const std::vector<std::pair<uint8_t, const char*>> types = {
      {0x50, "B3X"},        {0x51, "B3-3V"},      {0x52, "B3-5V"},      {0x40, "B3X-Mini"},
      {0x41, "B3-Mini-3V"}, {0x42, "B3-Mini-5V"}, {0x30, "B2X"},        {0x31, "B2-3V"},
      {0x32, "B2-5V"},      {0x20, "B2X-Mini"},   {0x21, "B2-Mini-3V"}, {0x22, "B2-Mini-5V"}};
  for (auto [code, name] : types) {
    // Version 2.90 counts as 2 * 256 + 90 = 602 and the length is 27, so neither the version rule
    // nor the length rule of the next test hides the type line.
    BoardIdentity b = readBoardStatus(statusFrame(2, 90, 19, true, code), 27);
    // Has to stop the test on failure, as the next line dereferences the name.
    ASSERT_TRUE(b.typeName()) << name;
    EXPECT_EQ(*b.typeName(), name);
    EXPECT_EQ(boardTypeCode(name), code);
    EXPECT_NE(boardIdentityText(b).en.find(std::string("  Board Type: ") + name + "\r\n"),
              std::string::npos);
  }
}

// The type line needs three things at once: a version of at least 284, a long enough frame and a
// known code. Each refused case breaks just one of them.
TEST(BoardIdentity, TypeLineOnlyFromNewerFirmwareWithTheLongerFrame) {
  struct Case {
    uint8_t major, minor;
    size_t length;
    uint8_t type;
    bool shown;
  };
  for (const Case& c : std::vector<Case>{{1, 27, 27, 0x52, false},     // V = 283
                                         {1, 28, 27, 0x52, true},      // V = 284
                                         {1, 28, 18, 0x52, false},     // short frame
                                         {2, 90, 27, 0x77, false}}) {  // unknown code
    // In the case of length 18 the code 0x52 is still in byte 15, inside the claimed length, so it
    // is the length itself that hides the line and not an absent byte. The cases leave open where
    // between 18 and 27 the limit lies.
    BoardIdentity b = readBoardStatus(statusFrame(c.major, c.minor, 19, true, c.type), c.length);
    OwnedMessage text = boardIdentityText(b);
    EXPECT_EQ(text.en.find("Board Type") != std::string::npos, c.shown) << text.en;
    // The version is always there.
    EXPECT_NE(text.en.find("  Board version: "), std::string::npos);
  }
}

// Versions compare as major * 256 + minor. The update is offered from 260 (1.04) up to and
// including 286 (1.30), and 1.14 reads as 256 + 14 = 270.
TEST(BoardIdentity, VersionBoundaries) {
  EXPECT_FALSE(boardUpdateOffered(259));
  EXPECT_TRUE(boardUpdateOffered(260));
  EXPECT_TRUE(boardUpdateOffered(270));
  EXPECT_TRUE(boardUpdateOffered(286));
  EXPECT_FALSE(boardUpdateOffered(287));
  EXPECT_EQ(readBoardStatus(statusFrame(1, 14, 0, false, 0), 24).version(), 270);
  EXPECT_EQ(kBoardNewerThanProgram, 288);
}

// A flash line depends on the version first, then on the present flag, and only then on the type.
// Type 19 with the flag off therefore reads "No external Flash", and version 1.0 (256) gives no
// line although the flag is on. Version 1.10 (266) is new enough.
TEST(BoardIdentity, ExternalFlashLines) {
  struct Case {
    uint8_t major, minor, type;
    bool present;
    const char* line;  // nullptr: no flash line at all
  };
  for (const Case& c : std::vector<Case>{{1, 10, 16, true, "  Have 64KB external Flash\r\n"},
                                         {1, 10, 124, true, "  Have 128KB external Flash\r\n"},
                                         {1, 10, 18, true, "  Have 256KB external Flash\r\n"},
                                         {1, 10, 126, true, "  Have 512KB external Flash\r\n"},
                                         {1, 10, 99, true, "  Have unknown external Flash\r\n"},
                                         {1, 10, 19, false, "  No external Flash\r\n"},
                                         {1, 0, 19, true, nullptr}}) {  // V = 256
    OwnedMessage text =
        boardIdentityText(readBoardStatus(statusFrame(c.major, c.minor, c.type, c.present, 0), 24));
    // Without an expected line the word "Flash" must be absent altogether, which also rules out
    // the "unknown" and "No external" wordings.
    if (c.line)
      EXPECT_NE(text.en.find(c.line), std::string::npos) << text.en;
    else
      EXPECT_EQ(text.en.find("Flash"), std::string::npos) << text.en;
  }
  // The minor number is padded to two digits, so 2 and 5 show as v2.05, in the Chinese text too.
  EXPECT_NE(boardIdentityText(readBoardStatus(statusFrame(2, 5, 0, false, 0), 24))
                .zh.find("  下载板版本号: v2.05\r\n"),
            std::string::npos);
}

TEST(BoardCommands, PayloadsAndRateCodes) {
  // This code does not follow the pattern of the two below, which are the rate divided by 1200:
  // 115200 gives 96 (0x60) and 2400 gives 2. For 230400 the quotient would be 192 (0xC0), not
  // 0x82.
  EXPECT_EQ(boardRateCode(230400), 0x82);
  EXPECT_EQ(boardRateCode(115200), 0x60);
  EXPECT_EQ(boardRateCode(2400), 2);
  EXPECT_EQ(boardPayload(BoardCommand::PrepareFastLink),
            (std::vector<uint8_t>{0xFF, 0x06, 0xD0, 0xFF}));
  EXPECT_EQ(boardPayload(BoardCommand::Restart),
            (std::vector<uint8_t>{0xFF, 0x08, 0x20, 0x36, 0xC9}));
  // Arguments go behind the command's fixed bytes: {5, 1} after 0xFF makes FF 05 01. A command
  // without arguments sends the fixed bytes alone.
  EXPECT_EQ(boardPayload(BoardCommand::PowerOn, {5, 1}), (std::vector<uint8_t>{0xFF, 5, 1}));
  EXPECT_EQ(boardPayload(BoardCommand::PowerOff), (std::vector<uint8_t>{0xFF}));
  EXPECT_EQ(boardCommandSpec(BoardCommand::Begin).answerTimeoutMs, 10000);
  EXPECT_EQ(boardCommandSpec(BoardCommand::LoaderBlock).answerTimeoutMs, 2000);
  // The last block of 40 bytes goes in a frame of 44 payload bytes, at the advanced address.
  std::vector<uint8_t> data(40, 0xAB);
  // Four bytes precede the data: the command byte 0xF4 and a three-byte address, high byte first,
  // so 0x10080 becomes 01 00 80 and 4 + 40 makes 44.
  std::vector<uint8_t> block = boardBlock(BoardCommand::ImageBlock, 0x10080, data);
  EXPECT_EQ(block.size(), 44u);
  EXPECT_EQ(block[0], 0xF4);
  EXPECT_EQ(block[1], 0x01);
  EXPECT_EQ(block[2], 0x00);
  EXPECT_EQ(block[3], 0x80);
}

// A known magic yields the four magics accepted for it, and both sets share 0xF56C. An unknown one
// yields an empty result, so callers must test it before dereferencing.
TEST(ControlChip, AcceptedMagicsAndVariantByte) {
  EXPECT_EQ(*controlChipMagics(0xF449), (std::array<uint16_t, 4>{0xF449, 0xF44B, 0xF44C, 0xF56C}));
  EXPECT_EQ(*controlChipMagics(0xF4C9), (std::array<uint16_t, 4>{0xF4C9, 0xF4CB, 0xF4CC, 0xF56C}));
  EXPECT_FALSE(controlChipMagics(0x1234));
  const std::vector<std::pair<uint16_t, uint8_t>> bits = {
      {0xF449, 0x02}, {0xF44B, 0x22}, {0xF44C, 0x42}, {0xF4C9, 0x01},
      {0xF4CB, 0x21}, {0xF4CC, 0x41}, {0xF56C, 0x40}};
  // The bytes 0x72 and 0x53 give the plain variant. Changing either one adds bit 0x10, so 0xF449
  // goes from 0x02 to 0x12. No value in the list has that bit already, so the OR shows each time.
  for (auto [magic, b] : bits) {
    EXPECT_EQ(controlChipVariantByte(magic, 0x72, 0x53), b) << std::hex << magic;
    EXPECT_EQ(controlChipVariantByte(magic, 0x71, 0x53), 0x10 | b) << std::hex << magic;
    EXPECT_EQ(controlChipVariantByte(magic, 0x72, 0x63), 0x10 | b) << std::hex << magic;
  }
  // A magic outside both sets gives 0xFF, which is none of the variants above.
  EXPECT_EQ(controlChipVariantByte(0xF500, 0x72, 0x53), 0xFF);
}

TEST(ControlChip, FirmwareGetsTheVariantAsItsLastByte) {
  std::vector<uint8_t> plain(300);
  // Steps of 7 make neighbouring bytes differ, so shifted data would show. The last byte is 299 *
  // 7 mod 256 = 0x2D, not the 0x42 expected later, so the check of the last byte cannot pass by
  // chance.
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> stored = wrap(plain, kDataStep);
  std::vector<uint8_t> made = controlChipFirmware(stored, 0x42);
  // controlChipFirmware takes wrapped data and returns it wrapped, so the result has to be
  // unwrapped with the same step before its bytes can be compared.
  std::vector<uint8_t> back = unwrap(made, kDataStep);
  ASSERT_EQ(back.size(), plain.size());
  EXPECT_EQ(back.back(), 0x42);
  EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 1, back.begin()));
}

}  // namespace
}  // namespace vor

#include "board/BoardLists.h"
#include "model/ModelTable.h"

namespace vor {
namespace {

// The timeout is capped at 16 seconds, empty text counts as 0, and a number too large for 32 bits
// ends at the cap instead of wrapping round.
TEST(BoardPageRules, HandshakeTimeoutBoxAndModelDefaults) {
  for (auto [text, seconds] : std::vector<std::pair<const char*, int>>{
           {"20", 16}, {"0", 0}, {"16", 16}, {"7", 7}, {"", 0}, {"99999999999", 16}})
    EXPECT_EQ(handshakeTimeoutFromText(text), seconds) << text;
  BoardSettings b;
  b.powerOnDelay = 3;
  // The setting is an index into the list of delays, not the delay itself: index 3 stands for 15.
  EXPECT_EQ(boardPowerOnDelay(b), 15);
  const ModelRecord& m = *ModelTable::shipped().findByName("M8-60K-E2K");
  BoardSettings s = boardSettingsForModel(m, b);
  EXPECT_EQ(s.highestBaud, m.family() == 35 ? 32 : 17);
  EXPECT_EQ(s.svccVoltage, m.is5V() ? kSvcc5V : kSvcc3V3);
  // The settings passed in had index 3, so the 1 shows that choosing a model replaces the delay.
  EXPECT_EQ(s.powerOnDelay, 1);
}

}  // namespace
}  // namespace vor
