// The off-line image header, field by field, against the settings it is made from.
#include <gtest/gtest.h>

#include <numeric>

#include "board/OfflineImage.h"
#include "engine/IspFrame.h"
#include "model/ModelTable.h"

namespace vor {
namespace {

namespace h = offline_header;

// The name must be in the shipped table, as the result is made from the pointer found there. The
// reference is to the table's own record, so baseInputs can keep its address.
const ModelRecord& model(const char* name) {
  const ModelRecord* m = ModelTable::shipped().findByName(name);
  EXPECT_NE(m, nullptr) << name;
  return *m;
}

// Reads through the program's own headerWord32, whereas word16 spells out its byte order: F4 49
// reads as 0xF449.
uint32_t word32(const std::vector<uint8_t>& b, size_t at) {
  return headerWord32(b.data(), at);
}
uint16_t word16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b[at] << 8 | b[at + 1]);
}

// The smallest useful input: a model and 1000 code bytes of 0x11. Tests change only the settings
// they are about, so other header bytes keep their default values.
OfflineImageInputs baseInputs(const char* name = "M8-60K-E2K") {
  OfflineImageInputs in;
  in.model = &model(name);
  in.code.assign(1000, 0x11);
  return in;
}

TEST(OfflineHeader, FixedFieldsAndChecksums) {
  OfflineImageInputs in = baseInputs();
  in.minBaud = 4800;
  in.targetFrequencyHz = 24000000;
  in.clockHz = 22118400;
  in.board.highestBaud = 17;
  in.board.svccVoltage = kSvcc5V;
  in.board.powerOnDelay = 3;
  in.board.handshakeTimeout = 5;
  std::vector<uint8_t> img = buildOfflineImage(in);
  ASSERT_EQ(img.size(), kOfflineHeaderSize + 1000);
  EXPECT_EQ(img[0], 0x5A);
  EXPECT_EQ(img[1], 0xA5);
  uint32_t headerSum = byteSum(img.data(), 1020, 4) & 0xFFFF;
  EXPECT_EQ(word16(img, h::kHeaderSum), headerSum);
  // 1000 * 0x11 is 17000 (0x4268), which still fits the 16 bits the sum is kept in.
  EXPECT_EQ(word16(img, h::kDataSum), (1000u * 0x11) & 0xFFFF);
  EXPECT_EQ(word32(img, h::kDataLength), 1000u);
  // The lowest rate is stored in units of 1200 baud: 4800 / 1200 = 4. The highest rate on the next
  // line is an index that goes in unchanged.
  EXPECT_EQ(img[h::kMinBaud], 4);
  EXPECT_EQ(img[h::kMaxBaudIndex], 17);
  EXPECT_EQ(word16(img, h::kMagic), 0xF449);
  EXPECT_EQ(img[h::kZero], 0x00);
  EXPECT_EQ(word32(img, h::kTargetFrequency), 24000000u);
  EXPECT_EQ(word32(img, h::kClock), 22118400u);
  EXPECT_EQ(word32(img, 28), 0xFFFFFFFFu);
  EXPECT_EQ(img[h::kSvccVoltage], kSvcc5V);
  EXPECT_EQ(img[h::kFamily], in.model->family());
  EXPECT_EQ(img[h::kPowerOnDelay], 15);  // index 3 hands on 15
  // Seconds are stored as tenths, so 5 becomes 50.
  EXPECT_EQ(img[h::kHandshakeTimeout], 50);
  EXPECT_EQ(word32(img, h::kCodeSize), in.model->codeSize);
  EXPECT_EQ(word32(img, h::kFlashEnd), in.model->codeSize + in.model->eepromSize);
  EXPECT_EQ(img[h::kPasswordLength], 0);
  for (size_t i = 235; i < 271; ++i) EXPECT_EQ(img[i], 0xFF) << i;
  // With no user key set, everything from its place up to byte 1024 stays 0xFF.
  for (size_t i = h::kUserKey; i < 1024; ++i) ASSERT_EQ(img[i], 0xFF) << i;
  EXPECT_EQ(img[kOfflineHeaderSize], 0x11);
}

// One setting changed from the base inputs, and the whole flag byte it must give. Comparing the
// full byte also catches a bit set by mistake.
struct FlagCase {
  const char* what;
  std::function<void(OfflineImageInputs&)> set;
  size_t at;
  uint8_t expected;
};

TEST(OfflineHeader, FlagBytesFollowTheSettings) {
  // In options[16] a cleared bit means on: clearing all three low bits adds 0x1C to the fixed
  // 0x20, giving 0x3C. With bit 0x02 left set, 0x08 is missing and the byte is 0x34. With bit 0x01
  // left set RS485 is off, and the level bits are dropped. The ID option in options[15] works the
  // other way round, by a set bit. Flags B cases include 0x10, because sounds are on by default.
  const std::vector<FlagCase> cases = {
      {"nothing set: only bit 5, and the fixed-options bit of this model", [](auto&) {}, h::kFlagsA,
       0x20},
      {"user key", [](auto& in) { in.userKey = std::array<uint8_t, 256>{}; }, h::kFlagsA, 0x21},
      {"encrypted", [](auto& in) { in.encryptedCode = true; }, h::kFlagsA, 0x22},
      {"RS485, both levels high",
       [](auto& in) { in.options[16] = static_cast<uint8_t>(0xFF & ~0x07); }, h::kFlagsA, 0x3C},
      {"RS485, receive low enable",
       [](auto& in) { in.options[16] = static_cast<uint8_t>(0xFF & ~0x05); }, h::kFlagsA, 0x34},
      {"levels without RS485 are not carried",
       [](auto& in) { in.options[16] = static_cast<uint8_t>(0xFF & ~0x06); }, h::kFlagsA, 0x20},
      {"S-VCC 5 V", [](auto& in) { in.board.svccVoltage = kSvcc5V; }, h::kFlagsA, 0x60},
      {"sounds off, nothing else", [](auto& in) { in.soundsOn = false; }, h::kFlagsB, 0x00},
      {"sounds on", [](auto&) {}, h::kFlagsB, 0x10},
      {"keep power off line", [](auto& in) { in.board.keepPowerOffline = true; }, h::kFlagsB, 0x14},
      {"serials", [](auto& in) { in.serials.code.enabled = in.serials.eeprom.enabled = true; },
       h::kFlagsB, 0x13},
      {"exchange", [](auto& in) { in.exchange.enabled = true; }, h::kFlagsB, 0x50},
      {"ID block, family 32 and above", [](auto& in) { in.options[15] |= 0x02; }, h::kFlagsB, 0x90},
      {"ID block, not in flags C for newer families", [](auto& in) { in.options[15] |= 0x02; },
       h::kFlagsC, 0x00},
  };
  for (const FlagCase& c : cases) {
    SCOPED_TRACE(c.what);
    OfflineImageInputs in = baseInputs();
    // The expected bytes hold only for a model without fixed options, which would show in the
    // flags as well.
    ASSERT_FALSE(in.model->fixedOptions());
    c.set(in);
    std::vector<uint8_t> img = buildOfflineImage(in);
    // A refused image is empty, so this must stop the test before a byte is indexed.
    ASSERT_FALSE(img.empty());
    EXPECT_EQ(img[c.at], c.expected);
  }
}

TEST(OfflineHeader, OlderFamiliesFlashLimitAndItsEnd) {
  // An IAP part of an older family: flash limit, the flash span less 2 KB, high byte first.
  OfflineImageInputs in = baseInputs("M6a-4K-IAP-L");
  in.options[15] |= 0x02;
  std::vector<uint8_t> img = buildOfflineImage(in);
  // The model further down, without the ID option, gives 0x02, so the two differ in bit 0x01. The
  // ID option leaves bit 0x80 of flags B clear here, unlike in the newer families.
  EXPECT_EQ(img[h::kFlagsC], 0x03);
  EXPECT_EQ(img[h::kFlagsB] & 0x80, 0);
  EXPECT_EQ(word32(img, h::kFlashEnd), in.model->flashSpan - 2048);
  // The ID option raises the data to the whole code area.
  EXPECT_EQ(word32(img, h::kDataLength), in.model->codeSize);

  OfflineImageInputs ee = baseInputs("M6a-4K-E4K-L");
  img = buildOfflineImage(ee);
  EXPECT_EQ(img[h::kFlagsC], 0x02);
  // For this model the end comes from the code and EEPROM sizes, not from the flash span.
  EXPECT_EQ(word32(img, h::kFlashEnd), ee.model->codeSize + ee.model->eepromSize);
}

TEST(OfflineHeader, SerialNumbersAndTheirStorage) {
  OfflineImageInputs in = baseInputs();
  // The fields are enabled, value, increment, length, format and address. Uint128 takes its low
  // half first.
  in.serials.code = {true, Uint128{0x0102, 0}, Uint128{3, 0}, 4, 0, 0x2000};
  in.serials.eeprom = {
      true, Uint128{1234, 0}, Uint128{1, 0}, 2, static_cast<uint8_t>(CounterFormat::Dec), 0x10};
  std::vector<uint8_t> img = buildOfflineImage(in);
  EXPECT_EQ(word32(img, h::kSerialAddress), 0x2000u);
  // The EEPROM channel's address counts from the start of the EEPROM, so the header adds the code
  // size. Its entries follow those of the code channel: 4 bytes on for the address, 1 for length
  // and format, 16 for the value.
  EXPECT_EQ(word32(img, h::kSerialAddress + 4), in.model->codeSize + 0x10);
  EXPECT_EQ(img[h::kSerialLength], 4);
  EXPECT_EQ(img[h::kSerialLength + 1], 2);
  EXPECT_EQ(img[h::kSerialFormat], 0);
  EXPECT_EQ(img[h::kSerialFormat + 1], 1);
  // 0x0102: fourteen zero bytes, then 01 02.
  for (size_t i = 0; i < 14; ++i) EXPECT_EQ(img[h::kSerialValue + i], 0x00) << i;
  EXPECT_EQ(img[h::kSerialValue + 14], 0x01);
  EXPECT_EQ(img[h::kSerialValue + 15], 0x02);
  EXPECT_EQ(img[h::kSerialIncrement + 15], 3);
  // DEC keeps its BCD form: 1234 as 12 34.
  EXPECT_EQ(img[h::kSerialValue + 16 + 14], 0x12);
  EXPECT_EQ(img[h::kSerialValue + 16 + 15], 0x34);
  // The data covers the channel in the EEPROM area.
  EXPECT_EQ(word32(img, h::kDataLength), in.model->codeSize + 0x10 + 2);
  // The 1000 code bytes are extended to reach the end of the last serial number: 0x10 for its
  // offset plus 2 for its length.
  EXPECT_EQ(img.size(), kOfflineHeaderSize + in.model->codeSize + 0x12);
}

TEST(OfflineHeader, ExchangeAndPasswords) {
  OfflineImageInputs in = baseInputs();
  in.exchange.enabled = true;
  in.exchange.line.baud = 19200;
  in.exchange.readCommand = {0xA1, 0xA2};
  in.exchange.resetCommand = std::vector<uint8_t>(32, 0x55);
  in.exchange.size = 4;
  in.exchange.address = 0x1FFF;  // the last byte, as the page shows it
  in.downloadPassword = "secret";
  in.newPassword = std::string(63, 'n');
  std::vector<uint8_t> img = buildOfflineImage(in);
  ASSERT_FALSE(img.empty());
  // In units of 1200 baud, as for the lowest rate: 19200 / 1200 = 16.
  EXPECT_EQ(img[h::kExchangeBaud], 16);
  EXPECT_EQ(img[h::kReadLength], 2);
  EXPECT_EQ(img[h::kReadCommand + 1], 0xA2);
  // The unused rest of a command's field stays 0xFF, so the length byte is what tells where the
  // command ends.
  EXPECT_EQ(img[h::kReadCommand + 2], 0xFF);
  EXPECT_EQ(img[h::kReplyLength], 4);
  // The setting names the last byte of the reply, the header its first: 0x1FFF - 4 + 1 = 0x1FFC.
  // The data must then reach past 0x1FFF, which raises its length from 1000 to 0x2000.
  EXPECT_EQ(word32(img, h::kReplyAddress), 0x1FFCu);
  EXPECT_EQ(img[h::kResetLength], 32);
  EXPECT_EQ(img[h::kResetCommand + 31], 0x55);
  EXPECT_EQ(word32(img, h::kDataLength), 0x2000u);
  EXPECT_EQ(img[h::kPasswordLength], 6);
  EXPECT_EQ(std::string(img.begin() + h::kPassword, img.begin() + h::kPassword + 6), "secret");
  // 63 characters is the longest password that fits. The refusal test below uses 64.
  EXPECT_EQ(img[h::kNewPasswordLength], 63);
  EXPECT_EQ(img[h::kNewPassword + 62], 'n');
}

// What a trace of the image blocks must hide: both password fields, the user key and the
// header sum over them; nothing else of the header or of the code.
TEST(OfflineHeader, SecretBytesOfEveryBlock) {
  OfflineImageInputs in = baseInputs();
  in.downloadPassword = "now-secret";
  in.newPassword = std::string(63, 'n');
  std::array<uint8_t, 256> key{};
  std::iota(key.begin(), key.end(), uint8_t{1});
  in.userKey = key;
  const std::vector<uint8_t> img = buildOfflineImage(in);
  ASSERT_EQ(img.size(), size_t{3048});
  auto secret = [](size_t i) {
    return (i >= h::kHeaderSum && i < h::kHeaderSum + 2) ||
           (i >= h::kPassword && i < h::kNewPassword + 64) ||
           (i >= h::kUserKey && i < h::kSummedEnd);
  };
  size_t hidden = 0;
  for (uint32_t at = 0; at < img.size(); at += 128) {
    const uint32_t n = std::min<uint32_t>(128, static_cast<uint32_t>(img.size()) - at);
    const TraceMask mask = offlineSecretBytes(at, n);
    for (uint32_t i = 0; i < n; ++i) {
      EXPECT_EQ(mask.covers(i), secret(at + i)) << "image byte " << at + i;
      hidden += mask.covers(i) ? 1 : 0;
    }
  }
  EXPECT_EQ(hidden, size_t{2 + 128 + 256});
  // Blocks that do not start on 128: the spans are relative to the block.
  EXPECT_TRUE(offlineSecretBytes(400, 20).covers(9));
  EXPECT_FALSE(offlineSecretBytes(400, 20).covers(10));
  EXPECT_TRUE(offlineSecretBytes(0, 3).covers(2));
  EXPECT_TRUE(offlineSecretBytes(2048, 128).empty());
}

// An oversized field gives a message with its name and size, and buildOfflineImage returns an
// empty image for the same input. A command may have 32 bytes, as the reset command above shows,
// but not 33.
TEST(OfflineHeader, WhatTheHeaderCannotHoldIsRefusedNotCut) {
  OfflineImageInputs in = baseInputs();
  in.exchange.enabled = true;
  in.exchange.readCommand = std::vector<uint8_t>(33, 0x01);
  auto why = offlineImageRefusal(in);
  ASSERT_TRUE(why);
  EXPECT_NE(why->en.find("read command"), std::string::npos) << why->en;
  EXPECT_NE(why->en.find("33 bytes"), std::string::npos);
  EXPECT_TRUE(buildOfflineImage(in).empty());

  in = baseInputs();
  // The inputs are made afresh first, otherwise the long read command would still cause the
  // refusal and hide what the password does.
  in.downloadPassword = std::string(64, 'p');
  EXPECT_TRUE(offlineImageRefusal(in));
  // A whole 64 KB image fits behind the header.
  in = baseInputs();
  in.code.assign(0x10000, 0x00);
  EXPECT_FALSE(offlineImageRefusal(in));
  // Header and 0x10000 code bytes fill the capacity exactly, with no byte to spare.
  EXPECT_EQ(buildOfflineImage(in).size(), kOfflineImageCapacity);
}

TEST(OfflineHeader, HandshakeTimeoutIsCappedAtSixteenSeconds) {
  // 20 seconds would be 200 tenths and still fit the byte, so the 160 comes from the limit of 16
  // seconds and not from overflow.
  for (auto [seconds, tenths] : {std::pair{0, 0}, {16, 160}, {20, 160}}) {
    OfflineImageInputs in = baseInputs();
    in.board.handshakeTimeout = static_cast<uint8_t>(seconds);
    EXPECT_EQ(buildOfflineImage(in)[h::kHandshakeTimeout], tenths) << seconds;
  }
}

}  // namespace
}  // namespace vor
