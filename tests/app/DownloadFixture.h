#pragma once
// What the download tests share: a window with the real download worker whose sessions reach
// the in-process simulated chip on virtual time, through a port that counts opens and closes and
// can hold the download thread at a chosen moment (the test then acts, for example presses Stop,
// and lets it go on). Everything the download thread and the test both touch while a download
// runs is atomic or behind a mutex.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "../TestBytes.h"
#include "WindowFixture.h"
#include "app/DownloadWorker.h"
#include "app/LeftColumn.h"
#include "app/MainWindow.h"
#include "app/PortSelector.h"
#include "gui/SettingsStore.h"
#include "model/ModelTable.h"
#include "options/ui/OptionPanel.h"
#include "options/ui/OptionPrompts.h"
#include "sim/SimulatedPort.h"

namespace vor::test {

// The option panel's boxes answered at once: warnings noted, questions answered yes, the
// confirmation number typed.
class AgreeingOptionPrompts final : public OptionPrompts {
 public:
  int asked = 0;
  void warn(QWidget*, const QString&, const QString&) override { ++asked; }
  bool ask(QWidget*, const QString&, const QString&) override { return ++asked > 0; }
  std::optional<QString> input(QWidget*, const ConfirmPrompt&) override {
    ++asked;
    return QStringLiteral("40617283945");
  }
};

// The download thread waits here until the test lets it go; never longer than a few seconds,
// so a failing test cannot hang.
class Gate {
 public:
  void hold() {
    std::unique_lock lock(mutex_);
    reached_ = true;
    changed_.notify_all();
    changed_.wait_for(lock, std::chrono::seconds(10), [this] { return released_; });
  }
  bool reached() {
    std::lock_guard lock(mutex_);
    return reached_;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool reached_ = false;
  bool released_ = false;
};

// The sessions' clock: the virtual one, except that it can hold the thread at its next sleep.
class HoldingClock final : public Clock {
 public:
  explicit HoldingClock(VirtualClock& time) : time_(time) {}
  uint32_t nowMs() override { return time_.nowMs(); }
  void sleepMs(uint32_t ms) override {
    if (holdNext_.exchange(false)) gate.hold();
    time_.sleepMs(ms);
  }
  void holdAtNextSleep() { holdNext_.store(true); }
  Gate gate;

 private:
  VirtualClock& time_;
  std::atomic<bool> holdNext_{false};
};

// The chips on the line and what the sessions did with the port. Set the plain fields before a
// download starts; the counters may be read while it runs.
class Bench {
 public:
  explicit Bench(const ModelRecord& model, std::optional<sim::FirmwareVersion> firmware = {})
      : chip(model, firmware.value_or(sim::FirmwareVersion::defaultFor(model.family()))),
        clock(time) {}

  sim::SimulatedChip chip;
  // From this session number on (1 = the first), the line leads to this chip instead.
  std::unique_ptr<sim::SimulatedChip> otherChip;
  int otherChipFrom = 0;
  int silentFrom = 0;          // from this session on nobody answers: the handshake waits for Stop
  int failOpenAt = 0;          // this session's port cannot be opened
  int holdCountdownAfter = 0;  // the clock holds at the first sleep after this session closed
  bool holdInProgramming = false;  // the port holds once the chip has taken a program block
  Gate programming;

  VirtualClock time;
  HoldingClock clock;
  std::atomic<int> opens{0};
  std::atomic<int> closes{0};
  std::atomic<int> silentReads{0};
  std::string lastPath;  // the download thread writes it; read it after the download

  PortOpener opener() {
    return [this](const std::string& path, std::string& error) -> std::unique_ptr<SerialDevice> {
      lastPath = path;
      const int session = ++opens;
      if (session == failOpenAt) {
        error = "no such device";
        return nullptr;
      }
      sim::SimulatedChip& target = otherChip && session >= otherChipFrom ? *otherChip : chip;
      const bool silent = silentFrom > 0 && session >= silentFrom;
      return std::make_unique<Port>(*this, target, session, silent);
    };
  }

 private:
  class Port final : public SerialDevice {
   public:
    Port(Bench& bench, sim::SimulatedChip& chip, int session, bool silent)
        : bench_(bench),
          chip_(chip),
          inner_(chip, bench.time),
          session_(session),
          silent_(silent) {}
    bool configure(const LineSettings& line) override { return inner_.configure(line); }
    void purge() override { inner_.purge(); }
    size_t read(uint8_t* buffer, size_t n) override {
      if (!silent_) return inner_.read(buffer, n);
      ++bench_.silentReads;
      bench_.time.advance(static_cast<uint32_t>(n) * sim::SimulatedPort::kReadMsPerByte);
      return 0;
    }
    bool write(const uint8_t* data, size_t n) override {
      if (bench_.holdInProgramming && !heldOnce_ && chip_.currentSession().blocksWritten > 0) {
        heldOnce_ = true;
        bench_.programming.hold();
      }
      return silent_ || inner_.write(data, n);
    }
    void close() override {
      if (!inner_.isOpen()) return;
      inner_.close();
      ++bench_.closes;
      if (session_ == bench_.holdCountdownAfter) bench_.clock.holdAtNextSleep();
    }
    bool isOpen() const override { return inner_.isOpen(); }

   private:
    Bench& bench_;
    sim::SimulatedChip& chip_;
    sim::SimulatedPort inner_;
    int session_;
    bool silent_;
    bool heldOnce_ = false;
  };
};

// A window over its own settings file with the real worker on the bench's chip.
struct DownloadFixture {
  explicit DownloadFixture(const ModelRecord& model,
                           std::optional<sim::FirmwareVersion> firmware = {})
      : bench(model, firmware) {
    // Every window's production store and serial series in a folder of this fixture's own.
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    worker.setPortOpener(bench.opener());
    worker.setClock(bench.clock);
    worker.setSoundPlayer([this](DownloadWorker::Sound s) { sounds.push_back(s); });
  }
  ~DownloadFixture() {
    // A failed check must not leave the download thread waiting for the test.
    bench.programming.release();
    bench.clock.gate.release();
    window.reset();
  }

  QTemporaryDir dir;
  Bench bench;
  FakePrompts prompts;
  AgreeingOptionPrompts optionPrompts;
  std::vector<DownloadWorker::Sound> sounds;
  DownloadWorker worker;
  std::unique_ptr<SettingsStore> settings;
  std::unique_ptr<MainWindow> window;

  QString iniPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

  MainWindow& open(const std::function<void(SettingsStore&)>& prepare = {},
                   const QString& commandLineFile = QString()) {
    settings = std::make_unique<SettingsStore>(iniPath());
    settings->write(settings::kMainMcu, static_cast<int>(bench.chip.model().key()));
    if (prepare) prepare(*settings);
    window = std::make_unique<MainWindow>(*settings, prompts);
    window->optionPanel()->setPrompts(&optionPrompts);
    window->setDownloadRunner(&worker);
    window->ports()->setPortSource([] {
      return std::vector<PortEntry>{{"ttyS7", "Test port", "serial8250", false, false}};
    });
    window->resize(1100, 760);
    window->show();
    window->start(commandLineFile);
    return *window;
  }

  QString writeFile(const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
  }

  // Clicks the button and waits until the download has ended; false when it did not.
  bool clickAndWait(QPushButton* button, int timeoutMs = 20000) {
    QSignalSpy ended(&worker, &DownloadWorker::finished);
    button->click();
    return waitForEnd(ended, timeoutMs);
  }
  static bool waitForEnd(QSignalSpy& ended, int timeoutMs = 20000) {
    return !ended.isEmpty() || ended.wait(timeoutMs);
  }

  QString log() const {
    window->right()->log->flush();
    return window->right()->log->toPlainText();
  }
};

inline const ModelRecord& modelNamed(const char* name) {
  const ModelRecord* row = ModelTable::shipped().findByName(name);
  if (row == nullptr) qFatal("no model %s", name);
  return *row;
}

}  // namespace vor::test
