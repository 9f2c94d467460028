/*
 * Runs a download on its own thread and carries what it reports back to the interface thread.
 * start() turns the session's order into a Job and starts the thread; the job posts events into
 * the mailbox, and deliver() hands them to apply() one by one. In a repeat run the download thread
 * waits between chips until apply() has answered with new settings or a refusal. The run ends with
 * a Done event, on which finishRun() joins the thread before it destroys the job; until then job_
 * is set and start() refuses another run.
 */
#include "app/DownloadWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include <QApplication>
#include <QThread>

#include "app/MainWindow.h"
#include "gui/Language.h"
#include "platform/SerialPort.h"
#include "run/ChipLoop.h"

namespace vor {

namespace {

constexpr MessagePair kWaitingForUsb{"\r\nWaiting for USB device ...", "\r\n等待插入USB设备 ..."};
constexpr uint32_t kUsbWaitStepMs = 100;
}  // namespace

bool awaitUsbWriter(DownloadSession& session, int ordinal, const std::function<int()>& countWriters,
                    Clock& clock, LogSink& log, Language lang) {
  log.append(kWaitingForUsb.in(lang));
  for (;;) {
    // Stop is tested before the count, so it wins even when the writer has just appeared. With
    // ordinal 2 and one writer attached the loop goes on until a second shows up.
    if (!session.runFlag().running()) return false;
    if (countWriters() >= ordinal) return true;
    clock.sleepMs(kUsbWaitStepMs);
  }
}

// One run: built on the interface thread, run on the download thread, destroyed on the
// interface thread once the run has posted its end.
struct DownloadWorker::Job {
  // The run remembers a Stop pressed at any moment, even before it has begun.
  Job(DownloadWorker& worker, DownloadOrder order, const ModelTable& models, Clock& base,
      PortOpener open, UsbOpener openUsb)
      : owner(worker),
        settings(std::move(order.settings)),
        sinks(worker.mailboxPoster()),
        clock(base),
        delayChoice(order.repeatDelayChoice),
        usbOrdinal(order.usbWriter) {
    run::PortFrontEnd frontEnd;
    // One sink object takes all four kinds, so log lines, progress, sounds and notices share one
    // mailbox and keep their order.
    frontEnd.log = &sinks;
    frontEnd.progress = &sinks;
    frontEnd.sound = &sinks;
    frontEnd.notice = &sinks;
    frontEnd.waitingHint = [this](const MessagePair& h) { waitingHint(h); };
    frontEnd.openPort = std::move(open);
    frontEnd.openUsb = std::move(openUsb);
    frontEnd.boardExchange = std::move(order.boardExchange);
    frontEnd.beforeNext = [this](DownloadSession& session) { return awaitNextSnapshot(session); };
    frontEnd.chipCounted = [this](int) { sinks.post(WorkerEvent::of(WorkerEvent::Kind::Success)); };
    port = std::make_unique<run::PortRun>(settings, models, std::move(frontEnd),
                                          std::move(order.hooks), clock);
  }

  void requestStop() {
    port->stop();
    nextReady.notify_all();
  }

  // On the download thread between two chips of a repeat run: the session takes a fresh snapshot
  // (reloading the files when its box says so); a Stop meanwhile ends the run.
  bool awaitNextSnapshot(DownloadSession& session) {
    if (usbOrdinal > 0 &&
        !awaitUsbWriter(session, usbOrdinal, owner.countUsb_, clock, sinks, settings.language))
      return false;
    sinks.post(WorkerEvent::of(WorkerEvent::Kind::NextSnapshot));
    // The answer may arrive before this thread waits: the predicate looks at next and refused
    // first, so it isn't missed.
    std::unique_lock<std::mutex> lock(nextMutex);
    nextReady.wait(
        lock, [&] { return next.has_value() || refused || session.runFlag().stopRequested(); });
    if (!next) return false;
    session.replaceSettings(std::move(*next));
    // Moving out of an optional leaves it engaged. Without the reset the wait for the following
    // chip would end at once with the emptied settings.
    next.reset();
    return true;
  }

  // On the interface thread.
  void provideSnapshot(DownloadSettings snapshot) {
    {
      std::lock_guard<std::mutex> lock(nextMutex);
      next = std::move(snapshot);
    }
    nextReady.notify_all();
  }

  // On the download thread, in the session's language.
  void waitingHint(const MessagePair& hint) {
    WorkerEvent e = WorkerEvent::of(WorkerEvent::Kind::WaitingHint);
    e.text = std::string(hint.in(settings.language));
    sinks.post(std::move(e));
  }

  // On the interface thread: the session refused the next chip's files; the run ends.
  void refuseNext() {
    {
      std::lock_guard<std::mutex> lock(nextMutex);
      refused = true;
    }
    nextReady.notify_all();
  }

  void run() {
    const bool repeat = settings.operation == Operation::RepeatedDownload;
    const run::PortOutcome outcome = port->run(repeat, delayChoice);
    WorkerEvent done = WorkerEvent::of(WorkerEvent::Kind::Done);
    done.result = outcome.last;
    done.run = summarizeRun(outcome.loop, outcome.report);
    const TargetInfo& found = port->session().target();
    // A key is reported only when a check found a model other than the chosen one; otherwise
    // detectedModelKey keeps its initial value.
    if (settings.operation == Operation::CheckOnly && found.model != nullptr &&
        found.modelIndex != settings.modelIndex) {
      done.detectedModelKey = found.model->key();
    }
    // The last touch of this job: once the end is in the mailbox the window may destroy it.
    DownloadWorker& worker = owner;
    worker.post(std::move(done));
  }

  DownloadWorker& owner;
  DownloadSettings settings;
  MailboxSinks sinks;
  Clock& clock;
  // Declared after sinks, to which it was given pointers, so it is destroyed first.
  std::unique_ptr<run::PortRun> port;
  // Guards next and refused, which the interface thread writes and the download thread reads.
  std::mutex nextMutex;
  std::condition_variable nextReady;
  std::optional<DownloadSettings> next;
  bool refused = false;
  int delayChoice = 0;
  int usbOrdinal = 0;  // the run goes over the USB writer of this number
};

DownloadWorker::DownloadWorker(QObject* parent)
    : QObject(parent),
      clock_(&SystemClock::instance()),
      play_([](Sound) { QApplication::beep(); }),
      countUsb_([] { return countUsbWriters(); }) {
  setPortOpener({});
  // Queued, so deliver() runs from the event loop of the worker's thread and not inside post(),
  // whichever thread posted.
  connect(this, &DownloadWorker::eventsWaiting, this, &DownloadWorker::deliver,
          Qt::QueuedConnection);
}

DownloadWorker::~DownloadWorker() {
  shutdown();
}

void DownloadWorker::setPortOpener(PortOpener opener) {
  if (opener) {
    openPort_ = std::move(opener);
    return;
  }
  openPort_ = [](const std::string& path, std::string& error) {
    SerialOpenResult r = SerialPort::open(path);
    if (!r) error = r.error.message.in(currentLanguage());
    return std::unique_ptr<SerialDevice>(std::move(r.port));
  };
}

void DownloadWorker::setUsbOpener(UsbOpener opener, std::function<int()> countWriters) {
  openUsb_ = std::move(opener);
  countUsb_ = countWriters ? std::move(countWriters) : [] { return countUsbWriters(); };
}

void DownloadWorker::setClock(Clock& clock) {
  clock_ = &clock;
}

void DownloadWorker::setSoundPlayer(std::function<void(Sound)> play) {
  play_ = std::move(play);
}

bool DownloadWorker::start(MainWindow& window, Operation operation) {
  return start(window.session(), operation);
}

bool DownloadWorker::start(WindowSession& session, Operation operation) {
  if (job_) return false;
  std::optional<DownloadOrder> order = session.order(operation, mailboxPoster());
  if (!order) return false;
  session_ = &session;
  job_ = std::make_unique<Job>(*this, std::move(*order), session.models(), *clock_, openPort_,
                               openUsb_);
  // The thread gets a bare pointer; job_ keeps ownership, and finishRun() lets go of it only after
  // the thread has ended.
  thread_ = QThread::create([job = job_.get()] { job->run(); });
  thread_->setObjectName(QStringLiteral("download"));
  thread_->start();
  return true;
}

WorkerPoster DownloadWorker::mailboxPoster() {
  return [this](WorkerEvent event) { post(std::move(event)); };
}

void DownloadWorker::post(WorkerEvent event) {
  if (mailbox_.post(std::move(event))) emit eventsWaiting();
}

void DownloadWorker::stop() {
  if (job_) job_->requestStop();
}

void DownloadWorker::shutdown() {
  if (!job_) return;
  job_->requestStop();
  thread_->wait();
  closing_ = true;
  // The thread has ended, so its Done event is already in the mailbox. Delivering here finishes
  // the run without waiting for the queued signal.
  if (!delivering_) deliver();
  closing_ = false;
}

void DownloadWorker::deliver() {
  // A message box shown below runs its own event loop, which may call again: the outer call
  // keeps the order.
  if (delivering_) return;
  delivering_ = true;
  // Nested calls return at once, so this loop must pick up whatever arrives while a batch is being
  // applied.
  for (auto batch = mailbox_.takeAll(); !batch.empty(); batch = mailbox_.takeAll()) {
    for (const WorkerEvent& event : batch) apply(event);
  }
  delivering_ = false;
}

void DownloadWorker::apply(const WorkerEvent& event) {
  using Kind = WorkerEvent::Kind;
  switch (event.kind) {
    case Kind::Sound:
      if (!closing_) play_(static_cast<Sound>(event.first));
      break;
    case Kind::Notice:
      if (!closing_ && session_) session_->report(event);
      break;
    case Kind::NextSnapshot:
      // closing_ is set only after the thread has ended, so nobody waits for an answer then.
      if (closing_ || !job_) break;
      if (std::optional<DownloadSettings> next =
              session_ ? session_->nextSnapshot(job_->settings.operation) : std::nullopt) {
        // The run stays on the port it began with, even if another one has been chosen in the
        // window since.
        next->port = job_->settings.port;
        job_->provideSnapshot(std::move(*next));
      } else {
        job_->refuseNext();
      }
      break;
    case Kind::Done:
      finishRun(event);
      break;
    default:
      if (session_) session_->report(event);
      break;
  }
}

void DownloadWorker::finishRun(const WorkerEvent& done) {
  // Done is posted from the thread itself, which may still be on its way out; both the QThread and
  // the job must outlive it.
  thread_->wait();
  delete std::exchange(thread_, nullptr);
  job_.reset();
  // job_, thread_ and session_ are clear before endRun() and finished(), so their receivers can
  // start the next run.
  if (WindowSession* session = std::exchange(session_, nullptr))
    session->endRun(done.run, done.detectedModelKey, closing_);
  emit finished(done.result);
}

}  // namespace vor
