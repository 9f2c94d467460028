#include <gtest/gtest.h>

#include "ScriptedDevice.h"
#include "engine/BaudSwitch.h"
#include "engine/Programming.h"
#include "engine/Trimming.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(BaudSwitch, WorkedExamples) {
  const std::array<uint8_t, 4> trim{0x11, 0x22, 0, 0};
  // Scheme 2 at 11.0592 MHz: 115200 is exact with 6 counts of the 1/16 mode.
  BaudCommand s2 = buildBaudCommand(10, 2, 0x66, 11059200, 2400, 115200, trim);
  EXPECT_EQ(s2.rate, 115200u);
  EXPECT_TRUE(s2.testFirst);
  EXPECT_EQ(s2.testPayload, (Bytes{0x8F, 0xC0, 0xFA, 0x3F, 12, 40, 0x83}));
  EXPECT_EQ(s2.payload, (Bytes{0x8E, 0xC0, 0xFA, 0x3F, 12, 40}));
  // The same chip on firmware 7.2 takes the short command.
  EXPECT_EQ(buildBaudCommand(10, 2, 0x72, 11059200, 2400, 115200, trim).payload,
            (Bytes{0x01, 0xC0, 0xFA, 0x83}));
  // A clock far above the rate leaves only the slowest timer mode.
  EXPECT_EQ(buildBaudCommand(10, 2, 0x66, 120000000, 2400, 1200, trim).testPayload[1], 0x00);
  // Scheme 0 at 24 MHz: 115200 would do, the cap makes it 38400.
  BaudCommand s0 = buildBaudCommand(35, 0, 0x72, 24000000, 2400, 115200, trim);
  EXPECT_EQ(s0.rate, 38400u);
  EXPECT_EQ(s0.payload[0], 0x01);
  EXPECT_EQ(s0.payload[1], 0x11);
  EXPECT_EQ(s0.payload[2], 0x22);
  EXPECT_EQ((s0.payload[3] << 8 | s0.payload[4]), 65536 - 625);  // 24e6 / 38400
  // Family 32 on firmware 7.0 at 22.1184 MHz: limit 57600, q = 384, P = 4, Q = -96.
  BaudCommand f32 = buildBaudCommand(32, 0, 0x70, 22118400, 2400, 115200, trim);
  EXPECT_EQ(f32.rate, 57600u);
  EXPECT_EQ(f32.payload[1], 0x98);
  EXPECT_EQ(f32.payload[3], 4);
  EXPECT_EQ(f32.payload[4], 0xA0);
}

TEST(BaudSwitch, RateChoiceEdges) {
  // A user maximum below every rate whose divisor fits: the slowest fitting rate.
  EXPECT_EQ(chooseRate(60000000, 1200, {1, 200, 43690}), 2400u);
  // No standard rate within 2.5 % (a clock of 1 kHz): the slowest fitting rate.
  EXPECT_EQ(chooseRate(1000, 115200, {1, 200, 43690}), 1200u);
  // 11.0592 MHz / 4 is exactly three bit times at 921600.
  EXPECT_EQ(chooseRate(11059200, 921600, {0.25, 0, 65535}), 921600u);
  struct Case {
    unsigned family;
    uint32_t hz;
    uint8_t code;
  };
  const Case classes[] = {{0, 11059200, 0x82}, {36, 11059200, 0x83}, {36, 999999, 0x87},
                          {2, 24000000, 0x80}, {36, 20000000, 0x81}, {16, 12000000, 0x81}};
  for (const auto& c : classes) EXPECT_EQ(clockClassCode(c.family, c.hz), c.code) << c.hz;
  EXPECT_EQ(baudChangePauseMs(0, 2400), 200u);
  EXPECT_EQ(baudChangePauseMs(0, 4800), 100u);
  EXPECT_EQ(baudChangePauseMs(0, 19200), 10u);
  EXPECT_EQ(baudChangePauseMs(7, 1200), 7u);
}

TEST(Trimming, ConversionsAndSearchPieces) {
  EXPECT_EQ(earlyTrimFactor(115200), 2101u);
  EXPECT_EQ(countToHz(32, 100, 115200), (100u * 115200 / 1200 + 6) * 2101);
  EXPECT_EQ(countToHz(36, 9216, 2400), 9216u * 2400 / 2);
  EXPECT_EQ(countToHz(36, 65535, 921600), uint64_t{65535} * 921600 / 2);  // beyond 32 bits
  // Family 58: 4 x 11.0592 MHz is the first multiple not below 40 MHz.
  EXPECT_EQ(dividerGuess(11059200, 40000000, 40000000 + 256 * 10000).divider, 4u);
  EXPECT_EQ(dividerGuess(100, 40000000, 50000000).divider, 63u);
  // A target between F1 and F2 lies in the upper half of range 0's segment.
  auto coarse = coarseSettings();
  std::array<int64_t, 12> f{};
  for (size_t i = 0; i < 12; ++i) f[i] = 5000000 + static_cast<int64_t>(i) * 3000000;
  auto fine = fineSettings((f[1] + f[2]) / 2, f, coarse);
  EXPECT_EQ(fine[3].range, coarse[1].range);
  EXPECT_GE(fine[3].trim, 128);
  EXPECT_LE(fine[3].trim, 253);
  EXPECT_EQ(fine[0].trim + 3, fine[3].trim);
}

// A boot loader that acknowledges every block in the newer style and counts them.
class ProgramTest : public test::LinkFixture {
 protected:
  DownloadSettings settings;
  std::vector<Bytes> blocks;

  void SetUp() override {
    running.start();
    device->onWrite = [this](const Bytes& frame) {
      if (frame.size() < 8 || frame[0] != kFrameStart1) return;
      Bytes payload(frame.begin() + 5, frame.end() - (variant0 ? 2 : 3));
      blocks.push_back(payload);
      uint8_t code = payload[0] & 0x0F;
      if (repeatFirst && blocks.size() == 1) {
        device->queue(buildFrame(kFrameFromTarget, Bytes{0x81}, false));
        return;
      }
      if (variant0) {
        auto sum = static_cast<uint8_t>(byteSum(payload.data(), payload.size() - 7, 7));
        device->queue(buildFrame(kFrameFromTarget, Bytes{0x80, sum}, false));
      } else {
        device->queue(buildFrame(kFrameFromTarget, Bytes{code, 0x54}, true));
      }
    };
  }
  bool repeatFirst = false;
  bool variant0 = false;
};

TEST_F(ProgramTest, BlocksCoverTheImageWithAShortLastOne) {
  const ModelRecord* model = ModelTable::shipped().findByName("M8-6K-E2K");
  SessionContext ctx(link, settings, ModelTable::shipped(), *model);
  ctx.target.protocolVariant = 3;
  ctx.target.firmwareVersion = 0x72;
  ctx.target.blockSize = 128;
  link.protocolVariant = 3;
  ProgramImage image;
  image.length = 0x1001;
  ASSERT_EQ(program(ctx, image, 0x02, true), StepResult::Success);
  ASSERT_EQ(blocks.size(), 33u);
  EXPECT_EQ(blocks.front()[0], 0x22);  // first block flagged
  EXPECT_EQ(blocks[1][0], 0x02);
  const Bytes& last = blocks.back();
  EXPECT_EQ(last[1], 0x10);
  EXPECT_EQ(last[2], 0x00);
  EXPECT_EQ(last.size(), 3u + 2u + 1u);  // command, address, guard bytes, one data byte
  EXPECT_NE(sink.text.find("Programming user code ... OK !"), std::string::npos) << sink.text;
}

TEST_F(ProgramTest, OldestBootLoaderRepeatIsResentWithCommand30) {
  const ModelRecord* model = ModelTable::shipped().findByName("M1-2K-E4K");
  SessionContext ctx(link, settings, ModelTable::shipped(), *model);
  ctx.target.protocolVariant = 0;
  ctx.target.firmwareVersion = 0x48;
  ctx.target.blockSize = 128;
  variant0 = true;
  repeatFirst = true;
  ProgramImage image;
  image.length = 200;
  ASSERT_EQ(program(ctx, image, 0x00, false), StepResult::Success);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0][0], 0x00);
  EXPECT_EQ(blocks[1][0], 0x30);  // the same block again
  EXPECT_EQ(blocks[1][4], 0x00);
  EXPECT_EQ(blocks[2][0], 0x00);
  EXPECT_EQ(blocks[2][4], 0x80);  // then the next
}

}  // namespace
}  // namespace vor
