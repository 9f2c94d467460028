#pragma once
// The Production page's ports: the ports chosen for the gang (entries of the window's port list,
// USB writers and boards among them, or typed device paths), one tile each, and Start all /
// Stop all with the line's rules (repeat per port, keep going, retries, a count). A run is the
// run layer's PortsRun on a thread of its own, with the window's settings snapshot, the window's
// serial series and the station's record for every port, as the command line's gang has them.
// The port threads reach the tiles only through the mailbox.
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QWidget>

#include "app/WorkerMailbox.h"
#include "app/production/GangMailbox.h"
#include "engine/DownloadSession.h"
#include "platform/Clock.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;

namespace vor {

class MainWindow;
class PortTile;
struct PortTarget;
class SettingsStore;
class UserPrompts;
namespace run {
class PortsRun;
}

class PortsPanel final : public QWidget {
  Q_OBJECT

 public:
  PortsPanel(MainWindow& window, SettingsStore& settings, UserPrompts& prompts,
             QWidget* parent = nullptr);
  // Stops a running gang and waits for its ports.
  ~PortsPanel() override;

  // --- what tests replace; set them while nothing runs ---
  void setPortOpener(PortOpener opener) { openPort_ = std::move(opener); }
  void setUsbOpener(UsbOpener opener, std::function<int()> countWriters = {});
  void setClock(Clock& clock) { clock_ = &clock; }
  void setSoundPlayer(std::function<void(WorkerEvent::Sound)> play) { play_ = std::move(play); }

  // Adds a tile for the entry or typed path; false (and said) for no port, a port that is on
  // the page already, or one too many.
  bool addPort(const QString& text);
  void removePort(PortTile* tile);
  // Starts every port: false (and said) when nothing started.
  bool startAll();
  void stopAll();
  bool running() const { return gang_ != nullptr; }
  const std::vector<PortTile*>& tiles() const { return tiles_; }
  void applyTexts();

  QComboBox* portBox;
  QPushButton* add;
  QPushButton* addAll;
  QCheckBox* repeat;
  QCheckBox* keepGoing;
  QSpinBox* retries;
  QSpinBox* count;
  QPushButton* start;
  QPushButton* stop;
  QLabel* summary;

 signals:
  // A chip's row went into the record.
  void chipRecorded();
  // The run has ended and the window has left its busy state.
  void finished();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void refreshChoices();
  // A tile for the label, wired to the page, after the others.
  PortTile* makeTile(const std::string& label);
  // The tile that opens the same port as target; null when none does.
  PortTile* tileFor(const PortTarget& target) const;
  void relayout();
  void savePorts();
  void refreshSummary();
  // From any thread: into the mailbox, waking the page when the mailbox was empty.
  void post(GangEvent event);
  // Queues a deliver() on the page's thread.
  void wake();
  void deliver();
  void apply(const GangEvent& event);
  void finish();
  // Idle: the controls that start or change a run enabled and Stop all not; running: reversed.
  void setControlsIdle(bool idle);
  void showLog(PortTile* tile);
  void say(const QString& text);

  MainWindow& window_;
  SettingsStore& settings_;
  UserPrompts& prompts_;
  PortOpener openPort_;
  UsbOpener openUsb_;
  std::function<int()> countUsb_;
  Clock* clock_;
  std::function<void(WorkerEvent::Sound)> play_;
  std::vector<PortTile*> tiles_;
  QScrollArea* scroll_;
  QWidget* tileArea_;
  QGridLayout* grid_;
  QLabel* portLabel_;
  QLabel* retriesLabel_;
  QLabel* countLabel_;
  GangMailbox mailbox_;
  std::unique_ptr<run::PortsRun> gang_;
  std::thread thread_;
  bool delivering_ = false;
  int columns_ = 0;
};

}  // namespace vor
