#pragma once
// The engine's log, progress, sounds and message boxes on a terminal.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "image/ImageLoader.h"
#include "run/TerminalText.h"

namespace vor::cli {

using namespace vor::run;

// What the log and the bar share when both go to one terminal: the log's unfinished line,
// which the bar repeats in front of itself so the step's label stays in view.
struct TerminalLine {
  std::string pending;  // text after the last line end on stdout
  bool barShown = false;
  bool stdoutIsTerminal = false;
  // Called before the log writes: takes the bar away and puts the label back.
  void clearBar();
};

// The log pane's text on stdout, with "\n" line ends. Quiet: nothing. Timed: each line starts
// with the seconds since the run began.
class TerminalLog final : public LogSink {
 public:
  TerminalLog(TerminalLine& line, bool quiet, bool timed);
  void append(std::string_view text) override;
  void clear() override {}
  // Told whenever the log writes, so it knows a transfer has ended.
  void setProgress(class TerminalProgress* progress) { progress_ = progress; }

 private:
  using Clock = std::chrono::steady_clock;
  TerminalLine& line_;
  bool quiet_, timed_;
  bool atLineStart_ = true;
  Clock::time_point started_ = Clock::now();
  class TerminalProgress* progress_ = nullptr;
};

// A bar on stderr, drawn only when stderr is a terminal: the step's label, the bar, bytes done
// of total, the rate and the time left. It also measures the transfer for the summary line.
class TerminalProgress final : public ProgressSink {
 public:
  TerminalProgress(TerminalLine& line, bool enabled, size_t totalBytes);
  ~TerminalProgress() override;
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  void setStep(int step) override { step_ = step; }
  void step() override { setPosition(position_ + step_); }
  // The log moved on: the transfer (if one ran) has ended.
  void logWritten();
  // Seconds the last transfer took; negative when none ran.
  double transferSeconds() const { return seconds_; }

 private:
  using Clock = std::chrono::steady_clock;
  void draw();
  TerminalLine& line_;
  bool enabled_;
  size_t total_;
  int low_ = 0, high_ = 100, position_ = 0, step_ = 1, lastPercent_ = -1;
  bool running_ = false;
  Clock::time_point start_{};
  double seconds_ = -1;
};

// "N bytes in T s (R kB/s)"; only "N bytes" for a transfer shorter than this.
constexpr double kShortestTimedTransferS = 0.05;
std::string transferSummary(size_t bytes, double seconds);

class TerminalSound final : public SoundSink {
 public:
  explicit TerminalSound(bool enabled) : enabled_(enabled) {}
  void error() override { bell(); }
  void information() override { bell(); }
  void simpleBeep() override { bell(); }

 private:
  void bell();
  bool enabled_;
};

class TerminalNotice final : public NoticeSink {
 public:
  void notice(Icon icon, std::string_view caption, std::string_view text) override;
};

}  // namespace vor::cli
