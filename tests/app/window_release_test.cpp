// "Release Project" in the window: the No Data box, the user-key question, the Release Settings
// dialog with its stored texts, the release written with the window's baud limits and opened
// again as its project, and a damaged release refused with the open-failure message.
#include "DownloadFixture.h"

#include <sys/stat.h>

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/LeftColumn.h"
#include "app/ReleaseDialog.h"
#include "app/RightPart.h"
#include "extensions/Cipher.h"
#include "extensions/ui/EncryptionPage.h"
#include "gui/Language.h"
#include "gui/SettingsKeys.h"
#include "project/ReleaseFile.h"

using namespace vor;
using namespace vor::test;

namespace {

// Runs edit on the Release Settings dialog once it is up, then presses Release (or Cancel).
void answerReleaseDialog(std::function<void(ReleaseDialog&)> edit, bool release = true) {
  // Call this before the click that opens the dialog: the click does not return until the dialog
  // closes, and the timer answers from inside the dialog's own event loop.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, edit, release] {
    // Until the dialog is the active modal widget the cast gives null, and the next tick, 10 ms
    // later, tries again.
    auto* dialog = qobject_cast<ReleaseDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    // Stopped before edit runs, so that events handled there cannot bring a second tick. It is
    // deleteLater, not delete, because the timer is still sending the signal this lambda handles.
    timer->stop();
    timer->deleteLater();
    if (edit) edit(*dialog);
    release ? dialog->accept() : dialog->reject();
  });
  timer->start();
}

struct ReleaseWindow {
  WindowFixture f;
  MainWindow* w = nullptr;
  ReleaseWindow() {
    const ModelKey key = modelNamed("M8-6K-E2K").key();
    w = &f.open([key](SettingsStore& s) { s.write(settings::kMainMcu, static_cast<int>(key)); });
  }
  QString path(const char* name) const { return f.dir.filePath(QString::fromLatin1(name)); }
  void loadCode(const std::vector<uint8_t>& bytes) {
    QFile file(path("code.bin"));
    // QVERIFY returns from this helper alone: a failure marks the test failed, yet the caller runs
    // on.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    // Closing flushes the buffered bytes before the window reads the file.
    file.close();
    w->openCodeFile(path("code.bin"));
  }
};

}  // namespace

class WindowReleaseTest : public QObject {
  Q_OBJECT
 private slots:
  // Runs before each test; the language is shared by the whole process and the texts compared
  // below are English.
  void init() { setCurrentLanguage(Language::English); }

  void noDataAndDeclinedKeyWriteNothing() {
    ReleaseWindow rw;
    // Set for all three clicks, so a release written by one of them would show up in the last
    // check.
    rw.f.prompts.fileToSave = rw.path("tool.exe");
    rw.w->right()->releaseProject->click();
    QCOMPARE(rw.f.prompts.messages.size(), size_t{1});
    QCOMPARE(rw.f.prompts.messages[0].caption, QStringLiteral("No Data"));

    rw.loadCode(randomBytes(500, 1));
    EncryptionSettings withKey{false, true, true, createUserKey()->k};
    rw.w->encryptionPage()->setSettings(withKey);
    // No dialog answer is queued here, so the declined question has to end the release before the
    // dialog opens.
    rw.f.prompts.answer = false;
    rw.w->right()->releaseProject->click();
    QCOMPARE(rw.f.prompts.questions.size(), 1);
    QVERIFY(rw.f.prompts.questions[0].startsWith(
        QStringLiteral("The User-Key will be included in the release file.")));

    // Cancelling the dialog writes nothing either.
    withKey.updateKey = false;
    rw.w->encryptionPage()->setSettings(withKey);
    // The stored answer is still false, so the dialog is reached only when clearing updateKey has
    // removed the question.
    answerReleaseDialog({}, false);
    rw.w->right()->releaseProject->click();
    QVERIFY(!QFile::exists(rw.path("tool.exe")));
  }

  void releaseOpensAsItsProject() {
    ReleaseWindow rw;
    const std::vector<uint8_t> code = randomBytes(1500, 2);
    rw.loadCode(code);
    rw.w->left()->minBaud->setCurrentIndex(2);
    rw.w->left()->maxBaud->setCurrentIndex(8);
    rw.w->left()->repeatDelay->setCurrentIndex(3);
    const QString tool = rw.path("tool.exe");
    rw.f.prompts.fileToSave = tool;
    answerReleaseDialog([](ReleaseDialog& d) {
      QCOMPARE(d.title->text(), QStringLiteral("Upgrade Tool"));
      QCOMPARE(d.model->text(), QStringLiteral("M8-6K-E2K"));
      d.title->setText(QStringLiteral("Line 3 Tool"));
      d.help->setPlainText(QString());
    });
    rw.w->right()->releaseProject->click();
    QVERIFY2(!rw.f.prompts.messages.empty(), "no outcome shown");
    QCOMPARE(rw.f.prompts.messages.back().icon, UserPrompts::Icon::Information);
    QCOMPARE(rw.f.prompts.messages.back().text,
             QStringLiteral("Release project \"%1\" OK !\n").arg(tool));
    struct stat st {};
    QCOMPARE(::stat(tool.toLocal8Bit().constData(), &st), 0);
    QVERIFY(st.st_mode & S_IXUSR);
    // The dialog's texts are kept for the next release.
    QCOMPARE(rw.f.settings->read(settings::kReleaseSoftwareTitle, Language::English),
             std::string("Line 3 Tool"));

    // A Linux program: the save dialog neither adds nor offers ".exe".
    QVERIFY(rw.f.prompts.saveSuffix.isEmpty());
    QVERIFY(rw.f.prompts.saveFilter.find(".exe") == std::string::npos);
    QVERIFY(!rw.f.prompts.saveSuggested.endsWith(QStringLiteral(".vor")));

    const ReleaseReading r = loadRelease(tool.toStdString());
    QVERIFY(r.project.ok());
    QVERIFY(r.block.has_value());
    QCOMPARE(r.block->title, std::string("Line 3 Tool"));
    QCOMPARE(r.block->language, Language::English);
    QCOMPARE(r.block->helpText, std::string());
    QCOMPARE(r.block->minBaudIndex, 2);
    QCOMPARE(r.block->maxBaudIndex, 8);
    QCOMPARE(r.block->repeatDelayIndex, 3);
    QVERIFY(r.project.data.code.bytes == code);

    // Opened again, through Open Project, it gives back its code.
    rw.w->selectModelByKey(modelNamed("M8-1K").key());
    rw.f.prompts.messages.clear();
    rw.w->openProject(tool);
    QVERIFY(rw.f.prompts.messages.empty());
    QCOMPARE(rw.w->currentModel()->name, std::string("M8-6K-E2K"));
    QVERIFY(rw.w->buffers().code.bytes == code);

    // Open Code File knows a release by its trailer, whatever its name.
    const QString renamed = rw.path("line-tool");
    QVERIFY(QFile::copy(tool, renamed));
    rw.w->selectModelByKey(modelNamed("M8-1K").key());
    rw.w->openCodeFile(renamed);
    QVERIFY(rw.f.prompts.messages.empty());
    QCOMPARE(rw.w->currentModel()->name, std::string("M8-6K-E2K"));
    QVERIFY(rw.w->buffers().code.bytes == code);

    // A damaged release says so with its path.
    QFile file(tool);
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(file.size() - 100);
    const char flip = static_cast<char>(file.peek(1).at(0) ^ 0x10);
    file.write(&flip, 1);
    file.close();
    rw.w->openProject(tool);
    QCOMPARE(rw.f.prompts.messages.size(), size_t{1});
    QVERIFY(rw.f.prompts.messages[0].text.startsWith(
        QStringLiteral("Open project file \"%1\" failed !").arg(tool)));
  }
};

QTEST_MAIN(WindowReleaseTest)
#include "window_release_test.moc"
