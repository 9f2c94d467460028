// What the window takes in and keeps: a damaged HEX file asks before it is downloaded (and is
// refused in repeat mode), the file watch waits for a file that is whole, the counter is on
// disk as soon as it changes, the code-file dialogs offer .ihx, the recent files, a typed port
// path, the debug console's own window and the command line's --help.
#include "DownloadFixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QTest>

#include "app/BufferPage.h"
#include "app/CommandLine.h"
#include "app/DebugConsoleWindow.h"
#include "app/MainMenus.h"
#include "app/RecentFiles.h"
#include "gui/FileFilter.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";  // code and EEPROM
const QByteArray kRecords = ":0400000002000C7F6F\n:030004001234565D\n";
const QByteArray kEnd = ":00000001FF\n";
// The first record's checksum is off by one.
const QByteArray kDamaged = ":0400000002000C7F6E\n:030004001234565D\n:00000001FF\n";

QString writeFile(const QString& path, const QByteArray& bytes, int secondsAhead = 0) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the test file");
  file.write(bytes);
  file.close();
  if (secondsAhead != 0) {
    // Later than any write time the watch has seen, whatever the file system's resolution.
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(secondsAhead),
                            QFileDevice::FileModificationTime);
  }
  return path;
}

QVariant stored(const QString& ini, const char* key) {
  return QSettings(ini, QSettings::IniFormat).value(QStringLiteral("Settings/") + key);
}

QStringList entryTexts(const QMenu* menu) {
  QStringList out;
  for (const QAction* a : menu->actions()) {
    if (!a->isSeparator()) out << a->text();
  }
  return out;
}

}  // namespace

class WindowInputsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void damagedHexAsksBeforeADownload_data() {
    QTest::addColumn<bool>("answer");
    QTest::newRow("no: nothing starts") << false;
    QTest::newRow("yes: it is downloaded") << true;
  }
  void damagedHexAsksBeforeADownload() {
    QFETCH(bool, answer);
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    const QString path = writeFile(f.dir.filePath("app.hex"), kDamaged);
    w.openCodeFile(path);
    f.prompts.answer = answer;
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->download->click();
    QCOMPARE(f.prompts.questions.size(), 1);
    QVERIFY(f.prompts.questions.first().contains(path));
    QVERIFY(f.prompts.questions.first().contains(QStringLiteral("line 1 fails its check")));
    if (!answer) {
      QVERIFY(!w.busy());
      QVERIFY(!f.worker.running());
      QCOMPARE(f.bench.opens.load(), 0);
      return;
    }
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(w.passTimes(), 1);
    QCOMPARE(f.bench.chip.flash()[0], uint8_t{0x02});
    // Check MCU writes nothing and is not asked about.
    QVERIFY(f.clickAndWait(w.left()->checkMcu));
    QCOMPARE(f.prompts.questions.size(), 1);
  }

  void damagedHexIsNotAskedAboutOnceItIsGone() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    const QString path = writeFile(f.dir.filePath("app.hex"), kDamaged);
    w.openCodeFile(path);
    // Mended on disk: the reload before the download reads it whole.
    w.left()->autoReload->setChecked(true);
    writeFile(path, kRecords + kEnd);
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.prompts.questions.isEmpty(), qPrintable(f.prompts.questions.join('|') + f.log()));
    // Damaged again, but the buffer no longer holds it after a clear and a good file.
    writeFile(path, kDamaged);
    w.left()->autoReload->setChecked(false);
    w.openCodeFile(path);
    QTest::mouseClick(w.codePage()->clear, Qt::LeftButton);
    w.openCodeFile(writeFile(f.dir.filePath("good.bin"), QByteArray("\x02\x00\x03", 3)));
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY(f.prompts.questions.isEmpty());
  }

  void repeatModeRefusesADamagedHex() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    w.openCodeFile(writeFile(f.dir.filePath("app.hex"), kDamaged));
    w.left()->reProgram->click();
    QVERIFY(!w.busy());
    QVERIFY(f.prompts.questions.isEmpty());
    QCOMPARE(f.bench.opens.load(), 0);
    QVERIFY(f.log().contains(QStringLiteral("nothing is downloaded in repeat mode")));
  }

  // The file turns damaged between two chips: the next chip is not programmed, the run ends.
  void repeatModeStopsWhenTheNextChipsFileIsDamaged() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    w.left()->repeatDelay->setCurrentIndex(0);
    w.left()->autoReload->setChecked(true);
    const QString path = writeFile(f.dir.filePath("app.hex"), kRecords + kEnd);
    w.openCodeFile(path);
    f.bench.holdCountdownAfter = 1;
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->reProgram->click();
    QTRY_VERIFY2_WITH_TIMEOUT(f.bench.clock.gate.reached(), qPrintable(f.log()), 20000);
    QTRY_COMPARE(w.passTimes(), 1);
    writeFile(path, kDamaged);
    f.bench.clock.gate.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(f.bench.opens.load(), 1);
    QCOMPARE(w.passTimes(), 1);
    QVERIFY(f.prompts.questions.isEmpty());
    QVERIFY(f.log().contains(QStringLiteral("nothing is downloaded in repeat mode")));
    QVERIFY(!w.busy());
  }

  // A compiler that has written half of its output: no download until the file is whole.
  void fileWatchWaitsForAWholeFile() {
    WindowFixture f;
    MainWindow& w = f.open();
    const QString path = writeFile(f.dir.filePath("build.hex"), kRecords + kEnd);
    w.left()->listenModify->click();
    w.openCodeFile(path);
    writeFile(path, kRecords.left(20), 5);
    QTRY_VERIFY_WITH_TIMEOUT(f.log().contains(QStringLiteral("does not read whole yet")), 4000);
    QTest::qWait(1200);
    QVERIFY(f.runner.started.empty());
    QCOMPARE(f.log().count(QStringLiteral("does not read whole yet")), 1);  // said once
    writeFile(path, QByteArray(":0200000055AAFF\n") + kEnd, 10);
    QTRY_COMPARE_WITH_TIMEOUT(f.runner.started.size(), size_t{1}, 4000);
    QCOMPARE(w.buffers().code.bytes, (std::vector<uint8_t>{0x55, 0xAA}));
  }

  void passTimesIsOnDiskAsSoonAsItChanges() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.setPassTimes(5);
    QCOMPARE(stored(f.iniPath(), "Main_PassTimes").toInt(), 5);
    f.prompts.answer = true;
    QTest::mouseClick(w.right()->reset, Qt::LeftButton);
    QCOMPARE(stored(f.iniPath(), "Main_PassTimes").toInt(), 0);

    // A chip programmed through the worker counts on disk before the window goes.
    DownloadFixture d(modelNamed(kModel));
    MainWindow& dw = d.open();
    dw.openCodeFile(d.writeFile("code.bin", randomBytes(500, 3)));
    QVERIFY(d.clickAndWait(dw.left()->download));
    QCOMPARE(stored(d.iniPath(), "Main_PassTimes").toInt(), 1);
  }

  void codeDialogsOfferSdccOutput() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.selectModelByKey(modelNamed(kModel).key());
    QTest::mouseClick(w.left()->openCode, Qt::LeftButton);
    QString shown = QString::fromStdString(dialogFilter(f.prompts.openFilter));
    QVERIFY2(shown.startsWith(QStringLiteral("Intel Hex/Binary (*.hex *.ihx *.bin)")),
             qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("(*.vor)")));
    QTest::mouseClick(w.left()->openEeprom, Qt::LeftButton);
    shown = QString::fromStdString(dialogFilter(f.prompts.openFilter));
    QVERIFY2(shown.startsWith(QStringLiteral("Intel Hex/Binary (*.hex *.ihx *.bin)")),
             qPrintable(shown));
    // An .ihx file is read as HEX by its contents.
    w.openCodeFile(writeFile(f.dir.filePath("main.ihx"), kRecords + kEnd));
    QCOMPARE(w.buffers().code.bytes.size(), size_t{7});
  }

  void recentFilesAreKeptAndGoneOnesDropped() {
    WindowFixture f;
    QStringList paths;
    {
      MainWindow& w = f.open();
      for (int i = 0; i < kRecentFileCount + 1; ++i) {
        paths << writeFile(f.dir.filePath(QStringLiteral("app%1.bin").arg(i)), QByteArray(1, 'x'));
        w.openCodeFile(paths.back());
      }
      w.openCodeFile(paths[3]);                       // again: moves to the top, no second entry
      w.openCodeFile(f.dir.filePath("missing.bin"));  // not loaded: not listed
      const std::vector<std::string>& files = w.recentFiles()->files();
      QCOMPARE(files.size(), size_t(kRecentFileCount));
      QCOMPARE(files.front(), paths[3].toStdString());
      QCOMPARE(files[1], paths[kRecentFileCount].toStdString());
      QVERIFY(std::find(files.begin(), files.end(), paths[0].toStdString()) == files.end());
      QCOMPARE(entryTexts(w.recentFiles()->menu()).first(), QStringLiteral("&1  app3.bin"));
    }
    f.close();
    QCOMPARE(stored(f.iniPath(), "Main_RecentFile0").toString(), paths[3]);

    // A new window reads them back; a file deleted meanwhile is dropped with a message.
    MainWindow& w = f.open();
    QCOMPARE(w.recentFiles()->files().size(), size_t(kRecentFileCount));
    QVERIFY(QFile::remove(paths[kRecentFileCount]));
    f.prompts.messages.clear();
    w.recentFiles()->choose(1);
    QCOMPARE(f.prompts.messages.size(), size_t{1});
    QVERIFY(f.prompts.messages.back().text.contains(paths[kRecentFileCount]));
    QCOMPARE(w.recentFiles()->files().size(), size_t(kRecentFileCount - 1));
    QVERIFY(stored(f.iniPath(), "Main_RecentFile5").toString().isEmpty());
    // An entry that is there opens as the code file; not while a download runs.
    w.setBusy(true);
    w.recentFiles()->choose(1);
    QVERIFY(w.buffers().code.sourcePath.empty());
    w.setBusy(false);
    w.recentFiles()->choose(1);
    QCOMPARE(w.buffers().code.sourcePath, w.recentFiles()->files().front());
  }

  void aTypedPortPathIsUsedAndKept() {
    WindowFixture f;
    f.ports = {{"ttyS0", "Serial port", "serial8250", false, false}};
    MainWindow& w = f.open();
    QComboBox* box = w.left()->port;
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-1a86_USB_Serial-if00-port0");
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), byId);
    QCOMPARE(QString::fromStdString(w.selectedPortLabel()), byId);
    QCOMPARE(portTargetOf(w.selectedPortLabel()).devicePath, byId.toStdString());
    // A cable plugged in: the list is refilled, the typed path stays.
    f.ports.push_back({"ttyUSB0", "USB Serial ch341", "ch341", true, true});
    w.ports()->poll();
    QCOMPARE(box->count(), 2);
    QCOMPARE(QString::fromStdString(w.selectedPortLabel()), byId);
    // Choosing an entry of the list ends it.
    box->setCurrentIndex(0);
    emit box->activated(0);
    QVERIFY(w.ports()->typedPath().isEmpty());
    w.ports()->poll();
    f.ports.pop_back();
    w.ports()->poll();
    QCOMPARE(w.selectedPortLabel(), std::string("Serial port (ttyS0)"));
  }

  void theWorkerOpensTheTypedPath() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    const QString byId = QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R-if00-port0");
    w.left()->port->lineEdit()->selectAll();
    QTest::keyClicks(w.left()->port->lineEdit(), byId);
    QVERIFY(f.clickAndWait(w.left()->checkMcu));
    QCOMPARE(f.bench.lastPath, byId.toStdString());
  }

  void debugConsoleIsItsOwnWindow() {
    WindowFixture f;
    MainWindow& w = f.open();
    DebugConsoleWindow* console = w.debugConsole();
    QVERIFY(!console->isVisible());
    QCOMPARE(w.menus()->debugToggle->shortcut(), QKeySequence("Ctrl+Shift+D"));
    w.menus()->debugToggle->trigger();
    QVERIFY(w.debugMode());
    QVERIFY(console->isVisible());
    QVERIFY(console->isWindow());
    QVERIFY(
        console->findChild<QLabel*>()->text().contains(QStringLiteral("SET Variable AS Value")));
    // The path field stays the code path.
    QVERIFY(w.right()->pathField->isReadOnly());
    console->input()->setText(QStringLiteral("SET Isp7FSize AS 3"));
    QTest::keyClick(console->input(), Qt::Key_Return);
    QCOMPARE(w.debugVariables().isp7FSize, 3);
    QVERIFY(console->output().contains(QStringLiteral("> SET Isp7FSize AS 3\nIsp7FSize : 1 -> 3")));
    QVERIFY(f.log().endsWith(QStringLiteral("Isp7FSize : 1 -> 3\n")));
    w.setLanguage(Language::Chinese);
    QCOMPARE(console->windowTitle(), QStringLiteral("调试控制台"));
    w.setLanguage(Language::English);
    // Closing it ends debug mode; during a download it stays.
    w.setBusy(true);
    console->reject();
    QVERIFY(console->isVisible());
    QVERIFY(w.debugMode());
    w.setBusy(false);
    console->reject();
    QVERIFY(!console->isVisible());
    QVERIFY(!w.debugMode());
    QVERIFY(f.log().endsWith(QStringLiteral("\nDebug : OFF\n")));
  }

  void helpSaysThatACodeFileDownloadsAtOnce() {
    const ModelTable& models = ModelTable::shipped();
    for (const char* word : {"--help", "-h"}) {
      const GuiArguments args = parseGuiArguments({QStringLiteral("vorisp-gui"), word}, models);
      QVERIFY(args.help);
      QVERIFY(args.error.isEmpty());
    }
    const QString en = guiHelp(Language::English);
    QVERIFY(en.startsWith(guiUsage()));
    QVERIFY(en.contains(QStringLiteral("download starts at once")));
    QVERIFY(en.contains(QStringLiteral("--simulate")));
    QVERIFY(guiHelp(Language::Chinese).contains(QStringLiteral("立即开始下载")));
  }
};

QTEST_MAIN(WindowInputsTest)
#include "window_inputs_test.moc"
