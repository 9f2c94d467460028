/*
 * Keeps files_, the most recent path first, as the one list behind both the settings slots and the
 * menu. Adding a path, choosing a file that is gone and the clear entry each change files_, then
 * call store and rebuild, so the three stay in step. Choosing a file that exists only emits
 * openRequested; the order changes when add is called for it.
 */
#include "app/RecentFiles.h"

#include <algorithm>

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

#include "app/InputTexts.h"
#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "support/Format.h"

namespace vor {

namespace t = input_texts;

// store and the constructor walk the key's slots by kRecentFileCount, so the two counts must
// agree.
static_assert(settings::kMainRecentFile.count == kRecentFileCount);

std::vector<std::string> withRecentFile(std::vector<std::string> list, const std::string& path) {
  std::erase(list, path);
  list.insert(list.begin(), path);
  // Reopening the third of six leaves five, then six, so nothing drops out; a new path makes seven
  // and the oldest is cut.
  if (list.size() > static_cast<size_t>(kRecentFileCount)) list.resize(kRecentFileCount);
  return list;
}

RecentFilesMenu::RecentFilesMenu(QMenuBar* bar, SettingsStore& settings, UserPrompts& prompts,
                                 QWidget* dialogParent)
    : QObject(bar),
      settings_(settings),
      prompts_(prompts),
      dialogParent_(dialogParent),
      menu_(bar->addMenu(QString())) {
  for (int i = 0; i < kRecentFileCount; ++i) {
    std::string path = settings_.read(settings::kMainRecentFile, i);
    // Empty slots and repeats are skipped, so gaps in the stored list close up.
    if (!path.empty() && std::find(files_.begin(), files_.end(), path) == files_.end()) {
      files_.push_back(std::move(path));
    }
  }
  connect(menu_, &QMenu::aboutToShow, this, [this] {
    const bool idle = !busy_();
    for (QAction* action : menu_->actions()) {
      // Only file entries carry data, so the clear entry stays usable while busy and the disabled
      // "none" entry is not switched on.
      if (action->data().isValid()) action->setEnabled(idle);
    }
  });
  applyTexts();
}

void RecentFilesMenu::add(const std::string& path) {
  if (path.empty()) return;
  files_ = withRecentFile(std::move(files_), path);
  store();
  rebuild();
}

void RecentFilesMenu::choose(int index) {
  if (busy_() || index < 0 || index >= static_cast<int>(files_.size())) return;
  // A copy, because the erase below would leave a reference without its element.
  const std::string path = files_[static_cast<size_t>(index)];
  if (!QFileInfo(qs(path)).isFile()) {
    files_.erase(files_.begin() + index);
    store();
    rebuild();
    prompts_.message(dialogParent_, UserPrompts::Icon::Warning, dialogParent_->windowTitle(),
                     uiText(formatPrintf(t::kRecentMissing.in(currentLanguage()), path.c_str())));
    return;
  }
  emit openRequested(qs(path));
}

void RecentFilesMenu::applyTexts() {
  menu_->setTitle(uiText(t::kRecentMenu));
  rebuild();
}

void RecentFilesMenu::store() {
  for (int i = 0; i < kRecentFileCount; ++i) {
    const size_t at = static_cast<size_t>(i);
    // Unused slots are written empty; otherwise a dropped path would come back at the next start.
    settings_.write(settings::kMainRecentFile, i, at < files_.size() ? files_[at] : std::string());
  }
}

void RecentFilesMenu::rebuild() {
  // Called from an entry's own handler: the old entries go once that has returned.
  for (QAction* old : menu_->actions()) {
    menu_->removeAction(old);
    old->deleteLater();
  }
  if (files_.empty()) {
    menu_->addAction(uiText(t::kRecentNone))->setEnabled(false);
    return;
  }
  for (size_t i = 0; i < files_.size(); ++i) {
    // "&1 name" with the full path beside it; & in a name must not become a shortcut.
    QString name = QFileInfo(qs(files_[i])).fileName();
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    // The name goes in last, so a %1 or %2 inside it is not taken for a placeholder.
    QAction* entry = menu_->addAction(QStringLiteral("&%1  %2").arg(i + 1).arg(name));
    entry->setData(static_cast<int>(i));
    entry->setToolTip(qs(files_[i]));
    entry->setStatusTip(qs(files_[i]));
    const int index = static_cast<int>(i);
    connect(entry, &QAction::triggered, this, [this, index] { choose(index); });
  }
  menu_->setToolTipsVisible(true);
  menu_->addSeparator();
  connect(menu_->addAction(uiText(t::kRecentClear)), &QAction::triggered, this, [this] {
    files_.clear();
    store();
    rebuild();
  });
}

}  // namespace vor
