#pragma once
// The terminal of a gang run: each port's log lines with the port in front, and (when stderr
// is a terminal) one progress line per port kept below the log. Every thread of the gang writes
// through it, so lines never mix.
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/LogSink.h"

namespace vor::cli {

class GangScreen {
 public:
  GangScreen(std::vector<std::string> ports, bool quiet);
  ~GangScreen();

  // A complete log line of a port (without its line end); nothing when quiet.
  void logLine(size_t port, std::string_view text);
  // What the port does now (its log's last line) and how far it is (0..100, -1: no bar).
  void status(size_t port, std::string_view label);
  void progress(size_t port, int percent);
  // A line of its own on stderr or stdout, with the progress lines out of the way.
  void print(std::FILE* stream, const std::string& text);
  // Takes the progress lines away for good (before the summary).
  void close();

  const std::string& portName(size_t port) const { return rows_[port].port; }

 private:
  struct Row {
    std::string port, label;
    int percent = -1;
  };
  void eraseLocked();
  void drawLocked();
  void setLabelLocked(size_t port, std::string_view label);

  std::mutex mutex_;
  std::vector<Row> rows_;
  bool quiet_;
  bool bars_;            // stderr is a terminal
  bool sharedTerminal_;  // stdout goes to the same terminal: log lines move the bars
  int shown_ = 0;        // progress lines on the screen now
  size_t portWidth_ = 0;
};

// A line of a port's own (a serial number, a warning) on stream, with the port after the
// "vorisp: " of a message or in front of anything else, through the gang's screen while one is
// open.
void printPortLine(std::FILE* stream, const std::string& port, const std::string& line);

// One port's log: whole lines go to the screen with the port in front, the unfinished one
// is the port's status.
class GangLog final : public LogSink {
 public:
  GangLog(GangScreen& screen, size_t port) : screen_(screen), port_(port) {}
  void append(std::string_view text) override;
  void clear() override {}

 private:
  GangScreen& screen_;
  size_t port_;
  std::string pending_;
};

class GangProgress final : public ProgressSink {
 public:
  GangProgress(GangScreen& screen, size_t port) : screen_(screen), port_(port) {}
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  void setStep(int step) override { step_ = step; }
  void step() override { setPosition(position_ + step_); }

 private:
  GangScreen& screen_;
  size_t port_;
  int low_ = 0, high_ = 100, position_ = 0, step_ = 1, lastPercent_ = -2;
};

}  // namespace vor::cli
