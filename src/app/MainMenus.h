#pragma once
// The main window's menu bar and its hidden commands. The language entries live in a
// "Language" menu, since the window manager owns the system menu here. Debug mode toggles
// with Ctrl+Shift+D (kDebugShortcut), a window shortcut that no menu shows.
#include <QObject>

#include "support/MessagePair.h"

class QAction;
class QMainWindow;
class QMenu;

namespace vor {

inline constexpr const char* kDebugShortcut = "Ctrl+Shift+D";

class MainMenus : public QObject {
  Q_OBJECT

 public:
  explicit MainMenus(QMainWindow* window);
  void applyTexts();
  // Moves the check mark to the entry of lang.
  void showLanguage(Language lang);

  QAction* english;
  QAction* chinese;
  QAction* debugToggle;

 signals:
  void languageChosen(Language lang);

 private:
  QMenu* languageMenu_;
};

}  // namespace vor
