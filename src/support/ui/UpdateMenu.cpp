/*
 * Fills the "Updates" menu and runs its two services, the update check and the driver step. A
 * check started by checkForUpdates answers through the checker's signals, and explicit_ and
 * foundNewer_ tell their handlers how much to say about it. The driver step runs straight through
 * and remembers in the settings which problems it showed last. The settings are read afresh for
 * each check, so a changed address counts at the next one.
 */
#include "support/ui/UpdateMenu.h"

#include <algorithm>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

#include "gui/QtText.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "platform/Doctor.h"
#include "platform/UsbDevice.h"
#include "support/Format.h"
#include "support/ui/UpdateDialog.h"

namespace vor {

namespace s = settings;

namespace {

constexpr MessagePair kMenu{"Updates", "更新"};
constexpr MessagePair kCheckAtStart{"Check for a newer version at start", "启动时检查新版本"};
constexpr MessagePair kCheckNow{"Check for a newer version now", "立即检查新版本"};
constexpr MessagePair kDriverCheck{"Ports, permissions and udev rule ...",
                                   "串口、权限和 udev 规则 ..."};
constexpr MessagePair kDriverTitle{"Ports and permissions", "串口和权限"};
constexpr MessagePair kWriterNote{
    "%s; this matters only with a VOR USB Writer (Updates > Ports, permissions and udev rule)",
    "%s; 仅在使用 VOR USB Writer 时需要处理 (更新 > 串口、权限和 udev 规则)"};
constexpr int kWriterNoteMs = 30000;
constexpr MessagePair kNoAddress{
    "No address of the update information is set. Add it to the [Settings] group of %s as\n"
    "Update_InfoAddress=https://...",
    "未设置更新信息的地址。请在 %s 的 [Settings] 组中加入\nUpdate_InfoAddress=https://..."};
constexpr MessagePair kNewest{"This is the newest version (%s).", "已是最新版本 (%s)。"};
constexpr MessagePair kCheckFailed{"The update check failed: %s", "检查更新失败: %s"};

}  // namespace

UpdateMenu::UpdateMenu(QMainWindow* window, SettingsStore& settings, UserPrompts& prompts)
    : QObject(window),
      window_(window),
      settings_(settings),
      prompts_(prompts),
      checker_(ownVersionNumber(VOR_VERSION)) {
  menu_ = window->menuBar()->addMenu(QString());
  checkAtStart = menu_->addAction(QString());
  checkAtStart->setCheckable(true);
  // Set before toggled is connected, so restoring the stored state does not write it back.
  checkAtStart->setChecked(settings_.read(s::kUpdateCheckAtStart) != 0);
  checkNow = menu_->addAction(QString());
  menu_->addSeparator();
  driverCheck = menu_->addAction(QString());
  // Both sources are kept as functions, so setExamine and setUsbWriterCount can replace them; to
  // affect start-up they must be called before startUp.
  examine_ = [] { return examineSystem(thisSystem()); };
  usbWriters_ = [] { return countUsbWriters(); };

  connect(checkAtStart, &QAction::toggled, this, [this](bool on) {
    settings_.write(s::kUpdateCheckAtStart, on ? 1 : 0);
    settings_.sync();
  });
  connect(checkNow, &QAction::triggered, this, [this] { checkForUpdates(true); });
  connect(driverCheck, &QAction::triggered, this, [this] { showDriverFindings(false); });
  // A refused address is a setting to mend, not a network failure: said at start-up too.
  connect(&checker_, &UpdateChecker::refused, this, [this](const QString& why) {
    prompts_.message(window_, UserPrompts::Icon::Error, uiText(kUpgradeTitle), why);
  });
  connect(&checker_, &UpdateChecker::newerFound, this, &UpdateMenu::showNewer);
  connect(&checker_, &UpdateChecker::ended, this, [this] {
    // A start-up check ends silently. newerFound comes before ended, so foundNewer_ is already set
    // when the update window has been opened, and no second message follows.
    if (!explicit_ || foundNewer_) return;
    const QString failure = checker_.failure();
    // Both texts take one %s: our own version when the failure is empty, else the failure's text.
    const std::string shown = failure.isEmpty() ? std::string(VOR_VERSION) : failure.toStdString();
    prompts_.message(
        window_, UserPrompts::Icon::Information, uiText(kUpgradeTitle),
        uiText(formatPrintf((failure.isEmpty() ? kNewest : kCheckFailed).in(currentLanguage()),
                            shown.c_str())));
  });
  // The menu and its actions were made with empty texts and get their first ones here.
  applyTexts();
}

void UpdateMenu::applyTexts() {
  menu_->setTitle(uiText(kMenu));
  checkAtStart->setText(uiText(kCheckAtStart));
  checkNow->setText(uiText(kCheckNow));
  driverCheck->setText(uiText(kDriverCheck));
}

void UpdateMenu::setExamine(std::function<DoctorReport()> examine) {
  examine_ = std::move(examine);
}

void UpdateMenu::setUsbWriterCount(std::function<int()> count) {
  usbWriters_ = std::move(count);
}

void UpdateMenu::startUp() {
  // The check's result arrives later through signals, so the driver step does not wait for the
  // network.
  if (settings_.read(s::kUpdateCheckAtStart) != 0) checkForUpdates(false);
  showDriverFindings(true);
}

void UpdateMenu::checkForUpdates(bool explicitly) {
  // The two flags below belong to the check under way; setting them for a second request would
  // change how the first one reports.
  if (checker_.running()) return;
  explicit_ = explicitly;
  foundNewer_ = false;
  const QString address = QString::fromStdString(settings_.read(s::kUpdateInfoAddress)).trimmed();
  if (address.isEmpty()) {
    // At start-up a missing address is passed over in silence; only a check from the menu explains
    // how to set one.
    if (explicitly) {
      const std::string file = settings_.fileName().toStdString();
      prompts_.message(window_, UserPrompts::Icon::Information, uiText(kUpgradeTitle),
                       uiText(formatPrintf(kNoAddress.in(currentLanguage()), file.c_str())));
    }
    return;
  }
  checker_.start(QUrl(address));
}

void UpdateMenu::showNewer(const RemoteVersion& remote) {
  // Set first, so that the ended handler that follows does not also report the newest version.
  foundNewer_ = true;
  const QString releasePath = QString::fromStdString(settings_.read(s::kUpdateReleasePath));
  auto* dialog = new UpdateDialog(remote, releasePath, prompts_, window_);
  // open() below returns at once, so the window outlives this method; it deletes itself when
  // closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &UpdateDialog::launched, this, &UpdateMenu::quitRequested);
  dialog->open();
}

// With onlyNew false the findings go straight to the message box, and the stored key is neither
// read nor changed. With onlyNew true, a report without problems or with those shown last ends
// early, and the rest goes to the status bar or the box.
void UpdateMenu::showDriverFindings(bool onlyNew) {
  const DoctorReport report = examine_();
  const Language lang = currentLanguage();
  const std::string text = doctorText(report, lang);
  if (onlyNew) {
    // The problems identify what was shown (in English, whatever the language): a cable
    // plugged in, which adds a line that is fine, does not show the same problems again.
    std::string key;
    for (const Finding& finding : report.findings) {
      // Problems "A" and "B" give the key "A\nB\n". The same problems in another order would count
      // as new.
      if (finding.verdict == Verdict::Problem) key += finding.what.en + "\n";
    }
    if (!report.hasProblems()) {
      // Forgetting the old key lets a problem that was mended and comes back be shown again.
      settings_.write(s::kDriverShownFindings, "");
      return;
    }
    if (settings_.read(s::kDriverShownFindings) == key) return;
    // Stored before the choice between note and box, so either one counts as shown.
    settings_.write(s::kDriverShownFindings, key);
    // Without a writer its udev rule is no reason to stop the user with a message box.
    const bool onlyWriter = std::none_of(
        report.findings.begin(), report.findings.end(),
        [](const Finding& f) { return f.verdict == Verdict::Problem && !f.usbWriterOnly; });
    if (onlyWriter && usbWriters_() == 0) {
      // Dereferencing first relies on hasProblems() being true only when some finding has the
      // verdict Problem.
      const auto first =
          std::find_if(report.findings.begin(), report.findings.end(),
                       [](const Finding& f) { return f.verdict == Verdict::Problem; });
      const std::string what(first->what.in(lang));
      window_->statusBar()->showMessage(uiText(formatPrintf(kWriterNote.in(lang), what.c_str())),
                                        kWriterNoteMs);
      return;
    }
  }
  // A request from the menu comes here even when nothing is wrong, hence the choice of icon.
  prompts_.message(
      window_, report.hasProblems() ? UserPrompts::Icon::Warning : UserPrompts::Icon::Information,
      uiText(kDriverTitle), uiText(text));
}

}  // namespace vor
