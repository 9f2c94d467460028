// Every way a session ends names its stage and cause, and the data a chip could not take is
// refused before anything reaches it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "SessionHarness.h"
#include "engine/IspFrame.h"
#include "image/ImageBuffer.h"
#include "options/OptionItems.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 1);
  return b;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The simulated chip's port, which goes away after a number of frames from the host (sync
// bytes do not count, so the point is the same however fast the chip answered).
class VanishingPort final : public SerialDevice {
 public:
  VanishingPort(std::unique_ptr<SerialDevice> inner, int framesBeforeVanishing)
      : inner_(std::move(inner)), left_(framesBeforeVanishing) {}
  bool configure(const LineSettings& l) override { return inner_->configure(l); }
  void purge() override { inner_->purge(); }
  size_t read(uint8_t* b, size_t n) override { return gone() ? 0 : inner_->read(b, n); }
  bool write(const uint8_t* d, size_t n) override {
    if (gone()) return false;
    if (n > 0 && d[0] == kFrameStart1) --left_;
    return inner_->write(d, n);
  }
  void close() override { inner_->close(); }
  bool isOpen() const override { return inner_->isOpen(); }
  bool lost() const override { return left_ <= 0; }

 private:
  bool gone() const { return left_ <= 0; }
  std::unique_ptr<SerialDevice> inner_;
  int left_;
};

struct Outcome {
  StepResult result;
  SessionReport report;
  std::string log;
};

// Runs a download of M8-6K-E2K (firmware 7.2.5T) against the simulated chip, with a port the
// case may wrap and settings it may change.
Outcome runCase(const std::function<void(test::SessionHarness&)>& adjust,
                std::function<std::unique_ptr<SerialDevice>(std::unique_ptr<SerialDevice>)> wrap,
                sim::ChipConfig config, bool stopFirst) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, config);
  h.settings.codeImage = pattern(3000);
  h.settings.options = defaultOptions(optionModelOf(*h.model));
  h.settings.maxBaud = 115200;
  if (adjust) adjust(h);
  h.settings.operation = Operation::Download;
  h.settings.assumeDefaultClock();
  DownloadSession session(h.settings, ModelTable::shipped(), {h.log}, h.target.clock,
                          [&](const std::string&, std::string&) {
                            auto port = h.target.port();
                            return wrap ? wrap(std::move(port)) : std::move(port);
                          });
  if (stopFirst) session.stop();
  StepResult r = session.run();
  return {r, session.report(), h.log.text};
}

TEST(OutcomeReport, EachEndingNamesItsStageAndCause) {
  struct Case {
    const char* what;
    std::function<void(test::SessionHarness&)> adjust;
    std::function<std::unique_ptr<SerialDevice>(std::unique_ptr<SerialDevice>)> wrap;
    sim::ChipConfig config;
    bool stopFirst;
    StepResult result;
    SessionStage stage;
    FailureCause cause;
    bool hint;
  };
  sim::ChipConfig hangs;
  hangs.faults.hang = 1.0;
  auto vanishAfter = [](int frames) {
    return [frames](std::unique_ptr<SerialDevice> p) -> std::unique_ptr<SerialDevice> {
      return std::make_unique<VanishingPort>(std::move(p), frames);
    };
  };
  const Case cases[] = {
      {"success",
       nullptr,
       nullptr,
       {},
       false,
       StepResult::Success,
       SessionStage::Done,
       FailureCause::None,
       false},
      {"the chip stops answering after the handshake", nullptr, nullptr, hangs, false,
       StepResult::Timeout, SessionStage::Trimming, FailureCause::Timeout, true},
      {"the port vanishes during the handshake",
       nullptr,
       vanishAfter(0),
       {},
       false,
       StepResult::PortLost,
       SessionStage::Handshake,
       FailureCause::PortLost,
       true},
      {"the port vanishes while programming",
       nullptr,
       vanishAfter(12),
       {},
       false,
       StepResult::PortLost,
       SessionStage::Programming,
       FailureCause::PortLost,
       true},
      {"stopped before the chip answered",
       nullptr,
       nullptr,
       {},
       true,
       StepResult::Terminated,
       SessionStage::Handshake,
       FailureCause::Stopped,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Outcome o = runCase(c.adjust, c.wrap, c.config, c.stopFirst);
    EXPECT_EQ(o.result, c.result) << o.log;
    EXPECT_EQ(o.report.stage, c.stage) << stageKey(o.report.stage);
    EXPECT_EQ(o.report.cause, c.cause) << causeKey(o.report.cause);
    EXPECT_EQ(o.report.chosenModel, "M8-6K-E2K");
    EXPECT_EQ(!failureHint(o.report, true).en.empty(), c.hint) << failureLine(o.report, true).en;
    if (c.cause == FailureCause::PortLost) {
      EXPECT_TRUE(contains(o.log, "Download failed : the serial port was lost !")) << o.log;
    }
  }
}

// A target that never answers: once the handshake has waited a while the operator hears what to
// do (once), and the time-out names the handshake.
TEST(OutcomeReport, AQuietTargetGetsThePowerCycleHint) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = pattern(100);
  h.settings.operation = Operation::Download;
  h.settings.handshakeTimeoutMs = 5000;
  std::vector<std::string> hints;
  SessionSinks sinks{h.log};
  sinks.waitingHint = [&](const MessagePair& m) { hints.emplace_back(m.en); };
  // The port opens, but the chip is never powered: nothing ever comes back.
  class DeadLine final : public SerialDevice {
   public:
    explicit DeadLine(VirtualClock& c) : clock_(c) {}
    bool configure(const LineSettings&) override { return true; }
    void purge() override {}
    size_t read(uint8_t*, size_t n) override {
      clock_.advance(static_cast<uint32_t>(10 * n));
      return 0;
    }
    bool write(const uint8_t*, size_t) override { return true; }
    void close() override {}
    bool isOpen() const override { return true; }

   private:
    VirtualClock& clock_;
  };
  DownloadSession session(
      h.settings, ModelTable::shipped(), sinks, h.target.clock,
      [&](const std::string&, std::string&) { return std::make_unique<DeadLine>(h.target.clock); });
  EXPECT_EQ(session.run(), StepResult::Timeout);
  ASSERT_EQ(hints.size(), 1u);
  EXPECT_EQ(hints[0], std::string(kPowerCycleHint.en));
  const SessionReport& r = session.report();
  EXPECT_EQ(r.stage, SessionStage::Handshake);
  EXPECT_EQ(r.cause, FailureCause::Timeout);
  EXPECT_GE(r.waitedMs, 4900u);
  EXPECT_EQ(failureText(r).en, "handshake: no answer within the time-out");
  EXPECT_FALSE(failureHint(r, true).en.empty());
}

// A chip whose boot loader asks to be confirmed (the oldest generation) while a model of a newer
// generation is chosen: the status frame already names it, so the session says so instead of
// sending a confirmation in the wrong frame format and timing out.
TEST(OutcomeReport, AChipOfAnotherGenerationIsNamedNotTimedOut) {
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord* chosen = table.findByName("M8-6K-E2K");
  const ModelRecord* chip = table.findByName("M1-2K-E4K");
  ASSERT_TRUE(chosen && chip);
  ASSERT_EQ(chip->protocolVariant(), 0);
  ASSERT_NE(chosen->protocolVariant(), 0);
  VirtualClock clock;
  Bytes status(40, 0xFF);
  status[0] = 0x80;  // "confirm me"
  status[3] = 0x0A, status[4] = 0x80;
  status[17] = 0x48;
  status[18] = 'C';
  status[20] = static_cast<uint8_t>(chip->magic >> 8);
  status[21] = static_cast<uint8_t>(chip->magic);
  Bytes written;
  class OneFrameDevice final : public SerialDevice {
   public:
    OneFrameDevice(VirtualClock& c, Bytes frame, Bytes& written)
        : clock_(c), frame_(std::move(frame)), written_(written) {}
    bool configure(const LineSettings&) override { return true; }
    void purge() override {}
    size_t read(uint8_t* b, size_t n) override {
      if (frame_.empty()) {
        clock_.advance(static_cast<uint32_t>(10 * n));
        return 0;
      }
      size_t k = std::min(n, frame_.size());
      std::copy_n(frame_.begin(), k, b);
      frame_.erase(frame_.begin(), frame_.begin() + static_cast<std::ptrdiff_t>(k));
      return k;
    }
    bool write(const uint8_t* d, size_t n) override {
      written_.insert(written_.end(), d, d + n);
      return true;
    }
    void close() override {}
    bool isOpen() const override { return true; }

   private:
    VirtualClock& clock_;
    Bytes frame_;
    Bytes& written_;
  };
  DownloadSettings settings;
  settings.operation = Operation::Download;
  settings.modelIndex = table.indexOf(chosen);
  settings.modelName = chosen->name;
  settings.acceptedMagics.fill(chosen->magic);
  settings.silent = true;
  settings.handshakeTimeoutMs = 3000;
  settings.codeImage = pattern(100);
  test::StringSink log;
  DownloadSession session(settings, table, {log}, clock, [&](const std::string&, std::string&) {
    return std::make_unique<OneFrameDevice>(clock, buildFrame(kFrameFromTarget, status, false),
                                            written);
  });
  EXPECT_EQ(session.run(), StepResult::WrongModel) << log.text;
  EXPECT_TRUE(contains(log.text, "MCU type is incorrect .")) << log.text;
  const SessionReport& r = session.report();
  EXPECT_EQ(r.cause, FailureCause::WrongModel);
  EXPECT_EQ(r.chosenModel, "M8-6K-E2K");
  EXPECT_EQ(r.detectedModel, "M1-2K-E4K");
  EXPECT_TRUE(contains(failureLine(r, true).en, "M8-6K-E2K")) << failureLine(r, true).en;
  EXPECT_TRUE(contains(failureLine(r, true).en, "-m M1-2K-E4K")) << failureLine(r, true).en;
  // No confirmation went out, in either frame format.
  for (bool twoByte : {false, true}) {
    Bytes confirmation = buildFrame(kFrameFromHost, Bytes{0x80}, twoByte);
    EXPECT_EQ(std::search(written.begin(), written.end(), confirmation.begin(), confirmation.end()),
              written.end());
  }
}

// Data a length cap would drop is refused before the chip is touched; a cap that drops only
// fill bytes changes nothing.
TEST(OutcomeReport, DataBeyondWhatTheChipTakesIsRefusedUntouched) {
  struct Case {
    const char* model;
    sim::FirmwareVersion firmware;
    size_t codeBytes, eepromBytes;
    bool refused;
  };
  const Case cases[] = {
      // The flash limit of chips whose options cannot be changed: 0x3400 bytes here.
      {"M3-10K-E4K", {6, 5, 0, 'C'}, 0x2800, 0x1000, true},
      {"M3-10K-E4K", {6, 5, 0, 'C'}, 0x2800, 0x0400, false},
      // IAP parts: the chip ID's tail is not the program's.
      {"M8-1K-IAP-F-L", {7, 2, 5, 'T'}, 0x0400, 0, true},
      {"M8-1K-IAP-F-L", {7, 2, 5, 'T'}, 0x03F0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.model) + (c.refused ? " refused" : " taken"));
    test::SessionHarness h(c.model, c.firmware);
    ASSERT_NE(h.model, nullptr);
    h.settings.codeImage =
        joinDownloadImage(pattern(c.codeBytes), pattern(c.eepromBytes), h.model->codeSize, 0xFF);
    h.settings.options = defaultOptions(optionModelOf(*h.model));
    const Bytes before = h.target.chip.flash();
    StepResult r = h.run(Operation::Download);
    if (!c.refused) {
      EXPECT_EQ(r, StepResult::Success) << h.log.text;
      continue;
    }
    EXPECT_EQ(r, StepResult::FailureReported) << h.log.text;
    EXPECT_EQ(h.report.cause, FailureCause::Refused);
    EXPECT_TRUE(contains(h.report.detail, "nothing was written")) << h.report.detail;
    EXPECT_FALSE(contains(h.log.text, "Erasing")) << h.log.text;
    EXPECT_EQ(h.target.chip.flash(), before);
  }
}

}  // namespace
}  // namespace vor
