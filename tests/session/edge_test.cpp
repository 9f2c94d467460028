/*
 * Runs sessions against a simulated chip and checks the endings a plain download does not reach:
 * password refusals, a failed trim, a rejected model, a clock source change, a stop request and
 * line faults. A test fills the harness's settings, runs the session, then compares the returned
 * step result with the log text and, in many cases, with what the chip itself holds. Tests that
 * need their own sinks or a handle on the session build a DownloadSession directly on the
 * harness's settings, clock and port, and set the operation themselves. The chip lives as long as
 * its harness, so state such as failed password attempts carries over from one run to the next.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "SessionHarness.h"
#include "engine/RepeatLoop.h"
#include "image/ImageBuffer.h"
#include "options/OptionItems.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

// Byte i is (i * 7 + 3) mod 256, so the data starts 3, 10, 17. As 7 is odd, the sequence repeats
// only after 256 bytes, and a block written a little out of place does not match.
Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3);
  return b;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(PasswordSession, WrongPasswordsLockTheChipAfterFive) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  const std::string secret = "open sesame";
  h.target.chip.presetPassword(Bytes(secret.begin(), secret.end()));
  h.settings.codeImage = pattern(1000);
  h.settings.downloadPassword = "guess";
  // All five attempts must use the same harness, because the chip does the counting; a new one for
  // each attempt would never reach the lock.
  for (int attempt = 1; attempt <= 5; ++attempt) {
    SCOPED_TRACE(attempt);
    EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
    EXPECT_TRUE(contains(h.log.text, "\r\nUser password error !\r\n")) << h.log.text;
    EXPECT_TRUE(contains(h.log.text, "\r\nDownload failed !"));
    // Named for what it is, with the chip's answer kept beside it.
    EXPECT_EQ(h.report.stage, SessionStage::Erase);
    EXPECT_EQ(h.report.cause, FailureCause::WrongPassword);
    EXPECT_EQ(h.report.answerCode, 0x0E);
    EXPECT_EQ(failureText(h.report).en, "erase: wrong download password");
  }
  EXPECT_TRUE(h.target.chip.locked());
  h.settings.downloadPassword = secret;  // too late: the chip stays locked
  EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
  EXPECT_TRUE(contains(h.log.text, "\r\nMCU is locked !\r\n")) << h.log.text;
  // The step result is WrongAnswer for a wrong password and for a locked chip alike; only the
  // cause and the answer code (0x0E against 0x0F) tell them apart.
  EXPECT_EQ(h.report.cause, FailureCause::ChipLocked);
  EXPECT_EQ(h.report.answerCode, 0x0F);
  EXPECT_STREQ(causeKey(h.report.cause), "locked");
  // The image would put 3 at address 0, so any other value there shows that none of the six runs
  // wrote the code.
  EXPECT_NE(h.target.chip.flash()[0], pattern(1)[0]);
}

TEST(PasswordSession, RightPasswordDownloadsAndANewOneIsSet) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  const std::string secret = "open sesame";
  h.target.chip.presetPassword(Bytes(secret.begin(), secret.end()));
  h.settings.codeImage = pattern(1000);
  h.settings.downloadPassword = secret;
  h.settings.newPassword = "next one";
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  // Read from the chip rather than the log: the old password opened the download, and the new one
  // must have replaced it by the end.
  EXPECT_EQ(h.target.chip.password(),
            Bytes(h.settings.newPassword.begin(), h.settings.newPassword.end()));
}

// Firmware 7.2/7.3 below third number 2 takes the password request before the options, even an
// empty one; later firmware only when a new password is set.
TEST(PasswordSession, PasswordRequestOrderFollowsTheThirdNumber) {
  struct Case {
    sim::FirmwareVersion firmware;
    bool passwordFrame;
  };
  // 0x07 0x00 0x00 and the first guard pair: the start of a new-password request.
  const std::string request = "07 00 00 5A A5 ";
  // The two versions sit on either side of the limit, third number 1 and 2. No new password is
  // set, so the request can appear only because of the order rule.
  for (const Case c : {Case{{7, 3, 1, 'T'}, true}, Case{{7, 3, 2, 'T'}, false}}) {
    SCOPED_TRACE(c.firmware.toString());
    test::SessionHarness h("M8-6K-E2K", c.firmware);
    h.settings.codeImage = pattern(500);
    // The request is looked for as hex text in the log, so the frames have to be logged.
    h.settings.debugMode = true;
    h.run(Operation::Download);
    EXPECT_EQ(contains(h.log.text, request), c.passwordFrame);
    EXPECT_TRUE(h.target.chip.allErrors().empty());
    const auto& chip = h.target.chip;
    // The chip may still have its session open when the run returns. Its record is then the
    // current one, otherwise the last in the list of ended sessions.
    const auto& record = chip.inSession() ? chip.currentSession() : chip.sessions().back();
    EXPECT_EQ(record.reached, sim::SessionStep::Complete);
  }
}

TEST(OutcomeSession, TrimErrorAboveOnePercentIsReportedThoughTheCodeIsWritten) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = pattern(1000);
  h.settings.targetFrequencyHz = 90000000;  // beyond what the oscillator reaches
  // Success here means that the code was written; the failed trim shows only in the trim error and
  // the log.
  EXPECT_EQ(h.run(Operation::Download), StepResult::Success);
  EXPECT_GT(std::fabs(h.info.trimErrorPercent), 1.0);
  EXPECT_TRUE(contains(h.log.text,
                       "  Program code Complete !\r\n  Frequerency trim fail !\r\n"
                       "  Frequerency trim error is too large !\r\n"))
      << h.log.text;
  // The two leading spaces matter: "  Program code Complete !" has a single space before
  // "Complete", so it does not match this search.
  EXPECT_FALSE(contains(h.log.text, "  Complete !\r\n"));
}

TEST(OutcomeSession, CheckOnlyNeverErases) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  // Known bytes go in first, since an erase would go unnoticed on a chip that was already blank.
  h.target.chip.presetFlash(0, Bytes{1, 2, 3});
  EXPECT_EQ(h.run(Operation::CheckOnly), StepResult::CheckOnlyDone);
  EXPECT_TRUE(contains(h.log.text, "  Complete !\r\n"));
  EXPECT_EQ(h.target.chip.flash()[0], 1);
}

TEST(OutcomeSession, RefusalsOfModelAndVersion) {
  test::SessionHarness wrong("M8-6K-E2K", {7, 2, 5, 'T'});
  // Every accepted magic is overwritten, so the simulated chip's own matches none of them.
  wrong.settings.acceptedMagics.fill(0x1234);
  wrong.settings.codeImage = pattern(100);
  EXPECT_EQ(wrong.run(Operation::Download), StepResult::WrongModel);
  EXPECT_TRUE(contains(wrong.log.text, "MCU type is incorrect .\r\n"));

  // Major 4 goes in the high half of the byte and minor 15 in the low half, which gives 0x4F.
  test::SessionHarness old("M6e-1K-L", {4, 15, 0, 'C'});  // version byte 0x4F
  old.settings.codeImage = pattern(100);
  EXPECT_EQ(old.run(Operation::Download), StepResult::WrongAnswer);
  EXPECT_TRUE(contains(old.log.text, "This version of the chip is not supported now .\r\n"));
}

// A chip clocked externally is not trimmed; when the new options select the internal
// oscillator, the chip is programmed (and counted) and the user must power it off and on.
TEST(OutcomeSession, ExternalClockAndTheClockSourceChange) {
  struct Case {
    bool selectInternal;
    bool repowerLine;
  };
  for (const Case c : {Case{false, false}, Case{true, true}}) {
    SCOPED_TRACE(c.selectInternal);
    sim::ChipConfig config;
    config.clockHz = 12000000;
    test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'}, config);
    h.settings.codeImage = pattern(800);
    // Starting from the model's defaults leaves bit 0 of the first option byte, the clock source,
    // as the only difference between the two cases.
    h.settings.options = defaultOptions(optionModelOf(*h.model));
    h.settings.options[0] = static_cast<uint8_t>(c.selectInternal ? h.settings.options[0] | 0x01
                                                                  : h.settings.options[0] & ~0x01);
    EXPECT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
    EXPECT_TRUE(h.report.succeeded());
    EXPECT_EQ(h.report.powerCycleNeeded, c.repowerLine);
    EXPECT_EQ(contains(h.log.text, "  Power-cycle the chip now"), c.repowerLine);
    EXPECT_FALSE(contains(h.log.text, "Adjusting frequency"));
    // Integer division drops the last five digits: 12000000 to 12099999 Hz all give 120, while
    // 11999999 Hz gives 119 and fails.
    EXPECT_EQ(h.info.clockHz / 100000, 120u);  // 12 MHz from the status frame's count
    EXPECT_EQ(contains(h.log.text, "  . Re-power-on to enable the change of the clock source !"),
              c.repowerLine);
    EXPECT_TRUE(std::equal(h.settings.codeImage.begin(), h.settings.codeImage.end(),
                           h.target.chip.flash().begin()));
  }
}

// Counts the calls instead of playing anything, so a test can compare exact numbers.
class CountingSound final : public SoundSink {
 public:
  void error() override { ++errors; }
  void information() override { ++informations; }
  void simpleBeep() override { ++beeps; }
  int errors = 0, informations = 0, beeps = 0;
};

// The sounds of each outcome, none at all with the silent flag; the older boot loaders get
// their end-of-session frame.
TEST(OutcomeSession, SoundsPerOutcomeAndTheSilentFlag) {
  struct Case {
    const char* name;
    bool wrongModel;
    int errors, informations;
  };
  const Case cases[] = {{"success", false, 0, 1}, {"wrong model", true, 3, 0}};
  for (const auto& c : cases) {
    for (bool silent : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (silent ? " silent" : ""));
      test::SessionHarness h("M6a-4K-E4K-L", {6, 6, 4, 'C'});
      h.settings.codeImage = pattern(300);
      h.settings.silent = silent;
      h.settings.operation = Operation::Download;
      if (c.wrongModel) h.settings.acceptedMagics.fill(0x1234);
      CountingSound sound;
      test::StringSink log;
      DownloadSession session(h.settings, ModelTable::shipped(), {log, nullptr, &sound},
                              h.target.clock,
                              [&](const std::string&, std::string&) { return h.target.port(); });
      session.run();
      EXPECT_EQ(sound.errors, silent ? 0 : c.errors);
      EXPECT_EQ(sound.informations, silent ? 0 : c.informations);
      const auto& chip = h.target.chip;
      // Stops the test here if the chip recorded no session, because back() on an empty list is
      // undefined.
      ASSERT_FALSE(chip.sessions().empty());
      EXPECT_TRUE(chip.sessions().back().endedByHost);  // the 0x82 frame of variants 0..2
    }
  }
}

// A log that presses Stop when a given text appears, as a user would during that step.
class StopWhenSeen final : public LogSink {
 public:
  StopWhenSeen(std::string trigger, std::function<void()> stop)
      : trigger_(std::move(trigger)), stop_(std::move(stop)) {}
  // The search covers all text so far, so a trigger split over two appends is still found. It then
  // stays in the text, and stopped_ keeps later appends from calling stop_ again. The flag is set
  // before the call, so a stop_ that logs something cannot set itself off.
  void append(std::string_view t) override {
    text += t;
    if (!stopped_ && contains(text, trigger_)) {
      stopped_ = true;
      stop_();
    }
  }
  void clear() override { text.clear(); }
  std::string text;

 private:
  std::string trigger_;
  std::function<void()> stop_;
  bool stopped_ = false;
};

TEST(StopSession, StopAtEveryStepEndsTerminated) {
  for (const char* step : {"Checking target MCU", "Adjusting frequency", "Re-handshaking",
                           "Erasing MCU flash", "Programming user code", "Programming OPTIONS"}) {
    SCOPED_TRACE(step);
    test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
    h.settings.codeImage = pattern(4000);
    h.settings.operation = Operation::Download;
    // The log has to exist before the session that takes it, yet its callback needs the session.
    // The pointer closes that circle and must be set before run(), when the first text can arrive.
    DownloadSession* current = nullptr;
    StopWhenSeen log(step, [&] { current->stop(); });
    DownloadSession session(h.settings, ModelTable::shipped(), {log}, h.target.clock,
                            [&](const std::string&, std::string&) { return h.target.port(); });
    current = &session;
    EXPECT_EQ(session.run(), StepResult::Terminated);
    EXPECT_TRUE(contains(log.text, "\r\nTerminated !")) << log.text;
    // Searched without leading spaces, so a "Program code Complete !" line would fail this too.
    EXPECT_FALSE(contains(log.text, "Complete !"));
  }
}

TEST(StopSession, StopBeforeTheSessionBeganIsNotLost) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = pattern(100);
  h.settings.operation = Operation::Download;
  test::StringSink log;
  DownloadSession session(h.settings, ModelTable::shipped(), {log}, h.target.clock,
                          [&](const std::string&, std::string&) { return h.target.port(); });
  // The request comes before run(), which must therefore not clear it when it starts.
  session.stop();
  EXPECT_EQ(session.run(), StepResult::Terminated);
  EXPECT_TRUE(contains(log.text, "\r\nTerminated !"));
}

TEST(RepeatLoop, ATrimFailureEndsTheRunUncounted) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = pattern(100);
  h.settings.operation = Operation::RepeatedDownload;
  h.settings.targetFrequencyHz = 90000000;
  test::StringSink log;
  DownloadSession session(h.settings, ModelTable::shipped(), {log}, h.target.clock,
                          [&](const std::string&, std::string&) { return h.target.port(); });
  // Wraps the same sink the session writes to, so one text holds the lines of both the loop and
  // the session.
  TraceLog loopLog(log, h.target.clock);
  int counted = 0;
  LoopOutcome out = runDownloadLoop(session, loopLog, h.target.clock, true, 0, [&] { ++counted; });
  EXPECT_TRUE(out.trimFailed);
  // A session whose trim failed still returns Success, so the loop cannot count by the step result
  // alone.
  EXPECT_EQ(counted, 0);
  // Exactly one session shows that the loop ended after the failure instead of waiting for another
  // chip.
  EXPECT_EQ(session.sessionsRun(), 1);
  EXPECT_FALSE(contains(log.text, "Repeat after"));
}

// Faults on the line: whatever happens, "Complete !" only when the chip holds the image.
TEST(FaultSession, NeverCompleteUnlessTheChipHoldsTheImage) {
  struct Case {
    const char* faults;
  };
  // The fixed seeds make each fault pattern repeatable, so a failing combination can be run again
  // as it was.
  const char* specs[] = {"noise=0.3,seed=3", "corrupt=0.05,seed=4", "drop=0.05,seed=5",
                         "hang=0.02,seed=6", "noise=0.2,corrupt=0.02,drop=0.02,seed=7"};
  for (const char* spec : specs) {
    for (const char* model : {"M8-6K-E2K", "M6a-4K-E4K-L", "M1-2K-E4K"}) {
      SCOPED_TRACE(std::string(spec) + " " + model);
      sim::ChipConfig config;
      config.faults = *sim::FaultSpec::parse(spec);
      const ModelRecord* m = ModelTable::shipped().findByName(model);
      test::SessionHarness h(model, sim::FirmwareVersion::defaultFor(m->family()), config);
      Bytes code = pattern(2000);
      h.settings.codeImage = code;
      StepResult r = h.run(Operation::Download);
      bool holds = std::equal(code.begin(), code.end(), h.target.chip.flash().begin());
      // The rule runs one way. Success requires the image in flash, but a failed run may leave it
      // there too, for instance when only a late answer was lost, so holds is not checked below.
      if (r == StepResult::Success) {
        EXPECT_TRUE(holds);
        EXPECT_TRUE(contains(h.log.text, "Complete !"));
      } else {
        EXPECT_FALSE(contains(h.log.text, "Complete !")) << h.log.text;
        // Line faults may end a run only as a time-out or a wrong answer; any other result, such
        // as a lost port, would name the wrong cause.
        EXPECT_TRUE(r == StepResult::Timeout || r == StepResult::WrongAnswer) << toString(r);
      }
    }
  }
}

}  // namespace
}  // namespace vor
