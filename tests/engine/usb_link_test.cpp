// The USB boot loader's containers and the link's waits, against a scripted device.
#include <gtest/gtest.h>

#include <deque>
#include <numeric>
#include <string>
#include <vector>

#include "engine/usb/UsbLink.h"
#include "engine/usb/UsbRequest.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

// Gives 1, 2, 3 and so on, so a lost or swapped byte shows up in a comparison. The values are
// bytes and would wrap to 0 after 255.
Bytes counting(size_t n) {
  Bytes b(n);
  std::iota(b.begin(), b.end(), uint8_t{1});
  return b;
}

// Each group of up to seven bytes is followed by the byte that brings its sum to 0 modulo 256. For
// 1 to 7 the sum is 28 = 0x1C, so the check is 0x100 - 0x1C = 0xE4; the eighth byte opens a group
// of its own with 0xF8. An empty payload gives no group and so no check byte, while two zero bytes
// still get a check of 0.
TEST(UsbRequest, GroupsOfSevenWithCheckBytes) {
  struct Case {
    Bytes payload;
    Bytes stage;
  };
  const Case cases[] = {
      {{}, {}},
      {{0x01}, {0x01, 0xFF}},
      {counting(7), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE4}},
      {counting(8), {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xE4, 0x08, 0xF8}},
      {{0x00, 0x00}, {0x00, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(encodeUsbRequest(c.payload), c.stage);
    // The length is worked out from the payload size alone and must agree with what the encoder
    // really produces, also for 0 bytes.
    EXPECT_EQ(usbDataStageLength(c.payload.size()), c.stage.size());
  }
}

// 128 bytes are 18 groups of seven and a rest of two: 18 * 8 + 3 = 147.
TEST(UsbRequest, FullProgramBlockBecomes147BytesEachGroupSummingToZero) {
  Bytes block(128);
  for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(i * 37 + 11);
  const Bytes stage = encodeUsbRequest(block);
  ASSERT_EQ(stage.size(), 147u);
  EXPECT_EQ(usbDataStageLength(128), 147u);
  Bytes back;
  // Steps over seven data bytes and their check at a time; the last group has three bytes, hence
  // the minimum.
  for (size_t at = 0; at < stage.size(); at += 8) {
    const size_t n = std::min<size_t>(8, stage.size() - at);
    unsigned sum = std::accumulate(stage.begin() + at, stage.begin() + at + n, 0u);
    EXPECT_EQ(sum & 0xFF, 0u) << "group at " << at;
    // Leaves out the last byte of each group, its check, so that the payload is rebuilt without
    // the encoder's help.
    back.insert(back.end(), stage.begin() + at, stage.begin() + at + n - 1);
  }
  EXPECT_EQ(back, block);
}

// A reply is two start bytes, the length L, L payload bytes and a check that makes the low byte of
// the whole sum 0xFF. Two of the bad cases have a correct sum on purpose: with 0xB8 only the start
// bytes are wrong, and with L = 2 but one payload byte missing only the length gives it away,
// because 0xFE would otherwise pass as the check.
TEST(UsbReply, CheckAndLengthDecideValidity) {
  Bytes full(kUsbReplySize, 0x00);
  full[0] = 0x46, full[1] = 0xB9, full[2] = 200;  // L says more than 132 bytes can hold
  struct Case {
    const char* what;
    Bytes received;
    bool valid;
  };
  const Case cases[] = {
      {"the documented reply", {0x46, 0xB9, 0x01, 0x00, 0xFF}, true},
      {"the same with a wrong check", {0x46, 0xB9, 0x01, 0x00, 0x10}, false},
      {"an empty payload", {0x46, 0xB9, 0x00, 0x00}, true},
      {"trailing bytes after the check", {0x46, 0xB9, 0x01, 0x00, 0xFF, 0x12, 0x34}, true},
      {"wrong start bytes", {0x46, 0xB8, 0x01, 0x00, 0x00}, false},
      {"check byte not received", {0x46, 0xB9, 0x02, 0x00, 0xFE}, false},
      {"length beyond the reply", full, false},
      {"too short for a head", {0x46, 0xB9, 0x00}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decodeUsbReply(c.received).has_value(), c.valid) << c.what;
  }
  // The sum is 0x46 + 0xB9 + 0x02 + 0x03 + 0x54 + 0xA7 = 0x1FF, so the reply is valid. The answer
  // code is the first payload byte and stays part of the payload.
  auto reply = decodeUsbReply(Bytes{0x46, 0xB9, 0x02, 0x03, 0x54, 0xA7});
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->answerCode(), 0x03);
  EXPECT_EQ(reply->length, 2);
  EXPECT_EQ(Bytes(reply->payload().begin(), reply->payload().end()), (Bytes{0x03, 0x54}));
}

TEST(UsbReply, BuiltCheckByteMakesTheSumOneShort) {
  // Covers no payload, one zero byte, a middling size and a full 128-byte block whose sum
  // overflows a byte many times.
  for (const Bytes& payload : {Bytes{}, Bytes{0x00}, counting(64), Bytes(128, 0xFF)}) {
    Bytes r = {0x46, 0xB9, static_cast<uint8_t>(payload.size())};
    r.insert(r.end(), payload.begin(), payload.end());
    r.push_back(usbReplyCheck(r));
    EXPECT_EQ((std::accumulate(r.begin(), r.end(), 0u) + 1) & 0xFF, 0u);
    auto decoded = decodeUsbReply(r);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->length, payload.size());
  }
}

// Without the udev rule the writer cannot be opened: the message says which file and how.
TEST(UsbOpen, PermissionErrorNamesTheRuleFileAndItsInstallation) {
  const OwnedMessage m = usbOpenMessage(UsbOpenErrorKind::Permission, 2);
  for (const std::string& text : {m.en, m.zh}) {
    EXPECT_NE(text.find("resources/udev/60-vorisp.rules"), std::string::npos) << text;
    EXPECT_NE(text.find("/etc/udev/rules.d/60-vorisp.rules"), std::string::npos) << text;
    EXPECT_NE(text.find("udevadm control --reload-rules"), std::string::npos) << text;
    EXPECT_NE(text.find("USB2"), std::string::npos) << text;
  }
}

struct NullLog final : LogSink {
  void append(std::string_view t) override { text += t; }
  void clear() override { text.clear(); }
  std::string text;
};

// Answers with what the test queued, one reply per read; an empty queue is a device that does
// not answer: each read lets its time-out pass on the clock.
class ScriptedUsb final : public UsbDevice {
 public:
  // Without a flag the device never stops the run; with one, stopAfterReads is the number of the
  // read during which Stop arrives.
  ScriptedUsb(VirtualClock& clock, RunFlag* stopAt = nullptr, int stopAfterReads = 0)
      : clock_(clock), stop_(stopAt), stopAfter_(stopAfterReads) {}
  UsbStatus controlOut(uint8_t request, uint16_t, uint16_t, std::span<const uint8_t> data,
                       uint32_t) override {
    // Records the request before returning outStatus, so an empty list proves that no transfer
    // reached the device.
    sent.push_back(request);
    stages.emplace_back(data.begin(), data.end());
    return outStatus;
  }
  UsbStatus controlIn(uint8_t, uint16_t, uint16_t, std::span<uint8_t> buffer, size_t& received,
                      uint32_t timeoutMs) override {
    ++reads;
    // Stop comes in the middle of a read, which still runs to its end; the link can notice it only
    // afterwards.
    if (stop_ && reads == stopAfter_) stop_->stop();
    // Checked ahead of the queue: an unplugged device delivers nothing, not even replies already
    // queued.
    if (gone) return UsbStatus::Gone;
    if (replies.empty()) {
      // Virtual time moves only when somebody advances it. Without this line a link waiting for
      // its time-out on this clock would read forever.
      clock_.advance(timeoutMs);
      return UsbStatus::Timeout;
    }
    Bytes r = replies.front();
    replies.pop_front();
    // Cuts a reply to the caller's buffer, since a queued reply may be longer than the space
    // offered.
    received = std::min(r.size(), buffer.size());
    std::copy_n(r.begin(), received, buffer.begin());
    return UsbStatus::Ok;
  }

  std::deque<Bytes> replies;
  std::vector<uint8_t> sent;
  std::vector<Bytes> stages;
  UsbStatus outStatus = UsbStatus::Ok;
  bool gone = false;
  int reads = 0;

 private:
  VirtualClock& clock_;
  RunFlag* stop_;
  int stopAfter_;
};

// Wires a link to the scripted device, with the run flag already started so that waits are not
// ended as stopped.
struct LinkFixture {
  explicit LinkFixture(int stopAfterReads = 0) {
    running.start();
    auto d =
        std::make_unique<ScriptedUsb>(clock, stopAfterReads ? &running : nullptr, stopAfterReads);
    // The link takes ownership in the next line, so the plain pointer has to be fetched first. It
    // is valid as long as the link lives.
    device = d.get();
    link = std::make_unique<UsbLink>(std::move(d), clock, log, running);
  }
  VirtualClock clock;
  NullLog sink;
  TraceLog log{sink, clock};
  RunFlag running;
  ScriptedUsb* device = nullptr;
  // Declared last and therefore destroyed first: the link and its device hold references to the
  // clock, log and flag above.
  std::unique_ptr<UsbLink> link;
};

TEST(UsbLink, SendsEncodedAndReadsCheckedReplies) {
  LinkFixture f;
  f.device->replies.push_back({0x46, 0xB9, 0x01, 0x00, 0xFF});
  EXPECT_EQ(f.link->send(0x05, counting(7), 0, kUsbGuard), StepResult::Success);
  EXPECT_EQ(f.device->stages.back(), encodeUsbRequest(counting(7)));
  ASSERT_EQ(f.link->readReply(1000), StepResult::Success);
  EXPECT_EQ(f.link->reply().length, 1);
  // Same reply, wrong check byte: the link reports a wrong answer at once and does not wait for a
  // better one.
  f.device->replies.push_back({0x46, 0xB9, 0x01, 0x00, 0x10});
  EXPECT_EQ(f.link->readReply(1000), StepResult::WrongAnswer);
}

TEST(UsbLink, SilentDeviceTimesOutInsteadOfBlocking) {
  LinkFixture f;
  EXPECT_EQ(f.link->readReply(2000), StepResult::Timeout);
  EXPECT_GE(f.clock.nowMs(), 2000u);
  // The wait may overrun by no more than one slice, since the time-out is looked at between reads.
  EXPECT_LT(f.clock.nowMs(), 2000u + UsbLink::kReplySliceMs + 1);
  // Read in slices, so Stop is seen between them.
  EXPECT_GE(f.device->reads, static_cast<int>(2000 / UsbLink::kReplySliceMs));
}

TEST(UsbLink, StopEndsAReplyWaitAndAPause) {
  // Stop falls into the third read, so exactly three slices pass out of the 60 seconds asked for.
  LinkFixture f(3);
  EXPECT_EQ(f.link->readReply(60000), StepResult::Terminated);
  EXPECT_EQ(f.device->reads, 3);
  EXPECT_LT(f.clock.nowMs(), 1000u);
  // The flag is still stopped, so the pause returns false without letting its five seconds pass.
  EXPECT_FALSE(f.link->pauseMs(5000));
  EXPECT_LT(f.clock.nowMs(), 1000u);
  // The end request still goes out after Stop.
  EXPECT_EQ(f.link->send(0xFF, Bytes{0x00}), StepResult::Success);
  EXPECT_EQ(f.device->sent.back(), 0xFF);
}

TEST(UsbLink, UnpluggedDeviceFailsAndStaysGone) {
  LinkFixture f;
  f.device->gone = true;
  // A lost device is told apart from a silent one: the result is a wrong answer, not a time-out.
  EXPECT_EQ(f.link->readReply(1000), StepResult::WrongAnswer);
  EXPECT_TRUE(f.link->gone());
  // The link remembers the loss and refuses the request itself; the empty list below shows the
  // device was not asked again.
  EXPECT_EQ(f.link->send(0x22, counting(3)), StepResult::WrongAnswer);
  EXPECT_TRUE(f.device->sent.empty());
}

}  // namespace
}  // namespace vor
