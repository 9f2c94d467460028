#pragma once
// What the ports of a gang hand to the Production page: each port's log, progress, sounds and
// chip ends, tagged with the port's number, in the order they happened. The port threads post;
// the page takes everything waiting at once on its own thread. As for the single download
// (WorkerMailbox), a mutex guards the queue and no port thread ever touches a widget.
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LogSink.h"
#include "engine/SessionReport.h"

namespace vor {

struct GangEvent {
  enum class Kind {
    Log,         // text
    Progress,    // first: position, second: the range's end (the start is 0)
    Hint,        // what to do while the session waits (text)
    Sound,       // first: WorkerEvent::Sound
    ChipEnded,   // a chip's session ended: report (its cause set for every failure)
    ChipsDone,   // first: the chips the port counted so far
    SeriesNext,  // first: the channel, text: the series' next number
    PortEnded,   // the port's run ended: report, first: its exit status
    Finished,    // every port has ended (port unused)
  };
  size_t port = 0;
  Kind kind = Kind::Log;
  std::string text;
  int first = 0, second = 0;
  SessionReport report;
};

class GangMailbox {
 public:
  // True when the box was empty before: the poster then wakes the reader, which takes
  // everything, so one wake-up per batch is enough.
  bool post(GangEvent event);
  std::vector<GangEvent> takeAll();
  bool empty();

 private:
  std::mutex mutex_;
  std::vector<GangEvent> events_;
};

// One port's engine sinks on its thread: everything goes into the mailbox under the port's
// number. The progress is followed here and travels as a position within a range; notices
// (message boxes for one download) become lines of the port's log.
class GangPortSinks final : public LogSink,
                            public ProgressSink,
                            public SoundSink,
                            public NoticeSink {
 public:
  GangPortSinks(GangMailbox& box, size_t port, std::function<void()> wake)
      : box_(box), port_(port), wake_(std::move(wake)) {}

  void post(GangEvent event);

  void append(std::string_view text) override;
  void clear() override {}
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  void setStep(int step) override { step_ = step; }
  void step() override { setPosition(position_ + step_); }
  void error() override;
  void information() override;
  void simpleBeep() override;
  void notice(Icon icon, std::string_view caption, std::string_view text) override;

 private:
  void sound(int kind);

  GangMailbox& box_;
  size_t port_;
  std::function<void()> wake_;
  int low_ = 0, high_ = 100, position_ = 0, step_ = 1, shown_ = -1;
};

}  // namespace vor
