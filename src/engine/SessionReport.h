#pragma once
// Why a session ended as it did: the stage it was in, what happened there and what to try next.
// The command line prints it as one line after the log (and in its JSON), the window shows it in
// its result banner; both take the words from here, so they always agree.
#include <cstdint>
#include <string>

#include "engine/StepResult.h"
#include "support/MessagePair.h"

namespace vor {

enum class SessionStage {
  None,            // nothing ran yet
  OpenPort,        // opening the serial port
  UserExchange,    // talking to the user's firmware before the handshake
  BootEntry,       // the self-define command or the reset sequence
  Handshake,       // waiting for the boot loader's status frame
  Identification,  // matching the chip against the model table
  Trimming,        // the oscillator trim
  BaudSwitch,      // moving to the fast rate
  Erase,
  Programming,
  Options,  // option bytes, user key, new password
  Done,     // every step ran
};

enum class FailureCause {
  None,                // success
  Timeout,             // no answer in time
  WrongAnswer,         // an answer with another code than expected (answerCode)
  PortLost,            // the port went away (cable pulled, device gone)
  PortOpen,            // the port could not be opened (detail says why)
  Stopped,             // the user stopped
  WrongModel,          // another model answered than was chosen (both named)
  UnknownModel,        // a signature no model row has
  Unsupported,         // firmware this operation or this program does not support
  TrimOutOfTolerance,  // code written, but the oscillator is off by more than the tolerance
  Refused,             // refused before anything reached the chip (detail says why)
  WrongPassword,       // the chip refused the download password (answer 0x0E)
  ChipLocked,          // the chip is locked after five wrong passwords (answer 0x0F)
  StatusFrameDamaged,  // the status frame failed its checksum and named what cannot be
  ChipData,            // the line's data for the chip could not be had or placed (detail says why)
  Other,               // a failure whose message the log already holds
};

struct SessionReport {
  StepResult result = StepResult::Success;
  SessionStage stage = SessionStage::None;
  FailureCause cause = FailureCause::None;
  int answerCode = -1;        // the unexpected answer's first payload byte; -1 when none came
  uint32_t baud = 0;          // the link's rate when the session ended
  uint32_t maxBaud = 0;       // the highest rate the user allowed
  uint32_t waitedMs = 0;      // how long the handshake waited for the chip
  std::string chosenModel;    // the model the user picked
  std::string detectedModel;  // the model identification found; empty before it
  std::string detail;         // an OS error or a refusal's reason, in the session's language
  // The chip holds the new code, but a changed clock source applies only after power-off.
  bool powerCycleNeeded = false;
  // A program block went out: the chip may hold what the image carried (its serial numbers).
  bool blocksSent = false;

  bool succeeded() const { return cause == FailureCause::None; }
};

// The cause a step result stands for when no step said more (success and check-only: None).
FailureCause causeOfResult(StepResult result);

// Stable keys for scripts: "handshake", "trimming", "baud-switch", …; "timeout", "wrong-answer",
// "wrong-password", "locked", …
const char* stageKey(SessionStage stage);
const char* causeKey(FailureCause cause);

// The stage and the cause in words: "baud switch: no answer within the time-out".
OwnedMessage failureText(const SessionReport& report);
// What to try next, or empty: "no answer at 921600 baud: try --max-baud 115200".
// cliHints names command-line options; the window gets the same advice without them.
OwnedMessage failureHint(const SessionReport& report, bool cliHints);
// failureText and, when there is one, the hint, as one line without a line end.
OwnedMessage failureLine(const SessionReport& report, bool cliHints);

// Said while the handshake still waits after this long: the chip may need a power cycle.
constexpr uint32_t kPowerCycleHintAfterMs = 2000;
extern const MessagePair kPowerCycleHint;

}  // namespace vor
