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
