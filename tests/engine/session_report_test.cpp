// The words of a session's ending: stage and cause, and the hint where one helps.
#include <gtest/gtest.h>

#include "engine/SessionReport.h"

namespace vor {
namespace {

TEST(SessionReportText, StageCauseAndHint) {
  struct Case {
    SessionStage stage;
    FailureCause cause;
    // A time-out at 921600 gets a hint that names the rate, the one at 115200 the advice on wiring
    // and power.
    uint32_t baud;
    // Chooses the wording of the hint: for the same time-out, true names the --max-baud option and
    // false speaks of choosing a lower maximum rate.
    bool cli;
    const char* line;
  };
  // A line is the stage, a colon, the cause and, where there is one, a hint in parentheses; a stop
  // by the user has none. The locked chip shows two pairs of parentheses because the first belongs
  // to the cause itself.
  const Case cases[] = {
      {SessionStage::Programming, FailureCause::Timeout, 921600, true,
       "programming: no answer within the time-out (no answer at 921600 baud: try --max-baud "
       "115200)"},
      {SessionStage::Programming, FailureCause::Timeout, 921600, false,
       "programming: no answer within the time-out (no answer at 921600 baud: choose a lower "
       "maximum baud rate)"},
      {SessionStage::Erase, FailureCause::Timeout, 115200, true,
       "erase: no answer within the time-out (check the wiring and the power of the target, "
       "then try again)"},
      {SessionStage::BaudSwitch, FailureCause::Stopped, 460800, true,
       "baud switch: stopped by the user"},
      {SessionStage::Options, FailureCause::PortLost, 115200, true,
       "writing the options: the serial port was lost (check the cable and that the adapter is "
       "still plugged in)"},
      // The chip's answers 0x0E and 0x0F: what they mean and how many tries the chip allows.
      {SessionStage::Erase, FailureCause::WrongPassword, 115200, true,
       "erase: wrong download password (the chip allows five wrong passwords, then locks "
       "itself: check the password before trying again)"},
      {SessionStage::Erase, FailureCause::ChipLocked, 115200, false,
       "erase: the chip is locked (five wrong download passwords) (a locked chip takes no "
       "download password; this program cannot unlock it)"},
  };
  for (const Case& c : cases) {
    SessionReport r;
    r.stage = c.stage;
    r.cause = c.cause;
    r.baud = c.baud;
    // The whole line is compared, so a change of wording or punctuation must be made in the table
    // too.
    EXPECT_EQ(failureLine(r, c.cli).en, c.line);
    EXPECT_FALSE(failureLine(r, c.cli).zh.empty());
  }
}

// One report is changed step by step, so the answer code 0x81 is still set when the cause becomes
// WrongModel and must not show up in that line.
TEST(SessionReportText, WrongAnswerCodeModelsAndSuccess) {
  SessionReport r;
  r.stage = SessionStage::Erase;
  r.cause = FailureCause::WrongAnswer;
  r.answerCode = 0x81;
  // failureText gives stage and cause without the hint that failureLine adds.
  EXPECT_EQ(failureText(r).en, "erase: wrong answer (code 0x81)");
  r.stage = SessionStage::Identification;
  r.cause = FailureCause::WrongModel;
  r.chosenModel = "M8-6K-E2K";
  r.detectedModel = "M1-2K-E4K";
  // The suggested -m option names the detected model, not the chosen one.
  EXPECT_EQ(failureLine(r, true).en,
            "identification: wrong model: M8-6K-E2K was chosen, the chip is M1-2K-E4K (choose "
            "the chip's model: -m M1-2K-E4K)");
  // An untouched report counts as a success, so the line reads "complete" with no stage before it.
  SessionReport ok;
  EXPECT_TRUE(ok.succeeded());
  EXPECT_EQ(failureLine(ok, true).en, "complete");
  ok.powerCycleNeeded = true;
  EXPECT_NE(failureLine(ok, true).en.find("power-cycle"), std::string::npos);
  // The keys are fixed words apart from the displayed texts, and not always the enumerator's name:
  // ChipLocked gives "locked".
  EXPECT_STREQ(stageKey(SessionStage::BaudSwitch), "baud-switch");
  EXPECT_STREQ(causeKey(FailureCause::PortLost), "port-lost");
  EXPECT_STREQ(causeKey(FailureCause::WrongPassword), "wrong-password");
  EXPECT_STREQ(causeKey(FailureCause::ChipLocked), "locked");
  // Clears the answer code and the model names left from the steps above.
  r = {};
  r.stage = SessionStage::Erase;
  r.cause = FailureCause::WrongPassword;
  EXPECT_EQ(failureLine(r, true).zh,
            "擦除: 下载口令错误 (芯片只允许5次错误的下载口令, 之后会自行锁死: 请先检查口令再重试)");
  // Only the cause changes. The count of five wrong passwords is part of the cause, so it stays
  // even without the hint.
  r.cause = FailureCause::ChipLocked;
  EXPECT_EQ(failureText(r).zh, "擦除: 芯片已被锁死 (下载口令已错误5次)");
}

}  // namespace
}  // namespace vor
