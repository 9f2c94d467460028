#pragma once
// What runs a download the main window has prepared. The window enters its busy state, feeds
// its session (MainWindow::session()), then hands over; the runner takes the download from the
// session, and the session's end of the run makes the window leave the busy state. Without a
// runner the window says that downloads come later.
#include "engine/DownloadSettings.h"

namespace vor {

class MainWindow;

class DownloadRunner {
 public:
  virtual ~DownloadRunner() = default;
  // False when nothing was started (the window then leaves the busy state again).
  virtual bool start(MainWindow& window, Operation operation) = 0;
  // "Stop": clears the running session's flag; the download ends at its next check.
  virtual void stop() = 0;
  // The window is closing: stop the download and wait until it has ended (the port closed),
  // handing over what it still had to say. Nothing when no download runs.
  virtual void shutdown() {}
};

}  // namespace vor
