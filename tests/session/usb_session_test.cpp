// Downloads over the USB boot loader against simulated writers on virtual time.
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "TestBytes.h"
#include "UsbFamilies.h"
#include "engine/usb/UsbSteps.h"
#include "image/ImageBuffer.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"
#include "sim/SimulatedUsbWriter.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

using test::oneModelPerUsbFamily;
using test::randomBytes;

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

struct UsbHarness {
  explicit UsbHarness(const ModelRecord& m) : model(&m) {
    settings.modelIndex = ModelTable::shipped().indexOf(model);
    settings.modelName = model->name;
    settings.acceptedMagics.fill(model->magic);
    settings.silent = true;
  }
  sim::SimulatedChip& attach(sim::FirmwareVersion fw = {7, 3, 4, 'T'},
                             const ModelRecord* other = nullptr) {
    return bus.attach(other ? *other : *model, fw);
  }

  StepResult run(Operation op, const std::string& port = "USB1") {
    settings.port = port;
    settings.operation = op;
    settings.assumeDefaultClock();
    log.text.clear();
    DownloadSession session(settings, ModelTable::shipped(), {log, progress, nullptr, &notices},
                            bus.clock, [](const std::string&, std::string& error) {
                              error = "no serial port here";
                              return std::unique_ptr<SerialDevice>();
                            });
    session.setUsbOpener([this, &session](int n, std::string& error) {
      auto device = bus.open(n, error);
      if (device && stopOnRead > 0)
        return std::unique_ptr<UsbDevice>(wrapStop(std::move(device), session));
      return device;
    });
    const uint32_t started = bus.clock.nowMs();
    StepResult r = session.run();
    elapsedMs = bus.clock.nowMs() - started;
    report = session.report();
    return r;
  }

  // A device that presses Stop at its stopOnRead-th reply read.
  std::unique_ptr<UsbDevice> wrapStop(std::unique_ptr<UsbDevice> inner, DownloadSession& session) {
    struct Stopping final : UsbDevice {
      std::unique_ptr<UsbDevice> inner;
      DownloadSession& session;
      int left;
      Stopping(std::unique_ptr<UsbDevice> i, DownloadSession& s, int n)
          : inner(std::move(i)), session(s), left(n) {}
      UsbStatus controlOut(uint8_t r, uint16_t v, uint16_t i, std::span<const uint8_t> d,
                           uint32_t t) override {
        return inner->controlOut(r, v, i, d, t);
      }
      UsbStatus controlIn(uint8_t r, uint16_t v, uint16_t i, std::span<uint8_t> b, size_t& n,
                          uint32_t t) override {
        if (--left == 0) session.stop();
        return inner->controlIn(r, v, i, b, n, t);
      }
    };
    return std::make_unique<Stopping>(std::move(inner), session, stopOnRead);
  }

  struct Notices final : NoticeSink {
    void notice(Icon, std::string_view caption, std::string_view text) override {
      last = std::string(caption) + ": " + std::string(text);
    }
    std::string last;
  } notices;

  const ModelRecord* model;
  sim::SimulatedUsbBus bus;
  DownloadSettings settings;
  test::StringSink log;
  SessionReport report;
  uint32_t elapsedMs = 0;
  int stopOnRead = 0;
  ProgressSink* progress = nullptr;
};

void expectClean(UsbHarness& h, int ordinal = 1) {
  for (const auto& e : h.bus.chip(ordinal).allErrors()) ADD_FAILURE() << "chip saw: " << e.text;
  for (const auto& e : h.bus.writer(ordinal).errors()) ADD_FAILURE() << "writer saw: " << e;
}

// A chip of every family with the USB boot loader, downloaded end to end: the chip holds the
// code and EEPROM data, and keeps the trim values it reported.
TEST(UsbSession, EveryUsbFamilyDownloads) {
  const auto models = oneModelPerUsbFamily();
  ASSERT_GE(models.size(), 10u);
  uint32_t seed = 7;
  for (const ModelRecord* m : models) {
    SCOPED_TRACE(m->name);
    UsbHarness h(*m);
    sim::SimulatedChip& chip = h.attach();
    const uint8_t trimBefore = chip.options().trimValue;
    const Bytes code = randomBytes(std::min<size_t>(m->codeSize - 512, 3000), seed++);
    const Bytes eeprom = randomBytes(std::min<size_t>(m->eepromSize, 700), seed++);
    h.settings.codeImage = joinDownloadImage(code, eeprom, m->codeSize, 0xFF);
    h.settings.options = defaultOptions(optionModelOf(*m));
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_TRUE(contains(h.log.text, "Checking target MCU ... \r\n"));
    EXPECT_TRUE(contains(h.log.text, "H/W Option upgrade to:"));
    EXPECT_TRUE(contains(h.log.text, "  Complete !\r\n")) << h.log.text;
    EXPECT_TRUE(std::equal(code.begin(), code.end(), chip.flash().begin())) << "code differs";
    EXPECT_TRUE(std::equal(eeprom.begin(), eeprom.end(), chip.eeprom().begin()))
        << "EEPROM differs";
    ASSERT_FALSE(chip.sessions().empty());
    EXPECT_EQ(chip.sessions().back().reached, sim::SessionStep::Complete);
    EXPECT_EQ(chip.options().trimValue, trimBefore);
    expectClean(h);
  }
}

// The requests as the loader sees them: guard value, indexes, command bits, the session's end.
TEST(UsbSession, RequestsCarryGuardIndexesAndEnd) {
  UsbHarness h(*ModelTable::shipped().findByName("M8-6K-E2K"));
  h.attach();
  h.settings.codeImage = randomBytes(300, 1);
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  const auto& rq = h.bus.writer(1).requests();
  ASSERT_GE(rq.size(), 8u);
  EXPECT_EQ(rq[0].request, 0x01);
  EXPECT_EQ(rq[0].payload, Bytes{0x03});
  EXPECT_EQ(rq[1].request, 0x05);
  EXPECT_EQ(rq[1].payload, Bytes{0x00});  // no password: the one byte the request needs
  EXPECT_EQ(rq[2].request, 0x03);
  std::vector<std::pair<uint8_t, uint16_t>> blocks;
  for (const auto& r : rq) {
    if (r.request == 0x22 || r.request == 0x02) blocks.emplace_back(r.request, r.index);
    if (r.request != 0x01 && r.request != 0xFF) {
      EXPECT_EQ(r.value, 0x5AA5) << int(r.request);
    }
  }
  const std::vector<std::pair<uint8_t, uint16_t>> expected = {{0x22, 0}, {0x02, 128}, {0x02, 256}};
  EXPECT_EQ(blocks, expected);
  EXPECT_EQ(rq.back().request, 0xFF);
  EXPECT_EQ(rq.back().payload, Bytes{0x00});
  expectClean(h);
}

// Replies the host must not take: each ends the session as failure 1, and the end request
// still goes out.
TEST(UsbSession, InvalidRepliesAreFailureOne) {
  struct Case {
    const char* what;
    int reply;  // 0 status, 1 prepare, 2 password, 3 erase, 4.. program blocks
    std::function<void(Bytes&)> change;
  };
  const Case cases[] = {
      {"bad check byte in the status", 0, [](Bytes& r) { r.back() ^= 0x01; }},
      {"bad check byte in the erase reply", 3, [](Bytes& r) { r.back() ^= 0x40; }},
      {"length beyond the bytes received", 3, [](Bytes& r) { r[2] = 200; }},
      {"length one past the bytes received", 4,
       [](Bytes& r) { r[2] = static_cast<uint8_t>(r[2] + 1); }},
      {"wrong start bytes", 2, [](Bytes& r) { r[1] = 0xB8; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UsbHarness h(*ModelTable::shipped().findByName("M8-6K-E2K"));
    h.attach();
    h.bus.writer(1).tamperReply(c.reply, c.change);
    h.settings.codeImage = randomBytes(400, 2);
    EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer) << h.log.text;
    EXPECT_TRUE(contains(h.log.text, "\r\nDownload failed !")) << h.log.text;
    EXPECT_EQ(h.bus.writer(1).requests().back().request, 0xFF);
    // No reply was taken, so the report names no answer code (nor one the serial side held).
    EXPECT_EQ(h.report.answerCode, -1);
    EXPECT_FALSE(contains(failureText(h.report).en, "code")) << failureText(h.report).en;
  }
}

// What the report says of a valid reply that is the wrong answer, and of a writer pulled out.
TEST(UsbSession, TheReportNamesTheReplyThatBrokeTheStep) {
  const ModelRecord& m = *ModelTable::shipped().findByName("M8-6K-E2K");
  {
    SCOPED_TRACE("a block without its acknowledgement");
    UsbHarness h(m);
    h.attach();
    h.bus.writer(1).tamperReply(4, [](Bytes& r) {
      r[3] = 0x21;
      r[4] = 0x00;
      r.back() = usbReplyCheck({r.data(), r.size() - 1});
    });
    h.settings.codeImage = randomBytes(400, 2);
    EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer) << h.log.text;
    EXPECT_EQ(h.report.stage, SessionStage::Programming);
    EXPECT_EQ(h.report.answerCode, 0x21);
    EXPECT_EQ(failureText(h.report).en, "programming: wrong answer (code 0x21)");
  }
  {
    SCOPED_TRACE("pulled out after the first block");
    UsbHarness h(m);
    h.attach();
    h.bus.writer(1).tamperReply(4, [&h](Bytes&) { h.bus.writer(1).unplug(); });
    h.settings.codeImage = randomBytes(400, 2);
    EXPECT_NE(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_EQ(h.report.cause, FailureCause::PortLost);
    EXPECT_EQ(failureText(h.report).en, "programming: the USB writer was pulled out");
    EXPECT_FALSE(contains(h.log.text, "Complete !"));
  }
}

// A device that stops answering times out instead of holding the session for good; Stop ends
// a wait at once.
TEST(UsbSession, SilentDeviceTimesOutAndStopEndsTheWait) {
  const ModelRecord& m = *ModelTable::shipped().findByName("M8-6K-E2K");
  {
    UsbHarness h(m);
    h.attach();
    h.bus.writer(1).silentFrom(3);  // the erase never completes
    h.settings.codeImage = randomBytes(400, 3);
    EXPECT_EQ(h.run(Operation::Download), StepResult::Timeout) << h.log.text;
    EXPECT_TRUE(contains(h.log.text, "\r\nDownload failed !"));
    EXPECT_EQ(h.report.stage, SessionStage::Erase);
    EXPECT_GE(h.elapsedMs, kUsbEraseReplyTimeoutMs);
    EXPECT_LT(h.elapsedMs, kUsbEraseReplyTimeoutMs + 10000);
  }
  {
    UsbHarness h(m);
    h.attach();
    h.bus.writer(1).silentFrom(2);
    h.stopOnRead = 4;  // a few slices into the wait for the password reply
    h.settings.codeImage = randomBytes(400, 3);
    EXPECT_EQ(h.run(Operation::Download), StepResult::Terminated) << h.log.text;
    EXPECT_TRUE(contains(h.log.text, "\r\nTerminated !"));
    EXPECT_LT(h.elapsedMs, 1000u);
    EXPECT_TRUE(h.bus.chip(1).flash()[0] == 0xFF);
  }
}

TEST(UsbSession, SecondEntryOpensTheSecondWriter) {
  const ModelRecord& first = *ModelTable::shipped().findByName("M8-6K-E2K");
  const ModelRecord& second = *ModelTable::shipped().findByName("M8-56K-E4K");
  UsbHarness h(second);
  h.attach({7, 3, 4, 'T'}, &first);
  h.attach();
  const Bytes code = randomBytes(1000, 4);
  h.settings.codeImage = code;
  ASSERT_EQ(h.run(Operation::Download, "USB2"), StepResult::Success) << h.log.text;
  EXPECT_TRUE(std::equal(code.begin(), code.end(), h.bus.chip(2).flash().begin()));
  EXPECT_EQ(h.bus.chip(1).flash()[0], 0xFF);
  EXPECT_TRUE(h.bus.writer(1).requests().empty());
  expectClean(h, 2);

  // No third writer: the device cannot be opened.
  EXPECT_EQ(h.run(Operation::Download, "USB3"), StepResult::FailureReported);
  EXPECT_TRUE(contains(h.log.text, "Open port failed !\r\n")) << h.log.text;
  EXPECT_EQ(h.notices.last, "ERROR: Device open fail !\r\nPlease check the device .");
  EXPECT_EQ(h.report.cause, FailureCause::PortOpen);
}

TEST(UsbSession, PasswordsOldAndNew) {
  const ModelRecord& m = *ModelTable::shipped().findByName("M8-6K-E2K");
  const std::string secret = "Open-Sesame";
  const Bytes secretBytes(secret.begin(), secret.end());
  // A new password: before the options on 7.3 with a third number below 2, after them otherwise.
  for (sim::FirmwareVersion fw : {sim::FirmwareVersion{7, 3, 1, 'T'}, {7, 3, 4, 'T'}}) {
    SCOPED_TRACE(fw.toString());
    UsbHarness h(m);
    sim::SimulatedChip& chip = h.attach(fw);
    h.settings.codeImage = randomBytes(200, 5);
    h.settings.newPassword = secret;
    h.settings.debugMode = h.settings.keepLogInDebug = true;
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_EQ(chip.password(), secretBytes);
    // The byte trace shows the password request, not the password.
    EXPECT_TRUE(contains(h.log.text, "OUT(")) << h.log.text;
    EXPECT_FALSE(contains(h.log.text, "4F 70 65 6E")) << h.log.text;  // "Open"
    std::vector<uint8_t> order;
    for (const auto& r : h.bus.writer(1).requests())
      if (r.request == 0x04 || r.request == 0x07) order.push_back(r.request);
    EXPECT_EQ(order, (fw.third < 2 ? Bytes{0x07, 0x04} : Bytes{0x04, 0x07}));
    expectClean(h);
  }
  // The chip now asks for it: a wrong one is refused with its line, the right one works.
  UsbHarness h(m);
  sim::SimulatedChip& chip = h.attach();
  chip.presetPassword(secretBytes);
  h.settings.codeImage = randomBytes(200, 6);
  h.settings.downloadPassword = "wrong";
  EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
  EXPECT_TRUE(contains(h.log.text, "\r\nUser password error !\r\n")) << h.log.text;
  EXPECT_EQ(h.report.cause, FailureCause::WrongPassword);
  h.settings.downloadPassword = h.settings.newPassword = secret;  // and it keeps asking
  EXPECT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  // Five wrong ones lock it; the next check answers "locked".
  h.settings.downloadPassword = "wrong";
  for (int attempt = 1; attempt <= 5; ++attempt) h.run(Operation::Download);
  EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
  EXPECT_TRUE(contains(h.log.text, "\r\nMCU is locked !\r\n")) << h.log.text;
  EXPECT_EQ(h.report.cause, FailureCause::ChipLocked);
}

// Serial numbers travel as records after the code; the image leaves their place blank.
TEST(UsbSession, SerialNumberRecordsReachTheChip) {
  UsbHarness h(*ModelTable::shipped().findByName("M8-6K-E2K"));
  sim::SimulatedChip& chip = h.attach();
  h.settings.codeImage = randomBytes(600, 8);
  h.settings.serials[0] = {true, 0x0400, {0x12, 0x34, 0x56, 0x78}};
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_EQ(Bytes(chip.flash().begin() + 0x400, chip.flash().begin() + 0x404),
            (Bytes{0x12, 0x34, 0x56, 0x78}));
  expectClean(h);
}

// The chip erases on its own: the bar runs 100 units per 100 ms over 25 units per page, of the
// whole flash span when the chip says it erases all of it, else of the code and EEPROM pages.
TEST(UsbSession, EraseProgressRunsOnTimeOverThePagesErased) {
  struct Progress final : ProgressSink {
    void setRange(int, int high) override {
      if (ranges.empty()) ranges.push_back(high);
    }
    void setPosition(int) override {}
    void setStep(int s) override { stepSize = s; }
    void step() override { ++steps; }
    std::vector<int> ranges;
    int stepSize = 0;
    int steps = 0;
  };
  const ModelRecord& m = *ModelTable::shipped().findByName("M8-6K-E2K");
  struct Case {
    bool wholeFlash;
    size_t eepromBytes;
    int units;
  };
  const Case cases[] = {
      {true, 0, static_cast<int>(25 * m.flashSpan / 512)},
      {false, 0, static_cast<int>(25 * m.codeSize / 512)},
      {false, 600, static_cast<int>(25 * (m.codeSize / 512 + 2))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    UsbHarness h(m);
    sim::SimulatedChip& chip = h.attach();
    sim::StoredOptions o = chip.options();
    if (!c.wholeFlash) o.bytes[14] = static_cast<uint8_t>(o.bytes[14] & ~0x02);
    chip.presetOptions(o);
    h.settings.codeImage =
        joinDownloadImage(randomBytes(500, 9), randomBytes(c.eepromBytes, 10), m.codeSize, 0xFF);
    Progress progress;
    h.progress = &progress;
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    ASSERT_FALSE(progress.ranges.empty());
    EXPECT_EQ(progress.ranges[0], c.units);
    EXPECT_EQ(progress.stepSize, 100);
    EXPECT_GE(progress.steps, (c.units + 99) / 100);
    expectClean(h);
  }
}

TEST(UsbSession, CheckOnlyIdentifiesAndWritesNothing) {
  UsbHarness h(*ModelTable::shipped().findByName("M8-56K-E4K"));
  h.attach();
  EXPECT_EQ(h.run(Operation::CheckOnly), StepResult::CheckOnlyDone) << h.log.text;
  EXPECT_TRUE(contains(h.log.text, "  MCU type: M8-56K-E4K\r\n")) << h.log.text;
  EXPECT_TRUE(contains(h.log.text, "Current H/W Option:"));
  for (const auto& r : h.bus.writer(1).requests()) {
    EXPECT_EQ(r.request, 0xFF);
  }
}

}  // namespace
}  // namespace vor
