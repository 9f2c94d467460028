// Before the handshake, against the in-process chip running the user's firmware: the user
// exchange puts the firmware's bytes into the new image, the self-define command and the reset
// sequences of the modem lines start the boot loader without a power cycle, and what goes
// wrong (no answer, wrong line, Stop, a reply over a serial number, a port without modem lines)
// ends the session before anything is written.
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "extensions/ExchangeSteps.h"
#include "image/ImageBuffer.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"
#include "sim/SimulatedUsbWriter.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kReply{0xDE, 0xAD, 0xBE, 0xEF};

sim::ChipConfig runningFirmware(sim::UartLine line = {9600, Parity::None, 0}) {
  sim::UserFirmwareSpec fw;
  fw.read = {0xA1, 0x5A};
  fw.reply = kReply;
  fw.reset = {0xA2, 0x5A, 0xC3};
  fw.entry = {0x12, 0x34, 0x56, 0x78};
  fw.line = line;
  sim::ChipConfig config;
  config.userFirmware = fw;
  return config;
}

UserExchangeRequest exchange(uint32_t imageAddress, ExchangeLine line = {9600, 0, 0}) {
  UserExchangeRequest x;
  x.enabled = true;
  x.line = line;
  x.readCommand = {0xA1, 0x5A};
  x.resetCommand = {0xA2, 0x5A, 0xC3};
  x.size = static_cast<uint8_t>(kReply.size());
  x.imageAddress = imageAddress;
  return x;
}

Bytes code(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

struct ExchangeCase {
  const char* model;
  sim::FirmwareVersion firmware;
  bool eepromArea;
};

// Old-style images, new-style ones below 7.2 (bytes in the buffer) and from 7.2 on (an extra
// record after the code), in the code area and in the EEPROM.
TEST(UserExchangeSession, TheFirmwaresBytesEndInTheNewImage) {
  const ExchangeCase cases[] = {
      {"M6a-4K-E4K-L", {6, 6, 4, 'C'}, false}, {"M6a-4K-E4K-L", {6, 6, 4, 'C'}, true},
      {"M8-6K-E2K", {7, 1, 4, 'Q'}, false},    {"M8-6K-E2K", {7, 2, 5, 'T'}, false},
      {"M8-6K-E2K", {7, 2, 5, 'T'}, true},
  };
  for (const ExchangeCase& c : cases) {
    SCOPED_TRACE(std::string(c.model) + " " + c.firmware.toString() +
                 (c.eepromArea ? " EEPROM" : " code"));
    test::SessionHarness h(c.model, c.firmware, runningFirmware());
    ASSERT_NE(h.model, nullptr);
    const Bytes program = code(1000);
    h.settings.codeImage = program;
    const uint32_t offset = c.eepromArea ? 0x10 : 0x800;
    h.settings.userExchange = exchange((c.eepromArea ? h.model->codeSize : 0) + offset);
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_NE(h.log.text.find("Connecting with user face ... \r\nConnected OK !\r\n\r\n"),
              std::string::npos)
        << h.log.text;
    const auto& chip = h.target.chip;
    EXPECT_TRUE(std::equal(program.begin(), program.end(), chip.flash().begin()));
    const Bytes& area = c.eepromArea ? chip.eeprom() : chip.flash();
    ASSERT_GE(area.size(), offset + kReply.size());
    EXPECT_EQ(Bytes(area.begin() + offset, area.begin() + offset + 4), kReply);
    EXPECT_EQ(chip.userFirmware()->replies(), 1u);
    for (const auto& e : chip.allErrors()) ADD_FAILURE() << "chip saw: " << e.text;
  }
}

TEST(UserExchangeSession, NoAnswerWrongLineOrStopEndsBeforeTheBootLoaderIsReached) {
  struct Case {
    const char* what;
    ExchangeLine hostLine;
    sim::UartLine firmwareLine;
    Bytes reply;
    StepResult result;
  } cases[] = {
      {"no reply", {9600, 0, 0}, {9600, Parity::None, 0}, {}, StepResult::Timeout},
      {"short reply", {9600, 0, 0}, {9600, Parity::None, 0}, {1, 2}, StepResult::Timeout},
      {"wrong rate", {19200, 0, 0}, {9600, Parity::None, 0}, kReply, StepResult::Timeout},
      {"wrong parity", {9600, 1, 0}, {9600, Parity::Even, 0}, kReply, StepResult::Timeout},
      {"mark parity", {9600, 3, 2}, {9600, Parity::Mark, 2}, kReply, StepResult::Success},
      {"space parity", {4800, 4, 0}, {4800, Parity::Space, 0}, kReply, StepResult::Success},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    sim::ChipConfig config = runningFirmware(c.firmwareLine);
    config.userFirmware->reply = c.reply;
    test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, config);
    h.settings.codeImage = code(100);
    h.settings.userExchange = exchange(0x800, c.hostLine);
    const uint32_t start = h.target.clock.nowMs();
    ASSERT_EQ(h.run(Operation::Download), c.result) << h.log.text;
    if (c.result == StepResult::Success) continue;
    EXPECT_EQ(h.report.stage, SessionStage::UserExchange);
    EXPECT_EQ(h.report.cause, FailureCause::Timeout);
    EXPECT_GE(h.target.clock.nowMs() - start, static_cast<uint32_t>(kExchangeReplyTimeoutMs));
    EXPECT_EQ(h.log.text.find("Connected OK"), std::string::npos);
    EXPECT_NE(h.log.text.find("Download failed !"), std::string::npos) << h.log.text;
    // The reset command never went out: the chip still runs its firmware, untouched.
    EXPECT_TRUE(h.target.chip.runningUserCode());
    EXPECT_TRUE(h.target.chip.sessions().empty());
    EXPECT_TRUE(std::all_of(h.target.chip.flash().begin(), h.target.chip.flash().end() - 7,
                            [](uint8_t b) { return b == 0xFF; }));
  }
}

// Stop while the firmware is silent ends the five-second wait at once.
TEST(UserExchangeSession, StopEndsTheWaitAtOnce) {
  sim::ChipConfig config = runningFirmware();
  config.userFirmware->reply.clear();
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, config);
  h.settings.codeImage = code(100);
  h.settings.userExchange = exchange(0x800);
  h.settings.operation = Operation::Download;
  h.settings.assumeDefaultClock();
  struct StopAtConnecting final : LogSink {
    DownloadSession* session = nullptr;
    std::string text;
    void append(std::string_view t) override {
      text += t;
      if (t.find("Connecting with user face") != std::string_view::npos) session->stop();
    }
    void clear() override { text.clear(); }
  } sink;
  DownloadSession session(h.settings, ModelTable::shipped(), {sink}, h.target.clock,
                          [&h](const std::string&, std::string&) { return h.target.port(); });
  sink.session = &session;
  const uint32_t start = h.target.clock.nowMs();
  session.setBeforeHandshake(&userFirmwareSteps());
  EXPECT_EQ(session.run(), StepResult::Terminated);
  EXPECT_LT(h.target.clock.nowMs() - start, 500u);
  EXPECT_NE(sink.text.find("Terminated !"), std::string::npos) << sink.text;
}

TEST(UserExchangeSession, AReplyOverASerialNumberIsRefusedBeforeTheFirmwareIsAsked) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, runningFirmware());
  h.settings.codeImage = code(100);
  h.settings.serials[0] = SerialField{true, 0x802, {0, 0, 0, 1}};
  h.settings.userExchange = exchange(0x800);
  EXPECT_EQ(h.run(Operation::Download), StepResult::FailureReported);
  EXPECT_EQ(h.report.cause, FailureCause::Refused);
  EXPECT_NE(h.report.detail.find("overlaps the serial number at 0x0802..0x0805"), std::string::npos)
      << h.report.detail;
  EXPECT_EQ(h.target.chip.userFirmware()->replies(), 0u);
  EXPECT_TRUE(h.target.chip.runningUserCode());
}

// Firmware that knows the self-define command jumps into its boot loader on it: download after
// download without touching the power. Without the command the boot loader never hears the host.
TEST(SelfDefineSession, DownloadsStartWithoutAPowerCycle) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, runningFirmware());
  h.settings.codeImage = code(500);
  EXPECT_EQ(h.run(Operation::Download), StepResult::Timeout);
  EXPECT_EQ(h.report.stage, SessionStage::Handshake);

  h.settings.selfDefine.enabled = true;
  h.settings.selfDefine.line = {9600, 0, 0};
  h.settings.selfDefine.command = {0x12, 0x34, 0x56, 0x78};
  for (int i = 0; i < 2; ++i) {
    h.settings.codeImage = code(500 + static_cast<size_t>(i));
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    // The chip is back in the user's program after each download.
    h.target.clock.advance(2000);
    h.target.chip.advance(h.target.clock.nowMs());
    EXPECT_TRUE(h.target.chip.runningUserCode());
  }
  EXPECT_EQ(h.target.chip.userFirmware()->bootEntries(), 2u);
  EXPECT_EQ(h.target.chip.sessions().size(), 2u);
  EXPECT_EQ(h.target.chip.flash()[500], code(501)[500]);

  // At another rate the firmware gets garbage and stays where it is.
  h.settings.selfDefine.line = {19200, 0, 0};
  EXPECT_EQ(h.run(Operation::Download), StepResult::Timeout);
  EXPECT_GT(h.target.chip.garbageToFirmware(), 0u);
}

// Each preset, on the wiring it is made for, boots a chip that runs its firmware.
TEST(ResetSequenceSession, EachPresetBootsTheChipOnItsWiring) {
  using Use = sim::ModemWiring::Use;
  struct Case {
    const char* preset;
    sim::ModemWiring wiring;
  } cases[] = {
      {"rts-power", {Use{ModemLine::Rts, true}, std::nullopt}},
      {"rts-power-inverted", {Use{ModemLine::Rts, false}, std::nullopt}},
      {"dtr-reset", {std::nullopt, Use{ModemLine::Dtr, true}}},
      {"dtr-reset-inverted", {std::nullopt, Use{ModemLine::Dtr, false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.preset);
    test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, runningFirmware());
    h.target.wiring = c.wiring;
    h.settings.codeImage = code(300);
    h.settings.handshakeTimeoutMs = 1500;
    EXPECT_NE(h.run(Operation::Download), StepResult::Success);
    h.settings.resetSequence = *parseResetSequence(c.preset);
    ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_NE(h.log.text.find(std::string("Entering the boot loader by the modem lines (") +
                              c.preset + ")"),
              std::string::npos)
        << h.log.text;
    // The firmware was never asked: the lines did it.
    EXPECT_EQ(h.target.chip.userFirmware()->bootEntries(), 0u);
    EXPECT_EQ(h.target.chip.flash()[299], code(300)[299]);
  }
  // A preset for another wiring does nothing for this one.
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, runningFirmware());
  h.target.wiring.power = Use{ModemLine::Rts, true};
  h.settings.codeImage = code(300);
  h.settings.handshakeTimeoutMs = 1500;
  h.settings.resetSequence = *parseResetSequence("dtr-reset");
  EXPECT_EQ(h.run(Operation::Download), StepResult::Timeout);
}

// A port without modem lines (a pseudo-terminal, say) cannot run a sequence: said, not ignored.
TEST(ResetSequenceSession, APortWithoutModemLinesIsRefused) {
  struct NoModemLines final : SerialDevice {
    explicit NoModemLines(std::unique_ptr<SerialDevice> d) : inner(std::move(d)) {}
    bool configure(const LineSettings& l) override { return inner->configure(l); }
    void purge() override { inner->purge(); }
    size_t read(uint8_t* b, size_t n) override { return inner->read(b, n); }
    size_t readAvailable(uint8_t* b, size_t n, uint32_t t) override {
      return inner->readAvailable(b, n, t);
    }
    bool write(const uint8_t* d, size_t n) override { return inner->write(d, n); }
    void close() override { inner->close(); }
    bool isOpen() const override { return inner->isOpen(); }
    std::unique_ptr<SerialDevice> inner;
  };
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = code(300);
  h.settings.resetSequence = *parseResetSequence("rts-power");
  h.settings.operation = Operation::Download;
  DownloadSession session(h.settings, ModelTable::shipped(), {h.log}, h.target.clock,
                          [&h](const std::string&, std::string&) {
                            return std::make_unique<NoModemLines>(h.target.port());
                          });
  session.setBeforeHandshake(&userFirmwareSteps());
  EXPECT_EQ(session.run(), StepResult::FailureReported);
  EXPECT_EQ(session.report().stage, SessionStage::BootEntry);
  EXPECT_EQ(session.report().cause, FailureCause::Refused);
  EXPECT_NE(h.log.text.find("no modem lines"), std::string::npos) << h.log.text;
  EXPECT_TRUE(h.target.chip.sessions().empty());
}

// A session given no steps before the handshake refuses one that asks for them, before the port
// is touched, rather than leave it out.
TEST(ResetSequenceSession, WithoutTheStepsASessionThatAsksForThemIsRefused) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = code(300);
  h.settings.resetSequence = *parseResetSequence("rts-power");
  h.settings.operation = Operation::Download;
  DownloadSession session(h.settings, ModelTable::shipped(), {h.log}, h.target.clock,
                          [&h](const std::string&, std::string&) { return h.target.port(); });
  EXPECT_EQ(session.run(), StepResult::FailureReported);
  EXPECT_EQ(session.report().cause, FailureCause::Refused);
  EXPECT_NE(h.log.text.find("cannot talk to the user's firmware"), std::string::npos)
      << h.log.text;
  EXPECT_TRUE(h.target.chip.sessions().empty());
}

// The USB writer has no line to the user's firmware: an exchange would leave the user's data
// out of the image, so it is refused before the chip is touched; the command and the sequence
// are not needed there (the chip is in its boot loader) and the log says they were not sent.
TEST(UserExchangeSession, OverUsbTheExchangeIsRefusedAndTheCommandLeftOut) {
  const ModelRecord& model = *ModelTable::shipped().findByName("M8-6K-E2K");
  for (bool exchangeOn : {true, false}) {
    SCOPED_TRACE(exchangeOn ? "exchange" : "self-define");
    sim::SimulatedUsbBus bus;
    sim::SimulatedChip& chip = bus.attach(model, {7, 3, 4, 'T'});
    DownloadSettings s;
    s.modelIndex = ModelTable::shipped().indexOf(&model);
    s.modelName = model.name;
    s.acceptedMagics.fill(model.magic);
    s.silent = true;
    s.port = "USB1";
    s.operation = Operation::Download;
    s.codeImage = code(200);
    s.options = defaultOptions(optionModelOf(model));
    s.assumeDefaultClock();
    if (exchangeOn) s.userExchange = exchange(0x800);
    s.selfDefine.enabled = true;
    s.selfDefine.command = {0x12, 0x34};
    test::StringSink log;
    DownloadSession session(
        s, ModelTable::shipped(), {log}, bus.clock,
        [](const std::string&, std::string&) { return std::unique_ptr<SerialDevice>(); });
    session.setUsbOpener([&bus](int n, std::string& error) { return bus.open(n, error); });
    session.setBeforeHandshake(&userFirmwareSteps());
    const StepResult r = session.run();
    if (exchangeOn) {
      EXPECT_EQ(r, StepResult::FailureReported) << log.text;
      EXPECT_EQ(session.report().stage, SessionStage::UserExchange);
      EXPECT_EQ(session.report().cause, FailureCause::Refused);
      EXPECT_TRUE(chip.sessions().empty() || chip.sessions().back().blocksWritten == 0);
    } else {
      EXPECT_EQ(r, StepResult::Success) << log.text;
      EXPECT_NE(log.text.find("not sent over USB"), std::string::npos) << log.text;
    }
  }
}

}  // namespace
}  // namespace vor
