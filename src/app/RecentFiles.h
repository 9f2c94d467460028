#pragma once
// The "Recent files" menu: the code files last opened, most recent first, kept in the settings
// store (Main_RecentFile0..). Choosing a file that is gone says so and drops it.
#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

class QMenu;
class QMenuBar;
class QWidget;

namespace vor {

class SettingsStore;
class UserPrompts;

inline constexpr int kRecentFileCount = 6;

// path first, no second copy of it, at most kRecentFileCount entries.
std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path);

class RecentFilesMenu : public QObject {
  Q_OBJECT

 public:
  RecentFilesMenu(QMenuBar* bar, SettingsStore& settings, UserPrompts& prompts,
                  QWidget* dialogParent);
  // A code file was loaded.
  void add(const std::string& path);
  // While it says true (a download runs) the entries cannot be chosen.
  void setBusyCheck(std::function<bool()> busy) { busy_ = std::move(busy); }
  // What choosing entry index does.
  void choose(int index);
  void applyTexts();
  const std::vector<std::string>& files() const { return files_; }
  QMenu* menu() const { return menu_; }

 signals:
  void openRequested(const QString& path);

 private:
  void store();
  void rebuild();

  SettingsStore& settings_;
  UserPrompts& prompts_;
  QWidget* dialogParent_;
  QMenu* menu_;
  std::vector<std::string> files_;
  std::function<bool()> busy_ = [] { return false; };
};

}  // namespace vor
