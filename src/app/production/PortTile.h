#pragma once
// One port on the Production page: its name, what it does now (ready, waiting for a chip,
// programming with the progress), how its last chip ended (the cause in a word, the whole line
// as the tooltip), and its chips done and failed. The tile keeps the port's log for its Log
// button. Everything it shows comes from the page's mailbox, on the window's thread.
#include <string>

#include <QFrame>

#include "engine/SessionReport.h"

class QLabel;
class QProgressBar;
class QToolButton;

namespace vor {

class PortTile final : public QFrame {
  Q_OBJECT

 public:
  enum class State { Idle, Waiting, Programming, Ended };
  static constexpr int kTileWidth = 230;
  static constexpr int kTileHeight = 96;
  static constexpr int kButtonsWidth = 110;  // the Log and remove buttons beside the name
  // The log a tile keeps: the end of it.
  static constexpr size_t kMaxLogBytes = 256 * 1024;

  PortTile(const std::string& label, QWidget* parent = nullptr);

  const std::string& label() const { return label_; }
  // A run starts: the counts and the log begin again.
  void started();
  void appendLog(const std::string& text);
  void showProgress(int position, int range);
  void chipEnded(const SessionReport& report);
  void setChips(int chips);
  void ended(const SessionReport& report);
  void setRunning(bool running);
  void applyTexts();

  State state() const { return state_; }
  int chips() const { return chips_; }
  int failedChips() const { return failed_; }
  // The last chip's result in a word as shown ("OK", "time-out"); "-" before any.
  QString lastText() const;
  QString stateText() const;
  const std::string& log() const { return log_; }

  QToolButton* remove;
  QToolButton* showLog;

 signals:
  void removeRequested();
  void logRequested();

 private:
  void refresh();

  std::string label_;
  State state_ = State::Idle;
  int percent_ = 0;
  int chips_ = 0, failed_ = 0;
  bool hasLast_ = false;
  bool stopped_ = false;
  SessionReport last_;
  std::string log_;
  QLabel* name_;
  QLabel* stateLabel_;
  QProgressBar* bar_;
  QLabel* lastLabel_;
  QLabel* counts_;
};

}  // namespace vor
