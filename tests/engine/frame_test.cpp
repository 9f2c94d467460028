/*
 * Checks that frames are built byte for byte and that the receiver recovers frames from damaged,
 * split or noisy input. Answers are built with targetFrame() and queued on the scripted device,
 * and rx pulls them through the link. rx keeps its progress between calls, and reset() makes it
 * ready for a new stream. The frame does not say how wide its checksum is: link.protocolVariant
 * decides that for the receiver, so it has to agree with the twoByte flag used for building.
 */
#include <gtest/gtest.h>

#include "ScriptedDevice.h"
#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "engine/Wait.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

struct BuildCase {
  Bytes payload;
  bool twoByte;
  Bytes frame;
};

TEST(IspFrame, BuildsFramesWithBothChecksumWidths) {
  // The length field counts everything after 46 B9: direction, two length bytes, payload, checksum
  // and end byte. One payload byte gives 1+2+1+1+1 = 6. The sum starts at the direction byte:
  // 6A+00+06+01 = 71.
  const BuildCase cases[] = {
      {{0x01}, false, {0x46, 0xB9, 0x6A, 0x00, 0x06, 0x01, 0x71, 0x16}},
      {{0x01}, true, {0x46, 0xB9, 0x6A, 0x00, 0x07, 0x01, 0x00, 0x72, 0x16}},
      // The sum's carry reaches the high byte only with two checksum bytes.
      {Bytes(4, 0xFF),
       true,
       {0x46, 0xB9, 0x6A, 0x00, 0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x70, 0x16}},
      {Bytes(4, 0xFF), false, {0x46, 0xB9, 0x6A, 0x00, 0x09, 0xFF, 0xFF, 0xFF, 0xFF, 0x6F, 0x16}},
  };
  for (const auto& c : cases) EXPECT_EQ(buildFrame(kFrameFromHost, c.payload, c.twoByte), c.frame);
}

TEST(IspFrame, ByteSumOfMissingBufferIsZero) {
  EXPECT_EQ(byteSum(nullptr, 5, 0), 0u);
  const uint8_t b[] = {1, 2, 3, 250};
  // Two bytes from index 2 on: 3 + 250 = 253.
  EXPECT_EQ(byteSum(b, 2, 2), 253u);
}

class ReceiverTest : public test::LinkFixture {
 protected:
  FrameReceiver rx;

  // Receives until a frame comes or the input runs dry (several empty reads in a row).
  bool receiveWithin(int calls, bool verify = true) {
    for (int i = 0; i < calls; ++i)
      if (rx.receive(link, verify)) return true;
    return false;
  }
};

Bytes targetFrame(Bytes payload, bool twoByte = false) {
  return buildFrame(kFrameFromTarget, payload, twoByte);
}

TEST_F(ReceiverTest, StreamsThatResynchronise) {
  struct Case {
    const char* name;
    Bytes stream;
    Bytes payload;
  };
  Bytes good = targetFrame({0x50, 0x11});
  Bytes bad = good;
  // Index 5 is the first payload byte, so this turns 0x11 into 0x10 while the checksum stays D0.
  bad[6] ^= 0x01;  // payload changed, checksum not
  Bytes noisy = {0x00, 0x7F, 0x46};
  noisy.insert(noisy.end(), good.begin(), good.end());
  Bytes doubled = {0x46};
  doubled.insert(doubled.end(), good.begin(), good.end());
  Bytes badThenGood = bad;
  badThenGood.insert(badThenGood.end(), good.begin(), good.end());
  const Case cases[] = {
      {"start bytes lost", {0x68, 0x00, 0x06, 0x50, 0xBE, 0x16}, {0x50}},
      {"46 46 B9 68 ...", doubled, {0x50, 0x11}},
      {"noise before", noisy, {0x50, 0x11}},
      {"bad frame then good", badThenGood, {0x50, 0x11}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops what the previous stream left behind, so that each case starts from an idle receiver.
    rx.reset();
    device->queue(c.stream);
    ASSERT_TRUE(receiveWithin(3));
    auto p = rx.payload(false);
    EXPECT_EQ(Bytes(p.begin(), p.end()), c.payload);
  }
}

TEST_F(ReceiverTest, AssemblesAFrameDeliveredOneBytePerCall) {
  Bytes frame = targetFrame({0x8F, 0x01, 0x02});
  device->queueBytewise(frame);
  rx.reset();
  int calls = 0;
  bool got = false;
  // The bound turns a receiver that never completes into a failed test instead of an endless loop.
  while (!got && calls < 100) {
    got = rx.receive(link, true);
    ++calls;
  }
  ASSERT_TRUE(got);
  EXPECT_EQ(rx.receivedLength(), 5u);  // payload, checksum, end byte
  EXPECT_EQ(rx.answerCode(), 0x8F);
}

TEST_F(ReceiverTest, SlowFrameKeepsStateBetweenCalls) {
  Bytes frame = targetFrame({0x01, 0x54}, true);
  rx.reset();
  // Seven bytes are the five header bytes and the payload; both checksum bytes and the end byte
  // are still to come.
  device->queue(Bytes(frame.begin(), frame.begin() + 7));
  EXPECT_FALSE(rx.receive(link, true));
  EXPECT_FALSE(rx.receive(link, true));  // nothing came: progress kept
  EXPECT_TRUE(rx.frameInProgress());
  device->queue(Bytes(frame.begin() + 7, frame.end()));
  // A non-zero variant means two checksum bytes. It has to be set before the frame's end is read,
  // where the width matters.
  link.protocolVariant = 3;
  ASSERT_TRUE(rx.receive(link, true));
  EXPECT_EQ(rx.payload(true).size(), 2u);
}

TEST_F(ReceiverTest, TooSmallLengthIsNoise) {
  // Length 4 cannot even hold direction, length bytes, one checksum byte and end byte, which need
  // 5.
  Bytes stream = {0x46, 0xB9, 0x68, 0x00, 0x04, 0x16};
  Bytes good = targetFrame({0x80});
  stream.insert(stream.end(), good.begin(), good.end());
  device->queue(stream);
  rx.reset();
  ASSERT_TRUE(receiveWithin(3));
  EXPECT_EQ(rx.answerCode(), 0x80);
}

TEST_F(ReceiverTest, UnverifiedFrameIsTakenAsItIs) {
  Bytes bad = targetFrame({0x50, 0x01});
  // Index 7 is the checksum here: C0 becomes 3F.
  bad[7] ^= 0xFF;
  device->queue(bad);
  rx.reset();
  EXPECT_TRUE(receiveWithin(2, false));
}

TEST_F(ReceiverTest, LongestFrameStaysInTheBuffer) {
  // Length 0xFF leaves 255 - 3 = 252 bytes after the length field. The 300 queued bytes are more
  // than that.
  Bytes stream = {0x46, 0xB9, 0x68, 0x00, 0xFF};
  stream.resize(stream.size() + 300, 0xAA);
  device->queue(stream);
  rx.reset();
  EXPECT_FALSE(receiveWithin(4));  // checksum cannot match; nothing written past the buffer
  EXPECT_EQ(rx.receivedLength(), 252u);
}

TEST_F(ReceiverTest, FrameInProgressFlag) {
  struct Case {
    Bytes stream;
    bool rs485;
    bool expected;
  };
  const Case cases[] = {
      {{0x46}, false, true},
      {{0x46, 0x7F}, false, false},  // the 7F starts no frame
      {{0x46, 0x7F}, true, true},    // RS485 echo does not clear it
      {{0x68, 0x00}, false, true},
  };
  for (const auto& c : cases) {
    rx.reset();
    link.rs485Mode = c.rs485;
    device->queue(c.stream);
    receiveWithin(2);
    EXPECT_EQ(rx.frameInProgress(), c.expected);
  }
}

TEST_F(ReceiverTest, WaitEndsWithFrameTimeoutOrStop) {
  running.start();
  device->queue(targetFrame({0x03, 0x54}, true));
  link.protocolVariant = 3;
  EXPECT_EQ(awaitFrame(link, rx, 1000), StepResult::Success);

  uint32_t before = clock.nowMs();
  // rx still holds the finished frame, which must not be reported a second time.
  EXPECT_EQ(awaitFrame(link, rx, 500), StepResult::Timeout);
  EXPECT_GE(clock.nowMs() - before, 500u);
  EXPECT_LT(clock.nowMs() - before, 600u);

  int rounds = 0;
  WaitOptions stopAfterThree{true, [&] {
                               if (++rounds == 3) running.stop();
                             }};
  // With -1 the wait has no time-out, so only the stop in the third round can end it.
  EXPECT_EQ(awaitFrame(link, rx, -1, stopAfterThree), StepResult::Terminated);
  EXPECT_EQ(rounds, 3);
}

}  // namespace
}  // namespace vor
