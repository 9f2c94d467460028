// What a real line does to a session besides answering: noise before the chip wakes up, a port
// that goes away, and Stop during the pauses between commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "ScriptedDevice.h"
#include "engine/Handshake.h"
#include "engine/SessionContext.h"
#include "engine/Wait.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes statusFrame() {
  Bytes p(40, 0x00);
  p[0] = 0x00;
  p[17] = 0x72;
  p[18] = 'T';
  p[20] = 0xF4;
  p[21] = 0x40;
  return buildFrame(kFrameFromTarget, p, true);
}

class LineFaultTest : public test::LinkFixture {
 protected:
  std::unique_ptr<SessionContext> context() {
    const ModelRecord* selected = table.findByName("M8-6K-E2K");
    settings.operation = Operation::CheckOnly;
    settings.modelName = selected->name;
    settings.modelIndex = table.indexOf(selected);
    settings.acceptedMagics.fill(selected->magic);
    link.protocolVariant = selected->protocolVariant();
    running.start();
    return std::make_unique<SessionContext>(link, settings, table, *selected);
  }
  size_t syncBytesWritten() const {
    return static_cast<size_t>(std::count(device->written.begin(), device->written.end(), 0x7F));
  }

  const ModelTable& table = ModelTable::shipped();
  DownloadSettings settings;
};

// A stray byte that looks like a frame start (0x46, or the direction byte 0x68) must not stop
// the sync bytes for good: once the line stays quiet, syncing goes on and the chip is found.
TEST_F(LineFaultTest, NoiseThatLooksLikeAFrameStartExpires) {
  for (uint8_t noise : {uint8_t{0x46}, uint8_t{0x68}}) {
    SCOPED_TRACE(noise);
    device->written.clear();
    settings.handshakeTimeoutMs = 3000;
    auto ctx = context();
    device->queue({noise});
    size_t syncsBeforeNoise = 0;
    device->onWrite = [&](const Bytes& out) {
      if (out.empty() || out[0] != kSyncByte) return;
      if (syncsBeforeNoise == 0) syncsBeforeNoise = syncBytesWritten();
      // The chip answers the first sync byte sent after the noise was read.
      if (syncBytesWritten() == syncsBeforeNoise + 1) device->queue(statusFrame());
    };
    uint32_t t0 = clock.nowMs();
    EXPECT_EQ(receiveStatus(*ctx), StepResult::Success);
    EXPECT_LT(clock.nowMs() - t0, 200u) << "syncing resumed only after the frame gap";
    device->onWrite = nullptr;
  }
}

TEST(FrameGap, FewCharacterTimesAndNeverBelowTheMinimum) {
  EXPECT_EQ(FrameReceiver::frameGapMs(921600), FrameReceiver::kFrameGapMinMs);
  EXPECT_EQ(FrameReceiver::frameGapMs(115200), FrameReceiver::kFrameGapMinMs);
  EXPECT_EQ(FrameReceiver::frameGapMs(2400), 37u);  // 8 characters of 11 bits
  EXPECT_EQ(FrameReceiver::frameGapMs(1200), 74u);
}

// A port that vanishes ends every kind of wait as PortLost, also the handshake that has no
// time-out of its own.
TEST_F(LineFaultTest, AVanishedPortEndsEveryWait) {
  struct Case {
    const char* what;
    std::function<StepResult(SessionContext&)> step;
  };
  const Case cases[] = {
      {"handshake without a time-out", [](SessionContext& c) { return receiveStatus(c); }},
      {"answer wait",
       [](SessionContext& c) { return awaitAnswer(c.link, c.rx, 5000, 0x03, Ack::Required); }}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    settings.handshakeTimeoutMs = 0;
    auto ctx = context();
    device->gone = true;
    uint32_t t0 = clock.nowMs();
    EXPECT_EQ(c.step(*ctx), StepResult::PortLost);
    EXPECT_LT(clock.nowMs() - t0, 100u);
    device->gone = false;
  }
}

// Sleeping moves virtual time on; this one presses Stop once enough of it has passed.
class StoppingClock final : public Clock {
 public:
  StoppingClock(RunFlag& flag, uint32_t stopAfterMs) : flag_(flag), stopAfter_(stopAfterMs) {}
  uint32_t nowMs() override { return now_; }
  void sleepMs(uint32_t ms) override {
    now_ += ms;
    if (now_ >= stopAfter_) flag_.stop();
  }

 private:
  RunFlag& flag_;
  uint32_t stopAfter_;
  uint32_t now_ = 0;
};

// A pause as long as a debug variable allows (49 days for -1 read as unsigned) ends with Stop.
TEST(LinkPause, StopEndsAPauseAtOnce) {
  RunFlag running;
  StoppingClock clock(running, 250);
  VirtualClock deviceClock;
  test::CollectingSink sink;
  TraceLog log(sink, clock);
  SerialLink link(std::make_unique<test::ScriptedDevice>(deviceClock), clock, log, running);
  running.start();
  link.pauseMs(UINT32_MAX);
  EXPECT_FALSE(link.running());
  EXPECT_LE(clock.nowMs(), 250u + SerialLink::kPauseSliceMs);
  link.pauseMs(UINT32_MAX);  // already stopped: no time passes
  EXPECT_LE(clock.nowMs(), 250u + SerialLink::kPauseSliceMs);
}

}  // namespace
}  // namespace vor
