// The window's update services: the start-up check only when switched on, the checks on
// request and what they say, the update window's download and launch, and the driver step's
// findings shown once per new set of problems.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>

#include "HttpsTestServer.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "platform/Doctor.h"
#include "support/Sha256.h"
#include "support/ui/LinkLabel.h"
#include "support/ui/UpdateDialog.h"
#include "support/ui/UpdateMenu.h"

using namespace vor;
using Server = vor::test::HttpsTestServer;

namespace {

// Stands in for the real prompts so no modal box can halt an unattended run. Only the texts are
// kept, so tests judge wording and count, not title or icon.
class RecordingPrompts final : public UserPrompts {
 public:
  QStringList messages;
  QStringList questions;
  bool answer = true;
  // Handed back by saveFile() as the user's choice; it stays a null string until a test sets it.
  QString fileToSave;
  void message(QWidget*, Icon, const QString&, const QString& text) override { messages << text; }
  bool ask(QWidget*, const QString&, const QString& text) override {
    questions << text;
    return answer;
  }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return fileToSave;
  }
};

// startUp() hands back no dialog, so the tests look for it among the top-level widgets. The
// visibility test matters because a closed dialog can still exist as a widget.
UpdateDialog* shownUpdateWindow() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (auto* d = qobject_cast<UpdateDialog*>(w); d && d->isVisible()) return d;
  }
  return nullptr;
}

// Builds a report with a single finding. The same string fills both text slots, so an assertion
// does not depend on which one is displayed. Any verdict but Ok also gets a fix, which is what
// later appears as "1. the fix".
DoctorReport reportWith(Verdict verdict, const char* what) {
  DoctorReport report;
  Finding finding{verdict, {what, what}, {}};
  if (verdict != Verdict::Ok) finding.fix = {"the fix", "the fix"};
  report.findings.push_back(finding);
  return report;
}

}  // namespace

class UpdateMenuTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A skip in initTestCase() skips every test of the class, including those that never contact
    // the server.
    if (!server_.start()) QSKIP("openssl or TLS is not available here");
    // By major * 256 + minor, 9.9 counts as 2313 and is newer, while 0.1 counts as 1 and is not
    // above the program's own version.
    server_.add("/newer.txt", {"VER9.9\r\n"});
    server_.add("/same.txt", {"VER0.1\r\n"});
    const QByteArray archive(5000, 'z');
    server_.add("/rel/vorisp-9.9.zip", {archive});
    // The sum is computed from the very bytes served, in the "hash, two spaces, file name" form,
    // so the download's check can succeed.
    server_.add(
        "/rel/SHA256SUMS",
        {QByteArray::fromStdString(sha256Hex(
             {reinterpret_cast<const uint8_t*>(archive.constData()), size_t(archive.size())})) +
         "  vorisp-9.9.zip\n"});
  }

  // Runs before each test and each data row. A new settings file in a new folder keeps switches
  // and remembered findings from leaking into the next one.
  void init() {
    dir_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<SettingsStore>(dir_->filePath("settings.ini"));
    prompts_ = RecordingPrompts();
    window_ = std::make_unique<QMainWindow>();
    menu_ = std::make_unique<UpdateMenu>(window_.get(), *settings_, prompts_);
    // An empty report replaces the examination of the real machine, so startUp() gives the same
    // result on any computer.
    menu_->setExamine([] { return DoctorReport{}; });
  }
  // The menu was built from the window and the settings, so it goes first; init() then replaces
  // the settings with no menu left that was built from them.
  void cleanup() {
    menu_.reset();
    window_.reset();
  }

  void offByDefaultAndSwitchable() {
    settings_->write(settings::kUpdateInfoAddress, server_.address("/newer.txt").toStdString());
    QVERIFY(!menu_->checkAtStart->isChecked());
    menu_->startUp();
    // Runs the event loop for a while, so that a request sent by mistake could reach the server;
    // counting at once would give 0 either way.
    QTest::qWait(200);
    QCOMPARE(server_.requests("/newer.txt"), 0);
    QVERIFY(shownUpdateWindow() == nullptr);

    // Triggering the action, rather than writing the setting, also covers the path from the menu
    // entry to the stored 1.
    menu_->checkAtStart->trigger();
    QCOMPARE(settings_->read(settings::kUpdateCheckAtStart), 1);
    menu_->startUp();
    QTRY_VERIFY_WITH_TIMEOUT(shownUpdateWindow() != nullptr, 10000);
    UpdateDialog* update = shownUpdateWindow();
    QCOMPARE(update->windowTitle(), QStringLiteral("Upgrade"));
    bool saysVersion = false;
    // The closing \n pins the end of the number, so "Ver9.9A" would not match. It also requires
    // the CR to be gone, as upgradeText() ends that line with \r\n.
    for (QLabel* label : update->findChildren<QLabel*>())
      saysVersion |= label->text().contains(QStringLiteral("Found newer version: Ver9.9\n"));
    QVERIFY(saysVersion);
    QVERIFY(prompts_.messages.isEmpty());  // the start-up check says nothing else
    update->close();
  }

  // At start-up failures pass in silence, but an address that is not https is refused aloud.
  void startUpCheckRefusesPlainHttpAloud() {
    settings_->write(settings::kUpdateCheckAtStart, 1);
    settings_->write(settings::kUpdateInfoAddress, "http://127.0.0.1:1/info.txt");
    menu_->startUp();
    // Checked without waiting: the refusal has to come from within startUp() itself, before any
    // network traffic.
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("Only https://")));
    settings_->write(settings::kUpdateInfoAddress, server_.address("/missing.txt").toStdString());
    prompts_.messages.clear();
    menu_->startUp();
    // Leaves time for the failed reply to arrive, since silence straight after startUp() would
    // prove nothing.
    QTest::qWait(300);
    QVERIFY(prompts_.messages.isEmpty());
  }

  // Each row expects exactly one message, and "says" is only a part of it. "/missing.txt" is never
  // added to the server, which makes that check fail.
  void checksOnRequestSayWhatTheyFound_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("says");
    QTest::newRow("no address") << QString() << "Update_InfoAddress=https://";
    QTest::newRow("plain http") << "http://127.0.0.1:1/info.txt"
                                << "Only https://";
    QTest::newRow("same version") << "/same.txt"
                                  << "This is the newest version";
    QTest::newRow("missing file") << "/missing.txt"
                                  << "The update check failed";
  }
  void checksOnRequestSayWhatTheyFound() {
    QFETCH(QString, address);
    QFETCH(QString, says);
    if (address.startsWith('/')) address = server_.address(address);
    settings_->write(settings::kUpdateInfoAddress, address.toStdString());
    menu_->checkNow->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(prompts_.messages.size(), 1, 10000);
    QVERIFY2(prompts_.messages[0].contains(says), qPrintable(prompts_.messages[0]));
  }

  // The update window's link fetches the release archive, checks it, and on "yes" opens it
  // and asks the program to end.
  void downloadAndLaunchTheNewerVersion() {
    const QString path = dir_->filePath("vorisp-9.9.zip");
    prompts_.fileToSave = path;
    // Built directly, without the menu. The link's target is the prefix, the version and ".zip";
    // the letter 0 adds nothing, giving "vorisp-9.9.zip".
    UpdateDialog update({9, 9, 0}, server_.address("/rel/vorisp-"), prompts_);
    QList<QUrl> opened;
    update.downloadLink()->opener().setLocalFolders({});
    // Records what would be opened instead of launching it; returning true reports success.
    update.downloadLink()->opener().setOpen([&](const QUrl& what) {
      opened << what;
      return true;
    });
    QCOMPARE(update.downloadLink()->target(), server_.address("/rel/vorisp-9.9.zip"));
    QSignalSpy launched(&update, &UpdateDialog::launched);
    // The results are compared right after this call, so the test relies on follow() returning
    // only once the download and the question are done.
    update.downloadLink()->follow();
    QCOMPARE(prompts_.questions, QStringList{"Download completed, launch the newer version now ?"});
    QCOMPARE(opened, QList<QUrl>{QUrl::fromLocalFile(path)});
    QCOMPARE(launched.count(), 1);
    QVERIFY(prompts_.messages.isEmpty());
  }

  void driverFindingsShownOncePerNewSet() {
    DoctorReport report = reportWith(Verdict::Problem, "udev rule missing");
    // Captured by reference, so each later change to report is what the next startUp() examines.
    menu_->setExamine([&] { return report; });
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("udev rule missing")));
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("1. the fix")));
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 1);  // the same findings: not again
    // The report grows but its set of problems does not, so findings with verdict Ok must stay out
    // of the comparison.
    report.findings.push_back({Verdict::Ok, {"Port /dev/ttyUSB0: can be opened", ""}, {}});
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 1);  // nor with a cable more that is fine

    report = reportWith(Verdict::Problem, "port denied");
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 2);

    // Mended: nothing to show, and the next problem is new again.
    report = reportWith(Verdict::Ok, "all well");
    // This run without problems has to forget the remembered set. "port denied" was already shown
    // as message 2, and would otherwise not come back as message 3.
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 2);
    report = reportWith(Verdict::Problem, "port denied");
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 3);

    // From the menu they are shown every time, problems or not.
    report = reportWith(Verdict::Ok, "all well");
    menu_->driverCheck->trigger();
    QCOMPARE(prompts_.messages.size(), 4);
    QVERIFY(prompts_.messages[3].contains(QStringLiteral("Nothing to fix.")));
  }

  // The writer's udev rule stops no one at start who has no writer: a note in the status bar,
  // once; with a writer attached, or with another problem beside it, the message box as before.
  void theWritersRuleIsANoteWithoutAWriter() {
    DoctorReport report;
    // The trailing true sets this finding apart as one that matters only with a writer attached;
    // reportWith() leaves it at its default.
    report.findings.push_back(
        {Verdict::Problem, {"udev rule for the VOR USB Writer is missing", ""}, {}, true});
    int writers = 0;
    menu_->setExamine([&] { return report; });
    menu_->setUsbWriterCount([&] { return writers; });
    window_->show();
    menu_->startUp();
    QVERIFY(prompts_.messages.isEmpty());
    QVERIFY(window_->statusBar()->currentMessage().contains(QStringLiteral("rule for the VOR")));
    // Emptied so that the next check shows whether startUp() wrote the note a second time.
    window_->statusBar()->clearMessage();
    menu_->startUp();
    QVERIFY(window_->statusBar()->currentMessage().isEmpty());  // said once

    // Wipes the remembered findings so the same one counts as new; otherwise the once-only rule
    // would hide the effect of the attached writer.
    settings_->write(settings::kDriverShownFindings, "");
    writers = 1;
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 1);

    settings_->write(settings::kDriverShownFindings, "");
    writers = 0;
    // This problem lacks the mark, so the report goes to the message box even with no writer.
    report.findings.push_back({Verdict::Problem, {"port denied", ""}, {}});
    menu_->startUp();
    QCOMPARE(prompts_.messages.size(), 2);
    // The menu shows everything, writer or not.
    menu_->driverCheck->trigger();
    QCOMPARE(prompts_.messages.size(), 3);
  }

 private:
  // Shared by all tests, unlike the members below, which init() renews. A new test that fetches
  // /newer.txt before offByDefaultAndSwitchable() could upset its count of 0.
  Server server_;
  // Members are destroyed in reverse order, so the menu goes before the window, prompts, settings
  // and folder it depends on.
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<SettingsStore> settings_;
  RecordingPrompts prompts_;
  std::unique_ptr<QMainWindow> window_;
  std::unique_ptr<UpdateMenu> menu_;
};

// Supplies main() with a QApplication, which widgets need. The .moc include follows because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(UpdateMenuTest)
#include "update_menu_test.moc"
