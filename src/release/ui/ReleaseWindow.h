#pragma once
// The window of a release program: the release's title, captions and help, the target model,
// the port and baud limits, the serial numbers in their colour, progress, log and a result
// banner. Downloads run on a worker thread; it reaches the widgets only through queued calls.
#include <QWidget>
#include <mutex>
#include <thread>

#include "release/ReleaseDownload.h"
#include "run/ChipLoop.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace vor {
class DownloadSession;
}

namespace vor::upgrade {

struct WindowChoice {
  std::string port;           // preselected or typed port; empty: the first found
  bool downloadNow = false;   // start the download at once
  bool exitWhenDone = false;  // end the program with the download's exit status
  bool echoLog = false;       // the log on stdout too (scripts, tests)
  std::string serialStatePath;
};

class ReleaseWindow : public QWidget {
  Q_OBJECT
 public:
  ReleaseWindow(ReleaseReading release, WindowChoice choice, QWidget* parent = nullptr);
  ~ReleaseWindow() override;

  void startDownload(bool repeat);
  void stopDownload();

 private:
  void scanPorts();
  std::string chosenPort() const;
  void setBusy(bool busy);
  void showResult(bool ok, const QString& text);
  void showSerials(const std::array<SerialField, 2>& fields);
  void finished(int status, bool ok, const QString& text);
  QString ui(const MessagePair& text) const;

  ReleaseReading release_;
  WindowChoice choice_;
  Language lang_;
  QComboBox* port_;
  QComboBox* minBaud_;
  QComboBox* maxBaud_;
  QLabel* serialLabels_[2];
  QLabel* banner_;
  QProgressBar* progress_;
  QPlainTextEdit* log_;
  QPushButton* download_;
  QPushButton* repeat_;
  QPushButton* stop_;
  QPushButton* scan_;
  QPushButton* help_;

  std::thread worker_;
  std::mutex sessionMutex_;
  run::PortRun* port_run_ = nullptr;  // while a run is on, guarded by sessionMutex_
  bool stopAsked_ = false;            // Stop before the run had begun; guarded too
};

}  // namespace vor::upgrade
