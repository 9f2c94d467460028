#pragma once
// The window's "Updates" menu and its start-up services: the update check (off unless the user
// switches it on, since a distribution's packages bring updates), a check on request, and the
// driver step: the findings of `vorisp doctor` (port permissions, the udev rule, brltty), shown
// at start-up once for each new set of problems and on request from the menu.
#include <QObject>
#include <QUrl>

#include "support/ui/UpdateChecker.h"

class QAction;
class QMainWindow;
class QMenu;

namespace vor {

class SettingsStore;
class UserPrompts;
struct DoctorReport;

class UpdateMenu : public QObject {
  Q_OBJECT

 public:
  UpdateMenu(QMainWindow* window, SettingsStore& settings, UserPrompts& prompts);
  void applyTexts();

  // At start-up: the update check when switched on, then the driver step.
  void startUp();
  // The update check; explicit (from the menu) says what it found, also when nothing.
  void checkForUpdates(bool explicitly);
  // The driver step's findings: onlyNew shows them only when they differ from those shown last,
  // and problems that matter only with a USB writer, while none is attached, as a note in the
  // status bar instead of a message box.
  void showDriverFindings(bool onlyNew);
  // What the driver step examines; tests give a made-up machine.
  void setExamine(std::function<DoctorReport()> examine);
  // How many VOR USB Writers are attached; tests give a made-up count.
  void setUsbWriterCount(std::function<int()> count);

  QAction* checkAtStart;
  QAction* checkNow;
  QAction* driverCheck;

 signals:
  // The user launched a newer version: the window should close.
  void quitRequested();

 private:
  void showNewer(const RemoteVersion& remote);

  QMainWindow* window_;
  SettingsStore& settings_;
  UserPrompts& prompts_;
  QMenu* menu_;
  UpdateChecker checker_;
  bool explicit_ = false;
  bool foundNewer_ = false;
  std::function<DoctorReport()> examine_;
  std::function<int()> usbWriters_;
};

}  // namespace vor
