#include "app/DownloadWorker.h"

#include <condition_variable>
#include <mutex>
#include <optional>
#include <utility>

#include <QApplication>
#include <QCheckBox>
#include <QProgressBar>
#include <QTabWidget>
#include <QThread>

#include "app/LazyPage.h"
#include "app/MainWindow.h"
#include "app/PortChoice.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "gui/Language.h"
#include "platform/SerialPort.h"
#include "run/ChipLoop.h"
#include "tools/uart/ui/UartPage.h"

namespace vor {

namespace {

constexpr MessagePair kWaitingForUsb{"\r\nWaiting for USB device ...", "\r\n等待插入USB设备 ..."};
constexpr uint32_t kUsbWaitStepMs = 100;
constexpr int kProgressMaximum = 100;  // the engine reports programming in percent

// The window's "COM Helper" page; none while its tab is not built.
UartPage* uartHelperOf(const MainWindow& window) {
  const int tab = window.bufferTabIndex(buffer_pages::kComHelper);
  // A helper whose tab was never shown holds no port.
  return tab < 0 ? nullptr : tabPageAs<UartPage>(window.right()->bufferTabs->widget(tab));
}
}  // namespace

// One run: built on the interface thread, run on the download thread, destroyed on the
// interface thread once the run has posted its end.
struct DownloadWorker::Job {
  // The run remembers a Stop pressed at any moment, even before it has begun.
  Job(DownloadWorker& worker, DownloadSettings snapshot, run::ChipHooks hooks,
      const ModelTable& models, Clock& base, PortOpener open, UsbOpener openUsb, int usbWriter,
      int delay, UserExchange boardExchange)
      : owner(worker),
        settings(std::move(snapshot)),
        sinks(worker.mailbox_, [&worker] { emit worker.eventsWaiting(); }),
        clock(base),
        delayChoice(delay),
        usbOrdinal(usbWriter) {
    run::PortFrontEnd frontEnd;
    frontEnd.log = &sinks;
    frontEnd.progress = &sinks;
    frontEnd.sound = &sinks;
    frontEnd.notice = &sinks;
    frontEnd.waitingHint = [this](const MessagePair& h) { waitingHint(h); };
    frontEnd.openPort = std::move(open);
    frontEnd.openUsb = std::move(openUsb);
    frontEnd.boardExchange = std::move(boardExchange);
    frontEnd.beforeNext = [this](DownloadSession& session) { return awaitNextSnapshot(session); };
    frontEnd.chipCounted = [this](int) { sinks.post(WorkerEvent::of(WorkerEvent::Kind::Success)); };
    port = std::make_unique<run::PortRun>(settings, models, std::move(frontEnd), std::move(hooks),
                                          clock);
  }

  // On the download thread, between two chips over USB: the next chip's writer must be
  // attached (the last one may have left the boot loader and gone); Stop ends the wait.
  bool awaitUsbWriter(DownloadSession& session) {
    sinks.append(kWaitingForUsb.in(settings.language));
    for (;;) {
      if (!session.runFlag().running()) return false;
      if (owner.countUsb_() >= usbOrdinal) return true;
      clock.sleepMs(kUsbWaitStepMs);
    }
  }

  void requestStop() {
    port->stop();
    nextReady.notify_all();
  }

  // On the download thread between two chips of a repeat run: the window takes a fresh snapshot
  // (reloading the files when its box says so); a Stop meanwhile ends the run.
  bool awaitNextSnapshot(DownloadSession& session) {
    if (usbOrdinal > 0 && !awaitUsbWriter(session)) return false;
    sinks.post(WorkerEvent::of(WorkerEvent::Kind::NextSnapshot));
    std::unique_lock<std::mutex> lock(nextMutex);
    nextReady.wait(
        lock, [&] { return next.has_value() || refused || session.runFlag().stopRequested(); });
    if (!next) return false;
    session.replaceSettings(std::move(*next));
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

  // On the interface thread: the window refused the next chip's files; the run ends.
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
    if (settings.operation == Operation::CheckOnly && found.model != nullptr &&
        found.modelIndex != settings.modelIndex) {
      done.detectedModelKey = found.model->key();
    }
    // The last touch of this job: once the end is in the mailbox the window may destroy it.
    DownloadWorker& worker = owner;
    if (worker.mailbox_.post(std::move(done))) emit worker.eventsWaiting();
  }

  DownloadWorker& owner;
  DownloadSettings settings;
  MailboxSinks sinks;
  Clock& clock;
  std::unique_ptr<run::PortRun> port;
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
  if (job_) return false;
  const PortTarget port = portTargetOf(window.selectedPortLabel());
  DownloadSettings settings = window.downloadSettings(operation);
  if (!window.acceptDamagedImage(operation)) return false;
  if (!window.acceptSerialNumbers(operation, settings)) return false;
  run::ChipHooks hooks;
  if (!window.prepareChipHooks(operation, settings, hooks, mailboxPoster())) return false;
  // A USB-link entry runs the session over the writer of its number.
  const bool usb = port.kind == PortTarget::Kind::UsbLink;
  settings.port = usb ? "USB" + std::to_string(port.usbLink) : port.devicePath;
  // The helper holding the download port would keep the session from opening it.
  if (UartPage* helper = uartHelperOf(window);
      helper && !usb && helper->holdsDevice(QString::fromStdString(port.devicePath))) {
    helper->closePort();
  }
  QProgressBar* bar = window.right()->progress;
  bar->setRange(0, kProgressMaximum);
  bar->setValue(0);
  progressStep_ = 1;
  window_ = &window;
  job_ = std::make_unique<Job>(*this, std::move(settings), std::move(hooks), window.models(),
                               *clock_, openPort_, openUsb_, usb ? port.usbLink : 0,
                               window.repeatDelayChoice(), window.userExchangeSettings());
  thread_ = QThread::create([job = job_.get()] { job->run(); });
  thread_->setObjectName(QStringLiteral("download"));
  thread_->start();
  return true;
}

WorkerPoster DownloadWorker::mailboxPoster() {
  return [this](WorkerEvent event) {
    if (mailbox_.post(std::move(event))) emit eventsWaiting();
  };
}

void DownloadWorker::stop() {
  if (job_) job_->requestStop();
}

void DownloadWorker::shutdown() {
  if (!job_) return;
  job_->requestStop();
  thread_->wait();
  closing_ = true;
  if (!delivering_) deliver();
  closing_ = false;
}

void DownloadWorker::deliver() {
  // A message box shown below runs its own event loop, which may call again: the outer call
  // keeps the order.
  if (delivering_) return;
  delivering_ = true;
  for (auto batch = mailbox_.takeAll(); !batch.empty(); batch = mailbox_.takeAll()) {
    for (const WorkerEvent& event : batch) apply(event);
  }
  delivering_ = false;
}

void DownloadWorker::apply(const WorkerEvent& event) {
  if (window_ == nullptr) return;
  QProgressBar* bar = window_->right()->progress;
  using Kind = WorkerEvent::Kind;
  switch (event.kind) {
    case Kind::Log:
      window_->appendLog(event.text);
      break;
    case Kind::ClearLog:
      window_->clearLog();
      break;
    case Kind::ProgressRange:
      bar->setRange(event.first, event.second);
      break;
    case Kind::ProgressPosition:
      bar->setValue(event.first);
      break;
    case Kind::ProgressStepSize:
      progressStep_ = event.first;
      break;
    case Kind::ProgressStep:
      bar->setValue(std::min(bar->maximum(), bar->value() + progressStep_));
      break;
    case Kind::Sound:
      if (!closing_) play_(static_cast<Sound>(event.first));
      break;
    case Kind::Notice:
      if (!closing_) {
        window_->showNotice(static_cast<NoticeSink::Icon>(event.first), event.caption, event.text);
      }
      break;
    case Kind::Success:
      window_->setPassTimes(window_->passTimes() + 1);
      break;
    case Kind::WaitingHint:
      window_->showWaitingHint(event.text);
      break;
    case Kind::NextSnapshot:
      if (!closing_ && job_) {
        DownloadSettings next = window_->downloadSettings(job_->settings.operation);
        next.port = job_->settings.port;
        if (window_->acceptDamagedImage(job_->settings.operation)) {
          job_->provideSnapshot(std::move(next));
        } else {
          job_->refuseNext();
        }
      }
      break;
    case Kind::SeriesNext:
      window_->showSeriesNext(event.first, event.text);
      break;
    case Kind::Done:
      finishRun(event);
      break;
  }
}

void DownloadWorker::finishRun(const WorkerEvent& done) {
  thread_->wait();
  delete std::exchange(thread_, nullptr);
  job_.reset();
  MainWindow* window = std::exchange(window_, nullptr);
  // Check MCU found another model than the one chosen: it becomes the chosen one.
  if (done.detectedModelKey >= 0) {
    window->selectModelByKey(static_cast<ModelKey>(done.detectedModelKey));
  }
  // The helper takes the port back to show what the new program says; not while closing.
  if (UartPage* helper = uartHelperOf(*window);
      helper && !closing_ && helper->autoOpen->isChecked() && !helper->portOpen()) {
    window->showBufferPage(buffer_pages::kComHelper);
    helper->openPort();
  }
  window->setBusy(false);
  window->showRunResult(done.run);
  emit finished(done.result);
}

}  // namespace vor
