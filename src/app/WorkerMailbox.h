#pragma once
// What the download thread hands to the window: log text, progress, sounds, message boxes,
// successes and the end of the run, in the order they happened. The thread posts; the window
// takes everything waiting at once on its own thread. Besides the session's running flag this
// queue is the only thing both threads touch, and a mutex guards it, so the hand-over is visible
// to the thread checker whatever the signal that wakes the window does inside.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "app/RunSummary.h"
#include "engine/LogSink.h"
#include "engine/StepResult.h"
#include "model/ModelRecord.h"

namespace vor {

struct WorkerEvent {
  enum class Kind {
    Log,
    ClearLog,
    ProgressRange,
    ProgressPosition,
    ProgressStepSize,
    ProgressStep,
    Sound,
    Notice,
    Success,
    NextSnapshot,  // a repeat run wants the settings for its next chip
    WaitingHint,   // what to do while the session waits (text); shown in the status bar
    SeriesNext,    // a serial series moved (first: the channel, text: its next number)
    Done,
  };
  enum class Sound { Error, Information, Beep };

  Kind kind = Kind::Log;
  std::string text;     // Log; Notice
  std::string caption;  // Notice
  int first = 0;        // progress values, Sound, Notice icon
  int second = 0;
  // Done: how the run ended and the chip identification found (-1: none or the selected one).
  StepResult result = StepResult::Success;
  long long detectedModelKey = -1;
  // Done: why the run ended, for the result banner and the status bar.
  RunSummary run;

  static WorkerEvent of(Kind kind, int first = 0, int second = 0) {
    WorkerEvent e;
    e.kind = kind;
    e.first = first;
    e.second = second;
    return e;
  }
};

// Posts an event from any thread into a mailbox the window's thread empties.
using WorkerPoster = std::function<void(WorkerEvent event)>;

class WorkerMailbox {
 public:
  // True when the box was empty before: the poster then wakes the reader, which takes
  // everything, so one wake-up per batch is enough.
  bool post(WorkerEvent event);
  std::vector<WorkerEvent> takeAll();

 private:
  std::mutex mutex_;
  std::vector<WorkerEvent> events_;
};

// The engine's sinks on the download thread: everything goes to the poster (into the mailbox).
class MailboxSinks final : public LogSink,
                           public ProgressSink,
                           public SoundSink,
                           public NoticeSink {
 public:
  explicit MailboxSinks(WorkerPoster post) : post_(std::move(post)) {}

  void post(WorkerEvent event);

  void append(std::string_view text) override;
  void clear() override;
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  void setStep(int step) override;
  void step() override;
  void error() override;
  void information() override;
  void simpleBeep() override;
  void notice(Icon icon, std::string_view caption, std::string_view text) override;

 private:
  void sound(WorkerEvent::Sound kind);

  WorkerPoster post_;
};

}  // namespace vor
