// The update check, the download window and the links against a local HTTPS server: version
// lines newer, equal and older than ours, a download completed, without a length, broken off and
// cancelled, the digest check before a downloaded file is opened, and the retry question.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "HttpsTestServer.h"
#include "gui/UserPrompts.h"
#include "support/Sha256.h"
#include "support/UpdateCheck.h"
#include "support/ui/DownloadDialog.h"
#include "support/ui/LinkLabel.h"
#include "support/ui/LinkOpener.h"
#include "support/ui/UpdateChecker.h"

using namespace vor;
using Server = vor::test::HttpsTestServer;

namespace {

// Answers the program's questions from a script, so no modal box waits for a user, and records
// each text for the test to compare.
class ScriptedPrompts final : public UserPrompts {
 public:
  QStringList questions;
  QStringList messages;
  QList<bool> answers;  // taken in turn; yes when they run out
  QString fileToSave;

  void message(QWidget*, Icon, const QString&, const QString& text) override { messages << text; }
  bool ask(QWidget*, const QString&, const QString& text) override {
    questions << text;
    // Each answer is used up as it is given: a test that lists a single "no" gets "yes" for the
    // second question.
    return answers.isEmpty() ? true : answers.takeFirst();
  }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    // An empty name stands for a save dialog that was cancelled.
    return fileToSave;
  }
};

// The i / 251 term keeps the data from repeating every 256 bytes: byte 0 is 0 but byte 256 is 1. A
// block that is lost or written at the wrong offset therefore shows up in a comparison.
QByteArray pattern(int size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (int i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 251) & 0xFF);
  return bytes;
}

QByteArray digestOf(const QByteArray& bytes) {
  return QByteArray::fromStdString(sha256Hex(
      {reinterpret_cast<const uint8_t*>(bytes.constData()), static_cast<size_t>(bytes.size())}));
}

// A file that cannot be opened reads as empty. Comparing with a body that is not empty therefore
// also proves that the file exists.
QByteArray readAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A whole number of kilobytes, so the window shows exactly 300K. It is also more than the 64 KB
// the stalled route sends, so that transfer can never complete.
constexpr int kFileSize = 300 * 1024;
constexpr const char* kCancelQuestion = "Are you sure to cancel ?";
constexpr const char* kRetryQuestion = "Download fail !\nDo you want to try again ?";

}  // namespace

// One server runs for the whole class, while init gives every test a new folder and clears the
// prompts and opened links. The server's request counts carry on from test to test, so tests
// compare them with an earlier reading.
class NetworkTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // Skipping in initTestCase skips every test of the class, so a machine without openssl reports
    // no failures.
    if (!server_.start()) QSKIP("openssl or TLS is not available here");
    body_ = pattern(kFileSize);
    const QByteArray other = pattern(1000);
    server_.add("/rel/guide.pdf", {body_});
    server_.add("/rel/nolength.pdf", {body_, Server::Mode::NoLength});
    // Each request uses up one break, so 1000 keeps this route broken for the whole run, while
    // once.pdf breaks on its first request and is whole on the second.
    server_.add("/rel/broken.pdf", {body_, Server::Mode::BrokenOff, 1000});
    server_.add("/rel/once.pdf", {body_, Server::Mode::BrokenOff, 1});
    server_.add("/rel/stalled.pdf", {body_, Server::Mode::Stalled});
    server_.add("/rel/forged.zip", {body_});
    server_.add("/rel/unlisted.exe", {body_});
    // The list lies in the same directory as the files, one line for each: digest, two spaces,
    // name. The forged.zip line holds the digest of other, not of the bytes served, so its check
    // fails. The name unlisted.exe is left out on purpose.
    server_.add("/rel/SHA256SUMS", {digestOf(body_) + "  guide.pdf\n" + digestOf(body_) +
                                    "  once.pdf\n" + digestOf(other) + "  forged.zip\n"});
  }

  void init() {
    // Runs before every test and every data row. Replacing the pointer also removes the previous
    // temporary folder with what it holds.
    folder_ = std::make_unique<QTemporaryDir>();
    QVERIFY(folder_->isValid());
    prompts_ = ScriptedPrompts();
    opened_.clear();
  }

  // --- the update check ---

  void updateCheck_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("offered");
    // Our version is 0.1: "VER0.1" is the same, "VER0.2" newer.
    QTest::newRow("newer") << QByteArray("VOR-ISP\r\n  VER0.2\r\n") << true;
    QTest::newRow("newer, lower case, letter") << QByteArray("ver 1.0B\n") << true;
    QTest::newRow("same") << QByteArray("VER0.1\n") << false;
    // A letter after an equal number does not make a version newer, so VER0.1Z is not offered.
    QTest::newRow("same with a letter") << QByteArray("VER0.1Z\n") << false;
    QTest::newRow("older") << QByteArray("VER0.0A\n") << false;
    QTest::newRow("no version line") << QByteArray("<html>moved</html>\n") << false;
  }
  void updateCheck() {
    QFETCH(QByteArray, file);
    QFETCH(bool, offered);
    // Each row gets a path of its own, so no row can be answered with another row's text.
    const QString path = QStringLiteral("/info-%1.txt").arg(++infoFiles_);
    server_.add(path, {file});
    UpdateChecker checker(ownVersionNumber(VOR_VERSION));
    QSignalSpy newer(&checker, &UpdateChecker::newerFound);
    QSignalSpy ended(&checker, &UpdateChecker::ended);
    QVERIFY(checker.start(QUrl(server_.address(path))));
    // The ended signal comes with or without a newer version, so waiting for it also covers the
    // rows where nothing is offered. Waiting for newerFound would only time out there.
    QVERIFY(ended.wait(10000));
    QCOMPARE(newer.count(), offered ? 1 : 0);
  }

  void updateCheckIsSilentWhenTheFileIsMissing() {
    UpdateChecker checker(ownVersionNumber(VOR_VERSION));
    QSignalSpy newer(&checker, &UpdateChecker::newerFound);
    QSignalSpy refused(&checker, &UpdateChecker::refused);
    QSignalSpy ended(&checker, &UpdateChecker::ended);
    // The server answers 404 to a path that has no route. The check must still end, but without an
    // offer or a complaint to the user.
    QVERIFY(checker.start(QUrl(server_.address("/no-such-file"))));
    QVERIFY(ended.wait(10000));
    QCOMPARE(newer.count(), 0);
    QCOMPARE(refused.count(), 0);
  }

  void updateCheckRefusesPlainHttp() {
    UpdateChecker checker(0);
    QSignalSpy refused(&checker, &UpdateChecker::refused);
    QVERIFY(!checker.start(QUrl(QStringLiteral("http://127.0.0.1:1/info.txt"))));
    // The refusal is signalled inside start, before any event loop runs, so it can be counted at
    // once.
    QCOMPARE(refused.count(), 1);
    QVERIFY(refused.at(0).at(0).toString().contains(QStringLiteral("https://")));
  }

  // --- the download window ---

  void downloadCompletes() {
    const QString path = folder_->filePath("guide.pdf");
    DownloadDialog window(QUrl(server_.address("/rel/guide.pdf")), path, prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    window.begin();
    QVERIFY(finished.wait(10000));
    QVERIFY(window.succeeded());
    QCOMPARE(window.result(), int(QDialog::Accepted));
    QCOMPARE(readAll(path), body_);
    QCOMPARE(window.sizeText(), QStringLiteral("300K/300K"));
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Download completed")));
    // The finished file is the only one in the folder, so no partial or temporary file stays
    // behind.
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"guide.pdf"});
  }

  // Without a length the window counts bytes and shows no percentage (there is nothing to
  // divide by).
  void downloadWithoutALength() {
    const QString path = folder_->filePath("nolength.pdf");
    DownloadDialog window(QUrl(server_.address("/rel/nolength.pdf")), path, prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    QStringList titles;
    connect(&window, &DownloadDialog::progressed, this, [&] {
      titles << window.windowTitle();
      // A maximum of 0 puts the progress bar into its busy state, which shows activity without a
      // fraction.
      QCOMPARE(window.findChild<QProgressBar*>()->maximum(), 0);
    });
    window.begin();
    QVERIFY(finished.wait(10000));
    QVERIFY(window.succeeded());
    // A total of -1 means that the length is unknown. The server marks the end of the body by
    // closing the connection, and that has to count as success here.
    QCOMPARE(window.total(), qint64(-1));
    QCOMPARE(readAll(path), body_);
    QCOMPARE(window.sizeText(), QStringLiteral("300K"));
    QVERIFY(!titles.isEmpty());
    for (const QString& title : titles) QVERIFY2(!title.contains('%'), qPrintable(title));
  }

  void sizesBeyondTwoGigabytes() {
    // The unit is 64-bit from the start, so the products pass 2^31 without overflow. 3 GB is 3 *
    // 1024 * 1024 = 3145728 K.
    const qint64 gb = qint64(1) << 30;
    QCOMPARE(DownloadDialog::percentOf(3 * gb, 6 * gb), 50);
    QCOMPARE(DownloadDialog::percentOf(6 * gb, 6 * gb), 100);
    QCOMPARE(DownloadDialog::percentOf(5, 0), 0);
    QCOMPARE(DownloadDialog::sizeText(3 * gb, 5 * gb), QStringLiteral("3145728K/5242880K"));
    QCOMPARE(DownloadDialog::sizeText(3 * gb, -1), QStringLiteral("3145728K"));
  }

  void downloadBrokenOffLeavesNothing() {
    const QString path = folder_->filePath("broken.pdf");
    DownloadDialog window(QUrl(server_.address("/rel/broken.pdf")), path, prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    window.begin();
    QVERIFY(finished.wait(10000));
    QVERIFY(!window.succeeded());
    // A broken transfer and a cancelled one both fail, but they must stay distinguishable: the
    // link code offers a retry only for the first.
    QVERIFY(!window.cancelledByUser());
    QVERIFY(!window.failure().isEmpty());
    QVERIFY(window.windowTitle().startsWith(QStringLiteral("Download fail")));
    QVERIFY(QDir(folder_->path()).entryList(QDir::Files).isEmpty());
  }

  // A file already at the path stays as it was when the new one does not arrive.
  void brokenDownloadKeepsTheOldFile() {
    const QString path = folder_->filePath("broken.pdf");
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    DownloadDialog window(QUrl(server_.address("/rel/broken.pdf")), path, prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    window.begin();
    QVERIFY(finished.wait(10000));
    QCOMPARE(readAll(path), QByteArray("old"));
    QCOMPARE(QDir(folder_->path()).entryList(QDir::Files), QStringList{"broken.pdf"});
  }

  void downloadCancelledAsksFirst() {
    const QString path = folder_->filePath("stalled.pdf");
    DownloadDialog window(QUrl(server_.address("/rel/stalled.pdf")), path, prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    window.begin();
    // Waits for the first data, so that the window is rejected in the middle of a transfer. The
    // stalled route never finishes, so the download cannot win the race.
    QTRY_VERIFY_WITH_TIMEOUT(window.received() > 0, 10000);
    prompts_.answers = {false};  // "no": the download goes on
    window.reject();
    QVERIFY(window.running());
    window.reject();  // "yes"
    // The window may close some time after reject returns, so the count is polled instead of read
    // at once.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 10000);
    QCOMPARE(prompts_.questions, (QStringList{kCancelQuestion, kCancelQuestion}));
    QVERIFY(window.cancelledByUser());
    QVERIFY(!window.succeeded());
    QVERIFY(QDir(folder_->path()).entryList(QDir::Files).isEmpty());
  }

  void downloadRefusesPlainHttp() {
    DownloadDialog window(QUrl("http://127.0.0.1:1/x.pdf"), folder_->filePath("x.pdf"), prompts_);
    QSignalSpy finished(&window, &QDialog::finished);
    window.begin();
    // QSignalSpy::wait sees only signals that arrive during the wait. The window must therefore
    // report the refusal from the event loop, after begin has returned.
    QVERIFY(finished.wait(5000));
    QVERIFY(window.failure().contains(QStringLiteral("https://")));
  }

  // --- links ---

  void linkDownloadsChecksAndOpens() {
    Followed result = follow("/rel/guide.pdf", "guide.pdf");
    QVERIFY(result.success);
    QCOMPARE(result.path, folder_->filePath("guide.pdf"));
    // The local copy is what gets opened, not the web address, and only after its digest matched.
    QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(result.path)});
    QCOMPARE(readAll(result.path), body_);
    QVERIFY(prompts_.messages.isEmpty());
  }

  void linkWithAForgedFileDeletesItAndSaysSo() {
    Followed result = follow("/rel/forged.zip", "forged.zip");
    QVERIFY(!result.success);
    // The transfer itself succeeds and the digest comparison fails. The caller gets no path, so it
    // cannot use the file that was removed.
    QVERIFY(result.path.isEmpty());
    QVERIFY(opened_.isEmpty());
    QVERIFY(!QFile::exists(folder_->filePath("forged.zip")));
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("does not match")));
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("deleted")));
  }

  void linkToAFileTheListDoesNotName() {
    Followed result = follow("/rel/unlisted.exe", "unlisted.exe");
    // With no digest to compare, the file counts as failed: it is not opened, it is removed, and
    // the user gets one message.
    QVERIFY(!result.success);
    QVERIFY(opened_.isEmpty());
    QVERIFY(!QFile::exists(folder_->filePath("unlisted.exe")));
    QCOMPARE(prompts_.messages.size(), 1);
  }

  void brokenLinkDownloadAsksToRetry() {
    prompts_.answers = {false};
    Followed result = follow("/rel/broken.pdf", "broken.pdf");
    QVERIFY(!result.success);
    QCOMPARE(prompts_.questions, QStringList{kRetryQuestion});
    QVERIFY(QDir(folder_->path()).entryList(QDir::Files).isEmpty());

    // Yes tries again; the second transfer arrives whole and passes the check.
    prompts_ = ScriptedPrompts();
    // The counter runs over the whole test program, so only the difference shows the two requests:
    // the broken one and the retry.
    const int before = server_.requests("/rel/once.pdf");
    result = follow("/rel/once.pdf", "once.pdf");
    QVERIFY(result.success);
    QCOMPARE(prompts_.questions, QStringList{kRetryQuestion});
    QCOMPARE(server_.requests("/rel/once.pdf") - before, 2);
    QCOMPARE(readAll(result.path), body_);
  }

  void cancelledLinkDownloadAsksNoRetry() {
    QTimer cancel;
    // The call to follow below does not return until the download is over, so the cancelling has
    // to come from a timer that fires meanwhile. It finds the window among the top-level widgets
    // and rejects it once data has arrived.
    connect(&cancel, &QTimer::timeout, this, [] {
      for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<DownloadDialog*>(w);
        if (window && window->received() > 0) window->reject();
      }
    });
    cancel.start(20);
    Followed result = follow("/rel/stalled.pdf", "stalled.pdf");
    QVERIFY(!result.success);
    // The empty script answers "yes" to the cancel question. The retry question must not follow,
    // so this is the whole list.
    QCOMPARE(prompts_.questions, QStringList{kCancelQuestion});
    QVERIFY(QDir(folder_->path()).entryList(QDir::Files).isEmpty());
  }

  void savedDialogCancelledGivesNothing() {
    Followed result = follow("/rel/guide.pdf", QString());
    QVERIFY(!result.success);
    // An unchanged count shows that the transfer never started, since the save dialog comes before
    // the request.
    QCOMPARE(server_.requests("/rel/guide.pdf"), requestsBefore_);
  }

  // A copy beside the program comes first; a page that is no document goes to the browser;
  // no target does nothing but report failure.
  void linkWithoutDownload_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("opened");
    // The word "local" stands for the path of the copy, which lies in a temporary folder and is
    // not known when the rows are built.
    QTest::newRow("local copy") << "https://example.invalid/docs/Local.PDF" << true << "local";
    QTest::newRow("web page") << "https://example.invalid/docs/index.html" << true
                              << "https://example.invalid/docs/index.html";
    QTest::newRow("web site") << "https://example.invalid/" << true << "https://example.invalid/";
    QTest::newRow("empty") << QString() << false << QString();
    // No local copy has this name, so the document would have to be downloaded, and plain http is
    // refused for that.
    QTest::newRow("http document")
        << "http://example.invalid/docs/manual.pdf" << false << QString();
  }
  void linkWithoutDownload() {
    QFETCH(QString, target);
    QFETCH(bool, success);
    QFETCH(QString, opened);
    QTemporaryDir local;
    QFile copy(local.filePath("Local.PDF"));
    QVERIFY(copy.open(QIODevice::WriteOnly));
    copy.close();
    LinkLabel label(prompts_, {"Manual", "手册"});
    label.opener().setLocalFolders({local.path()});
    // Replaces the real opening, so no browser or viewer starts, and keeps the address for
    // comparison.
    label.opener().setOpen([this](const QUrl& what) {
      opened_ << what;
      return true;
    });
    label.setTarget(target);
    bool done = false;
    bool ok = false;
    QString path;
    label.setCompletion([&](bool s, const QString& p) {
      done = true;
      ok = s;
      path = p;
    });
    // Without a tip of its own the label shows the target as its tool tip.
    QCOMPARE(label.toolTip(), target);
    QTest::mouseClick(&label, Qt::LeftButton);
    QVERIFY(done);
    QCOMPARE(ok, success);
    if (opened == QStringLiteral("local")) {
      QCOMPARE(path, copy.fileName());
      QCOMPARE(opened_, QList<QUrl>{QUrl::fromLocalFile(copy.fileName())});
    } else if (!opened.isEmpty()) {
      QCOMPARE(opened_, QList<QUrl>{QUrl(opened)});
    } else {
      QVERIFY(opened_.isEmpty());
      QVERIFY(path.isEmpty());
    }
    opened_.clear();
  }

  void linkTurnsRedUnderThePointer() {
    LinkLabel label(prompts_, {"Manual", "手册"});
    label.setTip({"The manual", "手册"});
    label.setTarget(QStringLiteral("https://example.invalid/m.pdf"));
    // The tip that was set takes precedence over the target.
    QCOMPARE(label.toolTip(), QStringLiteral("The manual"));
    QCOMPARE(label.cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
    // The event is sent directly and handled before the call returns, so the colour can be checked
    // at once and the real pointer does not matter.
    QApplication::sendEvent(&label, &enter);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::red));
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QCOMPARE(label.palette().color(QPalette::WindowText), QColor(Qt::blue));
  }

 private:
  struct Followed {
    // Tells a completion that reported failure from one that was never called, since success is
    // false in both cases.
    bool called = false;
    bool success = false;
    QString path;
  };

  // Follows the link on the test server, with the save dialog choosing saveAs in the folder.
  Followed follow(const QString& path, const QString& saveAs) {
    requestsBefore_ = server_.requests(path);
    prompts_.fileToSave = saveAs.isEmpty() ? QString() : folder_->filePath(saveAs);
    LinkOpener opener(prompts_, nullptr);
    // With no local folders a copy on this machine cannot be found, so the link has to go through
    // the download.
    opener.setLocalFolders({});
    opener.setOpen([this](const QUrl& what) {
      opened_ << what;
      return true;
    });
    Followed result;
    opener.follow(server_.address(path), true, [&](bool success, const QString& local) {
      result = {true, success, local};
    });
    // QVERIFY contains a plain return, which does not compile in a function that returns a value,
    // so it sits in a lambda. A failure is still recorded for the test, but follow goes on and
    // returns the result as it is.
    [&] { QVERIFY(result.called); }();
    return result;
  }

  Server server_;
  QByteArray body_;
  std::unique_ptr<QTemporaryDir> folder_;
  ScriptedPrompts prompts_;
  QList<QUrl> opened_;
  // Set by follow just before the link is used, so that a test can tell whether the link caused a
  // request.
  int requestsBefore_ = 0;
  int infoFiles_ = 0;
};

QTEST_MAIN(NetworkTest)
#include "network_test.moc"
