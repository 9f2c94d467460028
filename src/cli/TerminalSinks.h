#pragma once
// The engine's log, progress, sounds and message boxes on a terminal.
#include <cstdio>
#include <string>
#include <vector>

#include "engine/LogSink.h"
#include "image/ImageLoader.h"

namespace vor::cli {

// The log's "\r\n" line ends as a terminal wants them.
std::string unixLineEnds(std::string_view text);

// The loaders' messages as the window would show them: log lines and notices on stdout (unless
// onlyErrors), error boxes on stderr with the system's reason.
void printImageMessages(const std::vector<ImageMessage>& messages, Language lang, bool onlyErrors);

// The log pane's text on stdout, with "\n" line ends.
class TerminalLog final : public LogSink {
 public:
  void append(std::string_view text) override;
  void clear() override {}
};

// A bar on stderr, drawn only when stderr is a terminal.
class TerminalProgress final : public ProgressSink {
 public:
  explicit TerminalProgress(bool enabled);
  ~TerminalProgress() override;
  void setRange(int low, int high) override;
  void setPosition(int position) override;
  void setStep(int step) override { step_ = step; }
  void step() override { setPosition(position_ + step_); }

 private:
  void draw();
  bool enabled_;
  bool drawn_ = false;
  int low_ = 0, high_ = 100, position_ = 0, step_ = 1, lastPercent_ = -1;
};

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
