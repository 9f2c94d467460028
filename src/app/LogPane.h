#pragma once
// The log area: the engine's and the window's messages. Text arriving from any thread is
// collected and shown on a short timer in one append, so a fast byte trace does not flood the
// window; the view follows the end unless the user has scrolled up to read.
#include <mutex>
#include <string>
#include <string_view>

#include <QPlainTextEdit>
#include <QTimer>

#include "engine/LogSink.h"

namespace vor {

class LogPane : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit LogPane(QWidget* parent = nullptr);

  // Safe from any thread. Line ends "\r\n" as the engine writes them.
  void appendText(std::string_view text);
  // Empties the log, and drops text not shown yet.
  void clearText();
  // Shows what is waiting now (tests; the timer does it otherwise).
  void flush();

 private:
  std::mutex mutex_;
  std::string pending_;
  bool clearPending_ = false;
  QTimer timer_;
};

// The engine's log sink writing into a pane; usable from the worker thread.
class PaneLogSink final : public LogSink {
 public:
  explicit PaneLogSink(LogPane& pane) : pane_(pane) {}
  void append(std::string_view text) override { pane_.appendText(text); }
  void clear() override { pane_.clearText(); }

 private:
  LogPane& pane_;
};

}  // namespace vor
