// The "COM Helper" page around a download from the window: a download on the port the helper
// holds open closes the helper's port first (the session then has the port to itself), and with
// "Auto open after program" checked the helper's tab comes to the front and its port opens again
// once the run has ended. The helper holds a pseudo-terminal; the session reaches the in-process
// simulated chip whatever the port's name.
#include "DownloadFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include "../tools/PtyPair.h"
#include "app/LazyPage.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "gui/Language.h"
#include "tools/uart/ui/UartPage.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";

UartPage* helperOf(MainWindow& w) {
  const int tab = w.bufferTabIndex(buffer_pages::kComHelper);
  return tab < 0 ? nullptr : tabPageAs<UartPage>(w.right()->bufferTabs->widget(tab), true);
}

// Makes the pty the window's only download port ("/dev/pts/N" listed as "pts/N").
void chooseDownloadPort(MainWindow& w, const PtyPair& pty) {
  const std::string device = pty.name.substr(std::string("/dev/").size());
  w.ports()->setPortSource([device] {
    return std::vector<PortEntry>{{device, "Test port", "pty", false, false}};
  });
  w.scanPorts();
}

// Counts the sessions that found the helper's port still open when they opened theirs.
struct HelperWatch {
  std::atomic<int> openDuringSession{0};
  void install(DownloadFixture& f, UartPage& helper) {
    f.worker.setPortOpener(
        [this, &helper, inner = f.bench.opener()](const std::string& path, std::string& error) {
          // The helper is only closed and opened on the window's thread before the session
          // starts and after it has ended.
          if (helper.portOpen()) ++openDuringSession;
          return inner(path, error);
        });
  }
};

}  // namespace

class WindowUartTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void aDownloadOnTheHelpersPortClosesItFirst_data() {
    QTest::addColumn<QString>("held");  // which port the helper holds
    QTest::addColumn<bool>("closed");
    QTest::newRow("the download port") << QStringLiteral("same") << true;
    QTest::newRow("a link to the download port") << QStringLiteral("link") << true;
    QTest::newRow("another port") << QStringLiteral("other") << false;
  }
  void aDownloadOnTheHelpersPortClosesItFirst() {
    QFETCH(QString, held);
    QFETCH(bool, closed);
    PtyPair pty;
    PtyPair other;
    QVERIFY(pty.ok() && other.ok());
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    chooseDownloadPort(w, pty);
    UartPage* helper = helperOf(w);
    QVERIFY(helper != nullptr);
    QString path = QString::fromStdString(held == QStringLiteral("other") ? other.name : pty.name);
    if (held == QStringLiteral("link")) {
      const QString link = f.dir.filePath(QStringLiteral("chip-port"));
      QVERIFY(QFile::link(path, link));
      path = link;
    }
    helper->portList->setEditText(path);
    QVERIFY(helper->openPort());
    HelperWatch watch;
    watch.install(f, *helper);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(3000, 7)));

    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("  Complete !\n")), qPrintable(f.log()));
    QCOMPARE(f.bench.lastPath, pty.name);
    QCOMPARE(watch.openDuringSession.load(), closed ? 0 : 1);
    QCOMPARE(helper->portOpen(), !closed);
  }

  void autoOpenBringsTheHelperBackAfterTheRun_data() {
    QTest::addColumn<bool>("checked");
    QTest::addColumn<bool>("fails");
    QTest::newRow("checked, download succeeds") << true << false;
    QTest::newRow("checked, download fails") << true << true;
    QTest::newRow("not checked") << false << false;
  }
  void autoOpenBringsTheHelperBackAfterTheRun() {
    QFETCH(bool, checked);
    QFETCH(bool, fails);
    PtyPair pty;
    QVERIFY(pty.ok());
    DownloadFixture f(modelNamed(kModel));
    if (fails) f.bench.failOpenAt = 1;
    MainWindow& w = f.open();
    chooseDownloadPort(w, pty);
    UartPage* helper = helperOf(w);
    QVERIFY(helper != nullptr);
    helper->portList->setEditText(QString::fromStdString(pty.name));
    QVERIFY(helper->openPort());
    helper->autoOpen->setChecked(checked);
    HelperWatch watch;
    watch.install(f, *helper);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(3000, 8)));
    const int codeTab = w.right()->bufferTabs->currentIndex();
    QCOMPARE(codeTab, w.bufferTabIndex(buffer_pages::kCode));

    QVERIFY(f.clickAndWait(w.left()->download));
    QCOMPARE(f.log().contains(QStringLiteral("  Complete !\n")), !fails);
    QCOMPARE(watch.openDuringSession.load(), 0);
    QCOMPARE(helper->portOpen(), checked);
    QCOMPARE(w.right()->bufferTabs->currentIndex(),
             checked ? w.bufferTabIndex(buffer_pages::kComHelper) : codeTab);
    QVERIFY(!w.busy());
    if (checked) {
      // The reopened port works: what the board sends shows in the helper.
      QVERIFY(pty.write({'O', 'K'}));
      for (int i = 0; i < 200 && helper->rxView->toPlainText().isEmpty(); ++i) {
        helper->takeReceived();
        QTest::qWait(5);
      }
      QCOMPARE(helper->rxView->toPlainText(), QStringLiteral("4F 4B "));
    }
  }

  void theBoxSpeaksBothLanguages() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    UartPage* helper = helperOf(w);
    QVERIFY(helper != nullptr);
    QCOMPARE(helper->autoOpen->text(), QStringLiteral("Auto open after program"));
    w.setLanguage(Language::Chinese);
    QCOMPARE(helper->autoOpen->text(), QStringLiteral("编程完成后自动打开串口"));
  }
};

QTEST_MAIN(WindowUartTest)
#include "window_uart_test.moc"
