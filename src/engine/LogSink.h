#pragma once
// Where the engine's words and progress go. The window, the CLI and the tests each supply one;
// the engine itself never prints.
#include <string_view>

namespace vor {

class LogSink {
 public:
  virtual ~LogSink() = default;
  // Text as the log pane shows it, line ends "\r\n".
  virtual void append(std::string_view text) = 0;
  virtual void clear() = 0;
};

class ProgressSink {
 public:
  virtual ~ProgressSink() = default;
  virtual void setRange(int low, int high) = 0;
  virtual void setPosition(int position) = 0;
  virtual void setStep(int step) = 0;
  virtual void step() = 0;
};

class NullProgress final : public ProgressSink {
 public:
  void setRange(int, int) override {}
  void setPosition(int) override {}
  void setStep(int) override {}
  void step() override {}
};

}  // namespace vor

namespace vor {

// The outcome sounds; the window beeps, the CLI stays silent unless asked.
class SoundSink {
 public:
  virtual ~SoundSink() = default;
  virtual void error() = 0;        // played three times for a failure
  virtual void information() = 0;  // success
  virtual void simpleBeep() = 0;   // the user stopped
};

class NullSound final : public SoundSink {
 public:
  void error() override {}
  void information() override {}
  void simpleBeep() override {}
};

}  // namespace vor

namespace vor {

// Message boxes the engine asks for (the window shows them; the CLI prints them).
class NoticeSink {
 public:
  enum class Icon { Warning, Information };
  virtual ~NoticeSink() = default;
  virtual void notice(Icon icon, std::string_view caption, std::string_view text) = 0;
};

class NullNotice final : public NoticeSink {
 public:
  void notice(Icon, std::string_view, std::string_view) override {}
};

}  // namespace vor
