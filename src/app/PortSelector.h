#pragma once
// The port list of the main window: scans at start-up, on "Scan" and whenever the set of
// devices changes (a rescan timer stands in for hot-plug notifications of serial ports; USB
// writers rescan at once where libusb reports them), selects by the rules of choosePorts and keeps
// Main_COMx up to date. The box also takes a typed device path
// (/dev/serial/by-id/..., which stays the same whichever USB socket the cable is in); a typed
// path outlives rescans until an entry of the list is chosen.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>
#include <QTimer>

#include "app/PortChoice.h"
#include "platform/UsbDevice.h"

class QComboBox;

namespace vor {

class SettingsStore;

class PortSelector : public QObject {
  Q_OBJECT

 public:
  static constexpr int kRescanIntervalMs = 2000;
  using PortSource = std::function<std::vector<PortEntry>()>;
  using UsbLinkCounter = std::function<int()>;

  PortSelector(QComboBox* combo, SettingsStore& settings, QObject* parent = nullptr);

  // Where the ports come from (tests give their own); the system's sysfs by default.
  void setPortSource(PortSource source) { source_ = std::move(source); }
  // How many USB-link writers are attached; libusb's count by default.
  void setUsbLinkCounter(UsbLinkCounter counter) { usbLinks_ = std::move(counter); }

  // A simulated chip's port: listed after the serial ports and selected by every scan. Its
  // position is not stored in Main_COMx, since the port is gone when the program ends.
  void setSimulatedPort(PortEntry entry);

  // A full scan: refill, select, store the selection.
  void scan();
  // Starts the rescan timer, and the hot-plug watch that rescans as soon as a USB writer comes
  // or goes.
  void watch();
  // Rescans when the devices differ from the last scan.
  void poll();

  // The selected entry's text or the typed path; empty when there is neither.
  std::string selectedLabel() const;
  // The path typed into the box; empty while an entry of the list is selected.
  const QString& typedPath() const { return typed_; }

 private:
  QComboBox* combo_;
  SettingsStore& settings_;
  PortSource source_;
  UsbLinkCounter usbLinks_;
  std::optional<PortEntry> simulated_;
  QString typed_;
  std::vector<PortEntry> last_;
  int lastUsbLinks_ = 0;
  QTimer timer_;
  std::unique_ptr<UsbHotplugWatch> hotplug_;  // last: its thread ends before the rest goes

  int simulatedIndex() const;
};

}  // namespace vor
