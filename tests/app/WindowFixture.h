#pragma once
// What the main-window tests share: prompts that answer instead of a person, a download runner
// that only records, a fresh settings file per window, and lookups of models by their traits.
#include <functional>
#include <memory>
#include <vector>

#include <QStringList>
#include <QTemporaryDir>

#include "app/DownloadRunner.h"
#include "app/LogPane.h"
#include "app/MainWindow.h"
#include "app/PortSelector.h"
#include "app/RightPart.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "model/ModelTable.h"

namespace vor::test {

class FakePrompts final : public UserPrompts {
 public:
  struct Shown {
    Icon icon;
    QString caption;
    QString text;
  };
  std::vector<Shown> messages;
  QStringList questions;
  bool answer = true;
  QString fileToOpen;      // what the open dialog "chooses"; empty = cancelled
  std::string openFilter;  // the filter the last open dialog was given
  QString fileToSave;
  std::string saveFilter;  // what the last save dialog was given
  QString saveSuffix, saveSuggested;

  void message(QWidget*, Icon icon, const QString& caption, const QString& text) override {
    messages.push_back({icon, caption, text});
  }
  bool ask(QWidget*, const QString&, const QString& text) override {
    questions << text;
    return answer;
  }
  QString openFile(QWidget*, const QString&, const char* filter, const QString&) override {
    openFilter = filter;
    return fileToOpen;
  }
  QString saveFile(QWidget*, const QString&, const char* filter, const QString& suffix,
                   const QString& suggested) override {
    saveFilter = filter;
    saveSuffix = suffix;
    saveSuggested = suggested;
    return fileToSave;
  }
};

class RecordingRunner final : public DownloadRunner {
 public:
  std::vector<Operation> started;
  int stops = 0;
  bool start(MainWindow&, Operation operation) override {
    started.push_back(operation);
    return true;
  }
  void stop() override { ++stops; }
};

// One window over its own settings file; ports come from a list the test controls.
struct WindowFixture {
  QTemporaryDir dir;
  std::unique_ptr<SettingsStore> settings;
  FakePrompts prompts;
  RecordingRunner runner;
  std::vector<PortEntry> ports;
  std::unique_ptr<MainWindow> window;

  QString iniPath() const { return dir.filePath(QStringLiteral("settings.ini")); }

  // prepare runs on the settings before the window reads them.
  MainWindow& open(const std::function<void(SettingsStore&)>& prepare = {},
                   const QString& commandLineFile = QString()) {
    settings = std::make_unique<SettingsStore>(iniPath());
    if (prepare) prepare(*settings);
    window = std::make_unique<MainWindow>(*settings, prompts);
    window->setDownloadRunner(&runner);
    window->ports()->setPortSource([this] { return ports; });
    window->resize(std::max(1100, window->sizeHint().width()), 760);
    window->show();
    window->start(commandLineFile);
    return *window;
  }
  void close() {
    window.reset();
    settings.reset();
  }
  QString log() const {
    window->right()->log->flush();
    return window->right()->log->toPlainText();
  }
};

inline const ModelRecord& firstRow(const std::function<bool(const ModelRecord&)>& wanted) {
  for (const ModelRecord& row : ModelTable::shipped().rows()) {
    if (wanted(row)) return row;
  }
  qFatal("no model row with the wanted traits");
}

}  // namespace vor::test
