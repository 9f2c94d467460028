#include "app/MainMenus.h"

#include <QAction>
#include <QActionGroup>
#include <QMainWindow>
#include <QMenuBar>

#include "app/MainTexts.h"
#include "gui/QtText.h"

namespace vor {

MainMenus::MainMenus(QMainWindow* window) : QObject(window) {
  languageMenu_ = window->menuBar()->addMenu(QString());
  english = languageMenu_->addAction(qs(main_texts::kEnglish));
  chinese = languageMenu_->addAction(qs(main_texts::kChinese));
  auto* group = new QActionGroup(this);
  for (QAction* entry : {english, chinese}) {
    entry->setCheckable(true);
    group->addAction(entry);
  }
  // setChecked() in showLanguage() does not emit triggered, so moving the mark does not send
  // languageChosen again.
  connect(english, &QAction::triggered, this, [this] { emit languageChosen(Language::English); });
  connect(chinese, &QAction::triggered, this, [this] { emit languageChosen(Language::Chinese); });

  debugToggle = new QAction(window);
  debugToggle->setShortcut(QKeySequence(QString::fromLatin1(kDebugShortcut)));
  debugToggle->setShortcutContext(Qt::WindowShortcut);
  // An action that sits in no menu needs a widget to belong to, or its shortcut would not fire.
  window->addAction(debugToggle);
  applyTexts();
}

void MainMenus::applyTexts() {
  languageMenu_->setTitle(uiText(main_texts::kLanguageMenu));
}

void MainMenus::showLanguage(Language lang) {
  (lang == Language::Chinese ? chinese : english)->setChecked(true);
}

}  // namespace vor
