// The desktop program as a process: it paints (the splash first), and a termination signal (a
// logout, Ctrl-C in its terminal) closes it as its close button does, also with a message box open,
// with its settings written out and no settings lock left behind for the next start to wait on.
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class WindowStartTest : public QObject {
  Q_OBJECT

 private slots:
  void terminationSignalsCloseTheWindowAndKeepItsSettings_data() {
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int{SIGTERM};
    QTest::newRow("SIGINT") << int{SIGINT};
    QTest::newRow("SIGHUP") << int{SIGHUP};
  }

  void terminationSignalsCloseTheWindowAndKeepItsSettings() {
    QFETCH(int, signal);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcess gui;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VORISP_REPORT_FIRST_PAINT", "1");
    env.insert("XDG_CONFIG_HOME", home.path());
    env.insert("XDG_DATA_HOME", home.path());
    gui.setProcessEnvironment(env);
    gui.start(QStringLiteral(VOR_GUI_PROGRAM), {});
    QVERIFY(gui.waitForStarted(10000));
    QByteArray out;
    while (!out.contains("first paint") && gui.waitForReadyRead(20000)) out += gui.readAll();
    QVERIFY2(out.contains("first paint"), out.constData());
    // The splash is on the screen before the window is built.
    QVERIFY2(
        out.contains("splash paint") && out.indexOf("splash paint") < out.indexOf("first paint"),
        out.constData());

    // Time for what the start shows after the first paint (the ports and permissions findings
    // in a message box on a machine without the udev rule): it must not keep the program up.
    QTest::qWait(500);
    QCOMPARE(::kill(static_cast<pid_t>(gui.processId()), signal), 0);
    QVERIFY(gui.waitForFinished(10000));
    QCOMPARE(gui.exitStatus(), QProcess::NormalExit);
    QCOMPARE(gui.exitCode(), 0);

    const QString ini = home.filePath("VORISP-VC6/VOR-ISP.ini");
    QFile settings(ini);
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // Written at exit only: the window's place on the screen.
    QVERIFY(settings.readAll().contains("Main_WindowGeometry"));
    QVERIFY(!QFile::exists(ini + ".lock"));
  }
};

QTEST_GUILESS_MAIN(WindowStartTest)
#include "window_start_test.moc"
