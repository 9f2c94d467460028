// The window on real screens: at 1024x600, 1366x768 and 1920x1080, in English and in Chinese,
// it opens within the screen's free area and takes a fair share of it, keeps the geometry the
// user left it in, and on no page is a caption cut off: every label, box, value and button gets
// the room its text needs, nothing reaches out of its parent or the window, no group is squeezed
// (pages that do not fit scroll), option labels that wrap do not run into the next row, and the
// tab rows scroll instead of squeezing their captions.
//
// Each screen size is a real X server: the test starts Xvfb (from PATH) at that size, runs its
// own binary against it with the xcb platform, and ends the server again. The fonts are the
// ones FONTCONFIG_FILE names (CMake runs the test once with a pinned set and once with the set
// a Debian desktop commonly has); VOR_LAYOUT_FONT_FILES lists what that set needs installed.
// The child saves screenshots of every page under the build tree
// (tests/screenshots/<font set>/), for a reviewer to look at.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "LayoutChecks.h"
#include "WindowFixture.h"
#include "app/BufferPage.h"
#include "app/LeftColumn.h"
#include "app/RightPart.h"
#include "app/StatusLine.h"
#include "gui/DialogFont.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"
#include "model/ModelTable.h"
#include "options/ui/OptionPanel.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kScreenVariable = "VOR_LAYOUT_SCREEN";

const char* languageName(Language lang) {
  return lang == Language::Chinese ? "zh" : "en";
}

// The font set's name: the folder of its fonts.conf.
QString fontSetName() {
  const QString file = qEnvironmentVariable("FONTCONFIG_FILE");
  return file.isEmpty() ? QStringLiteral("system") : QFileInfo(file).dir().dirName();
}

QString screenshotDir() {
  const QString dir =
      QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/") + fontSetName();
  QDir().mkpath(dir);
  return dir;
}

// Every page of one tab control, shown in turn; a tool page is built when first shown.
QStringList problemsOnEveryPage(MainWindow& w, QTabWidget* tabs, const char* side, bool screenshots,
                                Language lang) {
  QStringList problems;
  for (int i = 0; i < tabs->count(); ++i) {
    tabs->setCurrentIndex(i);
    QCoreApplication::processEvents();
    QTest::qWait(20);
    const QString caption = tabs->tabText(i);
    for (const QString& problem : layoutProblems(&w))
      problems << QStringLiteral("[%1] %2").arg(caption, problem);
    if (screenshots) {
      const QString name = QStringLiteral("%1/page_%2_%3_%4.png")
                               .arg(screenshotDir(), QLatin1String(side))
                               .arg(tabs->tabBar()->tabData(i).toInt(), 2, 10, QLatin1Char('0'))
                               .arg(QLatin1String(languageName(lang)));
      if (!w.grab().save(name)) problems << QStringLiteral("cannot save ") + name;
    }
  }
  return problems;
}

// A window as at a real start: nothing resizes it after it has placed itself.
struct StartedWindow {
  QTemporaryDir dir;
  std::unique_ptr<SettingsStore> settings;
  FakePrompts prompts;
  RecordingRunner runner;
  std::unique_ptr<MainWindow> window;

  MainWindow& open() {
    settings = std::make_unique<SettingsStore>(dir.filePath(QStringLiteral("settings.ini")));
    window = std::make_unique<MainWindow>(*settings, prompts);
    window->setDownloadRunner(&runner);
    window->ports()->setPortSource([] {
      return std::vector<PortEntry>{{"ttyUSB0", "USB-Serial Controller D", "pl2303", true, true}};
    });
    window->show();
    window->start();
    if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window did not appear");
    return *window;
  }
  void close() { window.reset(); }
};

}  // namespace

Q_DECLARE_METATYPE(vor::Language)

// The checks, run inside one X server of one size.
class LayoutOnScreen : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void theScreenIsTheOneAskedFor() {
    const QSize asked = QSize(qEnvironmentVariable(kScreenVariable).section('x', 0, 0).toInt(),
                              qEnvironmentVariable(kScreenVariable).section('x', 1, 1).toInt());
    QCOMPARE(QGuiApplication::primaryScreen()->size(), asked);
  }

  void firstStartFitsAndCutsNothingOff_data() {
    QTest::addColumn<Language>("lang");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Chinese") << Language::Chinese;
  }
  void firstStartFitsAndCutsNothingOff() {
    QFETCH(Language, lang);
    setCurrentLanguage(lang);
    StartedWindow s;
    MainWindow& w = s.open();
    const QRect room = w.screen()->availableGeometry();
    QVERIFY2(room.contains(w.frameGeometry()),
             qPrintable(QStringLiteral("window %1x%2 on a free area of %3x%4")
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    // A first start uses the screen: not a small window in the middle of a large one.
    QVERIFY2(w.frameGeometry().width() * 10 >= room.width() * 7 &&
                 w.frameGeometry().height() * 10 >= room.height() * 8,
             qPrintable(QStringLiteral("window %1x%2 on a free area of %3x%4")
                            .arg(w.frameGeometry().width())
                            .arg(w.frameGeometry().height())
                            .arg(room.width())
                            .arg(room.height())));
    w.codePage()->view->setData(std::vector<uint8_t>(0x300, 0x5A));
    QTest::qWait(50);
    const QString name = QStringLiteral("%1/layout_%2x%3_%4.png")
                             .arg(screenshotDir())
                             .arg(room.width())
                             .arg(room.height())
                             .arg(QLatin1String(languageName(lang)));
    QVERIFY(w.grab().save(name));
    const QStringList problems = layoutProblems(&w);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // Every family's option page in both languages: labels that wrap keep to their rows.
  void everyOptionPageFits_data() {
    QTest::addColumn<Language>("lang");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Chinese") << Language::Chinese;
  }
  void everyOptionPageFits() {
    QFETCH(Language, lang);
    setCurrentLanguage(lang);
    StartedWindow s;
    MainWindow& w = s.open();
    std::set<int> families;
    QStringList problems;
    for (const ModelRecord& row : ModelTable::shipped().rows()) {
      if (!families.insert(row.family()).second) continue;
      if (w.selectModelByKey(row.key()) < 0) continue;
      QCoreApplication::processEvents();
      for (const QString& problem : layoutProblems(w.optionPanel()))
        problems << QString::fromStdString(row.name) + ": " + problem;
    }
    QVERIFY2(families.size() > 1, "no model families");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // Every page of both tab controls, as the first start shows them; at 1366x768 each page is
  // also saved as a picture.
  void everyPageFits_data() {
    QTest::addColumn<Language>("lang");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Chinese") << Language::Chinese;
  }
  void everyPageFits() {
    QFETCH(Language, lang);
    setCurrentLanguage(lang);
    StartedWindow s;
    MainWindow& w = s.open();
    const bool screenshots = qEnvironmentVariable(kScreenVariable) == QStringLiteral("1366x768");
    QStringList problems =
        problemsOnEveryPage(w, w.left()->optionTabs, "options", screenshots, lang);
    problems << problemsOnEveryPage(w, w.right()->bufferTabs, "tools", screenshots, lang);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  void geometryIsKeptAcrossStarts() {
    StartedWindow s;
    s.open().setGeometry(40, 30, 700, 450);
    QTest::qWait(20);
    const QRect left = s.window->geometry();
    s.close();
    MainWindow& again = s.open();
    QCOMPARE(again.geometry(), left);
  }

  // A geometry saved on a larger screen opens within this one.
  void geometryFromALargerScreenIsShrunk() {
    QWidget big;
    big.setGeometry(0, 0, 1900, 1060);
    StartedWindow s;
    {
      SettingsStore store(s.dir.filePath(QStringLiteral("settings.ini")));
      store.write(settings::kMainWindowGeometry, big.saveGeometry().toBase64().toStdString());
    }
    MainWindow& w = s.open();
    QVERIFY(w.screen()->availableGeometry().contains(w.frameGeometry()));
  }
};

// Runs the checks once per screen size, each against its own Xvfb.
class WindowLayoutTest : public QObject {
  Q_OBJECT

 private slots:
  void layoutOnScreen_data() {
    QTest::addColumn<QString>("screen");
    QTest::newRow("1024x600") << QStringLiteral("1024x600");
    QTest::newRow("1366x768") << QStringLiteral("1366x768");
    QTest::newRow("1920x1080") << QStringLiteral("1920x1080");
  }
  void layoutOnScreen() {
    QFETCH(QString, screen);
    // A font set that is not installed would make the test check other fonts than it says.
    for (const QString& file :
         qEnvironmentVariable("VOR_LAYOUT_FONT_FILES").split(';', Qt::SkipEmptyParts)) {
      QVERIFY2(QFileInfo::exists(file),
               qPrintable(file + QStringLiteral(" is missing (scripts/setup --test installs it)")));
    }
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) QSKIP("Xvfb is not installed (scripts/setup installs it)");

    // -displayfd: the server takes a free display and writes its number to our pipe.
    QProcess server;
    server.setProgram(xvfb);
    server.setArguments({QStringLiteral("-displayfd"), QStringLiteral("1"),
                         QStringLiteral("-screen"), QStringLiteral("0"), screen + "x24",
                         QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.start();
    QVERIFY2(server.waitForStarted(10000), "Xvfb did not start");
    struct Stop {
      QProcess& p;
      ~Stop() {
        p.terminate();
        if (!p.waitForFinished(5000)) {
          p.kill();
          p.waitForFinished(5000);
        }
      }
    } stop{server};
    QByteArray display;
    for (int i = 0; i < 100 && !display.contains('\n'); ++i) {
      server.waitForReadyRead(100);
      display += server.readAllStandardOutput();
    }
    display = display.trimmed();
    QVERIFY2(!display.isEmpty(), "Xvfb named no display");

    QProcess checks;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":") + QString::fromLatin1(display));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kScreenVariable), screen);
    env.remove(QStringLiteral("XAUTHORITY"));
    checks.setProcessEnvironment(env);
    checks.setProcessChannelMode(QProcess::MergedChannels);
    checks.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(checks.waitForStarted(10000));
    const bool ended = checks.waitForFinished(240000);
    const QByteArray output = checks.readAll();
    std::fputs(output.constData(), stdout);
    QVERIFY2(ended, "the checks did not end");
    QCOMPARE(checks.exitStatus(), QProcess::NormalExit);
    QCOMPARE(checks.exitCode(), 0);
  }
};

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsSet(kScreenVariable)) {
    QApplication app(argc, argv);
    // As the program does at start: every widget is made with the dialog font.
    QApplication::setFont(dialogFont());
    std::printf("fonts: %s, dialog font %s\n", qPrintable(fontSetName()),
                qPrintable(dialogFont().family()));
    LayoutOnScreen checks;
    return QTest::qExec(&checks, argc, argv);
  }
  QCoreApplication app(argc, argv);
  WindowLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_layout_test.moc"
