/*
 * Shows the release's window and runs its downloads on a worker thread. startDownload prepares the
 * run on the window's thread, then hands copies of the settings and hooks to the worker, where a
 * PortRun reports through Forward. Widget updates come back as queued calls, the last of them to
 * finished, which joins the worker and makes the window ready again. Stop crosses the other way:
 * sessionMutex_ guards the pointer to the current run and the flag for a stop asked before that
 * run existed.
 */
#include "release/ui/ReleaseWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <cstdio>

#include "platform/PortList.h"
#include "platform/UsbDevice.h"
#include "run/ChipLoop.h"

namespace vor::upgrade {

namespace {

constexpr MessagePair kTargetModel{"Target MCU: %s", "目标芯片: %s"};
constexpr MessagePair kPort{"Port", "串口号"};
constexpr MessagePair kScan{"Scan", "扫描"};
constexpr MessagePair kMinBaud{"Min Baud", "最低波特率"};
constexpr MessagePair kMaxBaud{"Max Baud", "最高波特率"};
constexpr MessagePair kHelp{"Help", "帮助"};
constexpr MessagePair kStop{"Stop", "停止"};
constexpr MessagePair kNotYet{"%s: (next chip)", "%s: (下一片)"};
constexpr MessagePair kSerialNow{"%s: %s", "%s: %s"};
constexpr MessagePair kWaiting{"Waiting for the device to be powered on ...",
                               "正在等待设备上电 ..."};

QString q(const std::string& s) {
  return QString::fromStdString(s);
}

// The bytes as the chip gets them: text for an ASCII field, hexadecimal digits otherwise
// (a DEC field holds BCD, so its digits read as the decimal number).
std::string shownSerial(const SerialField& f, uint8_t format) {
  // Bytes 00 12 34 give "001234", leading zeros kept; in an ASCII field 41 31 give "A1".
  std::string out;
  for (uint8_t b : f.bytes) {
    if (format == static_cast<uint8_t>(CounterFormat::Ascii))
      out += static_cast<char>(b);
    else
      out += formatPrintf("%02X", b);
  }
  return out;
}

// The engine's sinks, forwarding to the window's thread.
class Forward final : public LogSink, public ProgressSink, public SoundSink, public NoticeSink {
 public:
  Forward(QPlainTextEdit* log, QProgressBar* bar, bool echo) : log_(log), bar_(bar), echo_(echo) {}
  void append(std::string_view text) override {
    // The echo is written at once on the calling thread, so it does not wait for the window's
    // event loop.
    if (echo_) {
      std::string plain(text);
      std::erase(plain, '\r');
      std::fputs(plain.c_str(), stdout);
      std::fflush(stdout);
    }
    // The text is copied into a QString because the queued call runs after append has returned,
    // when the view may no longer be valid.
    QString t = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    t.remove(QLatin1Char('\r'));
    post([log = log_, t] {
      // insertPlainText writes at the cursor, which a click in the log can move, so it goes to the
      // end first. appendPlainText would start a new paragraph for each piece and break up lines
      // that arrive in parts.
      log->moveCursor(QTextCursor::End);
      log->insertPlainText(t);
      log->verticalScrollBar()->setValue(log->verticalScrollBar()->maximum());
    });
  }
  void clear() override {
    post([log = log_] { log->clear(); });
  }
  void setRange(int low, int high) override {
    post([bar = bar_, low, high] { bar->setRange(low, high); });
  }
  void setPosition(int position) override {
    post([bar = bar_, position] { bar->setValue(position); });
  }
  void setStep(int step) override { step_ = step; }
  void step() override {
    // The bar's value is read when the call runs, so several queued steps add up. The cap matters
    // because QProgressBar ignores a value above its maximum: at 98 of 100, a step of 5 gives 100.
    post([bar = bar_, s = step_] { bar->setValue(std::min(bar->maximum(), bar->value() + s)); });
  }
  void error() override {
    post([] { QApplication::beep(); });
  }
  void information() override {
    post([] { QApplication::beep(); });
  }
  void simpleBeep() override {
    post([] { QApplication::beep(); });
  }
  void notice(Icon, std::string_view caption, std::string_view text) override {
    append(std::string(caption) + ": " + std::string(text) + "\n");
  }

 private:
  template <typename F>
  void post(F f) {
    // log_ is the context object, so f runs on the thread that owns the widgets and is dropped if
    // the log is destroyed first. The callers capture widget pointers and values rather than this,
    // because the Forward object lives on the worker's stack and may be gone when f runs.
    QMetaObject::invokeMethod(log_, std::move(f), Qt::QueuedConnection);
  }
  QPlainTextEdit* log_;
  QProgressBar* bar_;
  int step_ = 1;
  bool echo_;
};

}  // namespace

QString ReleaseWindow::ui(const MessagePair& text) const {
  return QString::fromUtf8(text.in(lang_).data(), static_cast<qsizetype>(text.in(lang_).size()));
}

// release_ must stay declared before lang_: members are initialised in declaration order, and
// lang_ reads the block from release_. The parameter has been moved from by then, so the body uses
// release_. The block must be present.
ReleaseWindow::ReleaseWindow(ReleaseReading release, WindowChoice choice, QWidget* parent)
    : QWidget(parent),
      release_(std::move(release)),
      choice_(std::move(choice)),
      lang_(release_.block->language) {
  const ReleaseBlock& b = *release_.block;
  setWindowTitle(q(b.title));
  QPixmap icon;
  // Icon data that cannot be decoded is passed over, and the window keeps its default icon.
  if (!b.icon.empty() && icon.loadFromData(b.icon.data(), static_cast<uint>(b.icon.size())))
    setWindowIcon(QIcon(icon));

  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(q(b.title));
  QFont big = title->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  title->setFont(big);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  auto* model = new QLabel(q(formatPrintf(kTargetModel.in(lang_), b.modelName.c_str())));
  model->setObjectName("targetModel");
  layout->addWidget(model);

  auto* form = new QFormLayout;
  auto* portRow = new QHBoxLayout;
  port_ = new QComboBox;
  port_->setEditable(true);  // a path may be typed
  port_->setObjectName("port");
  port_->setMinimumWidth(260);
  scan_ = new QPushButton(ui(kScan));
  portRow->addWidget(port_, 1);
  portRow->addWidget(scan_);
  form->addRow(ui(kPort), portRow);
  minBaud_ = new QComboBox;
  maxBaud_ = new QComboBox;
  for (uint32_t rate : kReleaseBaudRates) {
    minBaud_->addItem(QString::number(rate));
    maxBaud_->addItem(QString::number(rate));
  }
  minBaud_->setCurrentIndex(std::clamp(b.minBaudIndex, 0, kReleaseBaudCount - 1));
  maxBaud_->setCurrentIndex(std::clamp(b.maxBaudIndex, 0, kReleaseBaudCount - 1));
  auto* baudRow = new QHBoxLayout;
  baudRow->addWidget(minBaud_);
  baudRow->addWidget(new QLabel(ui(kMaxBaud)));
  baudRow->addWidget(maxBaud_);
  form->addRow(ui(kMinBaud), baudRow);
  layout->addLayout(form);

  // The serial numbers in the release's colour (stored as 0x00BBGGRR).
  const QColor colour(static_cast<int>(b.incrementColor & 0xFF),
                      static_cast<int>((b.incrementColor >> 8) & 0xFF),
                      static_cast<int>((b.incrementColor >> 16) & 0xFF));
  // Index 0 is the code counter with incrementName, index 1 the EEPROM counter with
  // incrementName2. showSerials relies on the same order for these labels.
  const IncrementCounter* counters[2] = {&release_.project.data.serialNumbers.code,
                                         &release_.project.data.serialNumbers.eeprom};
  const std::string* names[2] = {&b.incrementName, &b.incrementName2};
  for (int i = 0; i < 2; ++i) {
    serialLabels_[i] = new QLabel(q(formatPrintf(kNotYet.in(lang_), names[i]->c_str())));
    serialLabels_[i]->setObjectName(i == 0 ? "increment1" : "increment2");
    serialLabels_[i]->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(colour.name()));
    // Both labels are always created, so showSerials can index them; one whose counter is off is
    // only hidden.
    serialLabels_[i]->setVisible(counters[i]->enabled);
    layout->addWidget(serialLabels_[i]);
  }

  auto* buttons = new QHBoxLayout;
  download_ = new QPushButton(q(b.buttonCaption));
  download_->setObjectName("download");
  repeat_ = new QPushButton(q(b.repeatCaption));
  repeat_->setObjectName("repeat");
  stop_ = new QPushButton(ui(kStop));
  help_ = new QPushButton(ui(kHelp));
  for (QPushButton* p : {download_, repeat_, stop_, help_}) buttons->addWidget(p);
  layout->addLayout(buttons);

  progress_ = new QProgressBar;
  progress_->setRange(0, 100);
  progress_->setValue(0);
  layout->addWidget(progress_);
  banner_ = new QLabel;
  banner_->setObjectName("banner");
  banner_->setAlignment(Qt::AlignCenter);
  banner_->setMinimumHeight(36);
  layout->addWidget(banner_);
  log_ = new QPlainTextEdit;
  log_->setReadOnly(true);
  log_->setObjectName("log");
  layout->addWidget(log_, 1);
  resize(520, 560);

  connect(scan_, &QPushButton::clicked, this, [this] { scanPorts(); });
  connect(download_, &QPushButton::clicked, this, [this] { startDownload(false); });
  connect(repeat_, &QPushButton::clicked, this, [this] { startDownload(true); });
  connect(stop_, &QPushButton::clicked, this, [this] { stopDownload(); });
  connect(help_, &QPushButton::clicked, this,
          [this] { QMessageBox::information(this, ui(kHelp), q(release_.block->helpText)); });
  help_->setVisible(!b.helpText.empty());
  // After the scan the first entry is selected, and it stays so unless the choice names a port.
  scanPorts();
  if (!choice_.port.empty()) port_->setCurrentText(q(choice_.port));
  setBusy(false);
  // Queued so that the download starts only once the event loop runs. A failed preparation calls
  // finished at once, and its QApplication::exit would have no loop to end if this were called
  // directly.
  if (choice_.downloadNow)
    QMetaObject::invokeMethod(
        this, [this] { startDownload(false); }, Qt::QueuedConnection);
}

ReleaseWindow::~ReleaseWindow() {
  // Stopping first keeps the join from waiting for a whole download. The join must come before the
  // members go, since destroying a joinable std::thread ends the program; the child widgets the
  // worker points to are deleted only later, by the QWidget base.
  stopDownload();
  if (worker_.joinable()) worker_.join();
}

void ReleaseWindow::scanPorts() {
  // clear() empties the edit field as well, so its text is kept and put back at the end, even if
  // that port is no longer listed.
  const QString typed = port_->currentText();
  port_->clear();
  // chosenPort takes the device back out of this "name (device)" form, so the two must change
  // together.
  for (const PortEntry& p : listSerialPorts())
    port_->addItem(q(p.friendlyName + " (" + p.device + ")"));
  // The USB writers, listed with the serial ports as the main window lists them.
  for (int n = 1, writers = countUsbWriters(); n <= writers; ++n)
    port_->addItem(q(usbWriterLabel(n)));
  if (!typed.isEmpty()) port_->setCurrentText(typed);
}

std::string ReleaseWindow::chosenPort() const {
  // A list entry names its device after the last "("; anything else is a typed path or name.
  const std::string text = port_->currentText().trimmed().toStdString();
  const size_t open = text.rfind('(');
  // "A (/dev/x)" has 10 characters with the last "(" at 2, so 6 characters from position 3 give
  // "/dev/x". An empty text has no "(", so back() is not reached for it.
  if (open != std::string::npos && text.back() == ')')
    return text.substr(open + 1, text.size() - open - 2);
  return text;
}

// Stop is enabled exactly when the other controls are not, so the port and baud choices stay fixed
// during a run.
void ReleaseWindow::setBusy(bool busy) {
  for (QWidget* w :
       std::initializer_list<QWidget*>{download_, repeat_, port_, scan_, minBaud_, maxBaud_})
    w->setEnabled(!busy);
  stop_->setEnabled(busy);
}

void ReleaseWindow::showResult(bool ok, const QString& text) {
  banner_->setText(text);
  banner_->setStyleSheet(ok ? "background: #2e7d32; color: white; font-weight: bold;"
                            : "background: #c62828; color: white; font-weight: bold;");
}

void ReleaseWindow::showSerials(const std::array<SerialField, 2>& fields) {
  const ReleaseBlock& b = *release_.block;
  const std::string* names[2] = {&b.incrementName, &b.incrementName2};
  const uint8_t formats[2] = {release_.project.data.serialNumbers.code.format,
                              release_.project.data.serialNumbers.eeprom.format};
  for (int i = 0; i < 2; ++i) {
    // A field that is not enabled leaves its label as it was.
    if (!fields[static_cast<size_t>(i)].enabled) continue;
    serialLabels_[i]->setText(
        q(formatPrintf(kSerialNow.in(lang_), names[i]->c_str(),
                       shownSerial(fields[static_cast<size_t>(i)], formats[i]).c_str())));
  }
}

void ReleaseWindow::startDownload(bool repeat) {
  // The worker stays joinable until finished has joined it, so a second start is refused even in
  // the short time between the end of a run and its result. Assigning to a joinable std::thread
  // would end the program.
  if (worker_.joinable()) return;
  RunChoice run;
  run.port = chosenPort();
  run.minBaudIndex = minBaud_->currentIndex();
  run.maxBaudIndex = maxBaud_->currentIndex();
  run.repeat = repeat;
  run.repeatDelayIndex = release_.block->repeatDelayIndex;
  run.serialStatePath = choice_.serialStatePath;
  DownloadSettings settings;
  run::ChipHooks hooks;
  std::shared_ptr<run::ProductionLine> record;
  OwnedMessage why;
  // Preparation runs on the window's thread before any worker exists. Its failure takes the same
  // way out as a failed download, so exitWhenDone also ends the program here.
  if (!prepareRun(release_, run, settings, hooks, record, why)) {
    finished(run::kExitBadInput, false, q(why.in(lang_)));
    return;
  }
  // The chip's numbers show once they are reserved (and saved) for it.
  auto reserve = hooks.reserveSerials;
  // The wrapper keeps the original hook and calls it first; only a successful reservation is
  // shown, from a copy of the fields. Without a hook nothing is installed, because calling an
  // empty std::function throws.
  if (reserve)
    hooks.reserveSerials = [this, reserve](const ModelRecord& m, const HardwareOptions& o,
                                           std::array<SerialField, 2>& fields, OwnedMessage& no) {
      const bool ok = reserve(m, o, fields, no);
      if (ok)
        QMetaObject::invokeMethod(
            this, [this, fields] { showSerials(fields); }, Qt::QueuedConnection);
      return ok;
    };
  setBusy(true);
  banner_->clear();
  banner_->setStyleSheet({});
  log_->clear();
  progress_->setValue(0);
  log_->appendPlainText(ui(kWaiting));
  // Settings and hooks are captured by copy, as startDownload returns while the worker runs. Using
  // this is valid because the destructor joins the worker.
  worker_ = std::thread([this, settings, hooks, repeat, delay = run.repeatDelayIndex] {
    Forward sinks(log_, progress_, choice_.echoLog);
    run::PortFrontEnd frontEnd;
    frontEnd.log = &sinks;
    frontEnd.progress = &sinks;
    frontEnd.sound = &sinks;
    frontEnd.notice = &sinks;
    auto port = std::make_unique<run::PortRun>(settings, ModelTable::shipped(), frontEnd, hooks);
    {
      // Publishing the pointer and reading stopAsked_ under one lock leaves no gap: a Stop either
      // finds the run and stops it, or has set the flag that is read here.
      std::lock_guard lock(sessionMutex_);
      port_run_ = port.get();
      if (stopAsked_) port->stop();
    }
    const run::PortOutcome outcome = port->run(repeat, delay);
    {
      // Cleared before port is destroyed at the end of the lambda, so that stopDownload cannot
      // reach a run that is gone.
      std::lock_guard lock(sessionMutex_);
      port_run_ = nullptr;
    }
    const bool ok = outcome.status == run::kExitSuccess;
    const QString text = q(ok ? failureText(outcome.report).in(settings.language)
                              : failureLine(outcome.report, false).in(settings.language));
    const int status = outcome.status;
    // finished joins this very thread, so it must not be called from here directly; queued, it
    // runs on the window's thread.
    QMetaObject::invokeMethod(
        this, [this, status, ok, text] { finished(status, ok, text); }, Qt::QueuedConnection);
  });
}

void ReleaseWindow::stopDownload() {
  std::lock_guard lock(sessionMutex_);
  // Without a worker the flag stays false, so a stop asked while idle does not cancel the next
  // download. With one it is set even if the run already exists, and finished resets it.
  stopAsked_ = worker_.joinable();
  if (port_run_) port_run_->stop();
}

void ReleaseWindow::finished(int status, bool ok, const QString& text) {
  // The join comes first: after it no other thread reads stopAsked_, so the reset needs no lock,
  // and startDownload will accept a new run once the buttons are enabled. After a failed
  // preparation there is no worker to join.
  if (worker_.joinable()) worker_.join();
  stopAsked_ = false;
  setBusy(false);
  // The engine puts the bar back to 0 after each step; a finished download shows it full.
  if (ok) progress_->setValue(progress_->maximum());
  showResult(ok, text);
  if (choice_.exitWhenDone) QApplication::exit(status);
}

}  // namespace vor::upgrade
