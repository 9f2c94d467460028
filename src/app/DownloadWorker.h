#pragma once
// The download worker: takes the order of one download from a window session on the interface
// thread, runs the session (or, in repeat mode, one session after another with the countdown
// between them) on a thread of its own, and brings the log, the progress, the sounds, the
// message boxes and the successes back to the window session in the order they happened. The
// worker touches no widget: the thread posts into a mailbox, a queued signal makes the
// interface thread empty it, and the window session's signals carry it on to whoever shows it.
// Stop clears the session's running flag, which every wait of the engine polls.
#include <atomic>
#include <functional>
#include <memory>

#include <QObject>
#include <QPointer>

#include "app/DownloadRunner.h"
#include "app/WindowSession.h"
#include "app/WorkerMailbox.h"
#include "engine/DownloadSession.h"
#include "platform/Clock.h"

class QThread;

namespace vor {

class DownloadWorker final : public QObject, public DownloadRunner {
  Q_OBJECT

 public:
  using Sound = WorkerEvent::Sound;

  explicit DownloadWorker(QObject* parent = nullptr);
  // Stops a running download and waits for it (shutdown()).
  ~DownloadWorker() override;

  // --- what tests replace; set them while no download runs ---
  // How a session opens its port; SerialPort::open by default.
  void setPortOpener(PortOpener opener);
  // How a session over a USB-link entry opens its writer and how many writers are attached
  // (repeat runs wait for the next one); libusb by default.
  void setUsbOpener(UsbOpener opener, std::function<int()> countWriters = {});
  // The clock of the sessions and of the countdown; the system's by default. Not owned.
  void setClock(Clock& clock);
  // What the engine's sounds play; QApplication::beep by default.
  void setSoundPlayer(std::function<void(Sound)> play);

  // --- DownloadRunner ---
  // Runs the window's session.
  bool start(MainWindow& window, Operation operation) override;
  void stop() override;
  void shutdown() override;

  // Takes the order from the session and starts it; false when the session refused (nothing
  // runs then). The session must outlive the run, or the run's last reports are dropped.
  bool start(WindowSession& session, Operation operation);

  bool running() const { return job_ != nullptr; }
  // Posts an event into the mailbox from any thread; the window's thread applies it.
  WorkerPoster mailboxPoster();

 signals:
  // Emitted on the download thread when the mailbox gets something; queued to the window's.
  void eventsWaiting();
  // A run has ended and the window has left its busy state.
  void finished(vor::StepResult result);

 private:
  struct Job;

  // Into the mailbox, waking the window's thread when the mailbox was empty.
  void post(WorkerEvent event);
  void deliver();
  void apply(const WorkerEvent& event);
  void finishRun(const WorkerEvent& done);

  PortOpener openPort_;
  UsbOpener openUsb_;
  Clock* clock_;
  std::function<void(Sound)> play_;
  std::function<int()> countUsb_;
  WorkerMailbox mailbox_;
  std::unique_ptr<Job> job_;
  QThread* thread_ = nullptr;
  QPointer<WindowSession> session_;
  bool delivering_ = false;
  bool closing_ = false;  // the window is closing: no message boxes, no sounds
};

// On a run's thread between two chips over USB: the next chip's writer (the ordinal-th one
// attached) must be there, as the last one may have left the boot loader and gone. Says so on
// log and polls countWriters; false when Stop ended the wait.
bool awaitUsbWriter(DownloadSession& session, int ordinal, const std::function<int()>& countWriters,
                    Clock& clock, LogSink& log, Language lang);

}  // namespace vor
