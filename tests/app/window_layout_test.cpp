// The window on small real screens: at 1366x768 and 1024x600, in English and in Chinese, it
// opens within the screen's free area, keeps the geometry the user left it in, and no caption
// is cut off: every label, box and button gets the room its text needs, nothing reaches out of
// its parent or the window, option labels that wrap do not run into the next row, and the tab
// rows scroll instead of squeezing their captions.
//
// Each screen size is a real X server: the test starts Xvfb (from PATH) at that size, runs its
// own binary against it with the xcb platform and the installed fonts, and ends the server
// again. The child saves screenshots under the build tree (tests/screenshots/layout_*.png).
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "WindowFixture.h"
#include "app/BufferPage.h"
#include "app/Language.h"
#include "app/LeftColumn.h"
#include "app/StatusLine.h"
#include "model/ModelTable.h"
#include "options/ui/OptionPanel.h"
#include "support/ui/HexEdit.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kScreenVariable = "VOR_LAYOUT_SCREEN";

QString nameOf(const QWidget* w) {
  QString text;
  if (auto* label = qobject_cast<const QLabel*>(w)) text = label->text();
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) text = button->text();
  return QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
      .arg(QLatin1String(w->metaObject()->className()), text.left(40))
      .arg(w->mapTo(w->window(), QPoint(0, 0)).x())
      .arg(w->mapTo(w->window(), QPoint(0, 0)).y())
      .arg(w->width())
      .arg(w->height());
}

// The content of a scroll area is meant to reach beyond its viewport.
bool scrolledContent(const QWidget* w) {
  const QWidget* parent = w->parentWidget();
  return parent != nullptr && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
         static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

bool showsText(const QWidget* w) {
  return qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
         qobject_cast<const QComboBox*>(w) || qobject_cast<const QLineEdit*>(w);
}

// Whether the widget's own text fits the place it got.
QString textProblem(const QWidget* w) {
  if (auto* label = qobject_cast<const QLabel*>(w)) {
    if (label->text().isEmpty()) return {};
    if (label->wordWrap()) {
      if (label->heightForWidth(label->width()) > label->height())
        return QStringLiteral("wrapped text needs %1 px of height")
            .arg(label->heightForWidth(label->width()));
      return {};
    }
    const QSize need = label->sizeHint();
    if (need.width() > label->width() || need.height() > label->height())
      return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    return {};
  }
  if (auto* button = qobject_cast<const QAbstractButton*>(w)) {
    if (button->text().isEmpty()) return {};
    const QSize need = button->sizeHint();
    if (need.width() > button->width() || need.height() > button->height())
      return QStringLiteral("needs %1x%2").arg(need.width()).arg(need.height());
    return {};
  }
  return {};
}

// Captions of a tab bar: each tab at least as wide as its caption, and a row longer than the
// bar scrolls.
QStringList tabProblems(const QTabBar* bar) {
  QStringList problems;
  const int space = bar->style()->pixelMetric(QStyle::PM_TabBarTabHSpace, nullptr, bar);
  int total = 0;
  for (int i = 0; i < bar->count(); ++i) {
    if (!bar->isTabVisible(i)) continue;
    const QRect r = bar->tabRect(i);
    total += r.width();
    const int need = bar->fontMetrics().horizontalAdvance(bar->tabText(i)) + space / 2;
    if (r.width() < need)
      problems << QStringLiteral("tab \"%1\" is %2 px wide, its caption needs %3")
                      .arg(bar->tabText(i))
                      .arg(r.width())
                      .arg(need);
  }
  if (total > bar->width() && !bar->usesScrollButtons())
    problems << QStringLiteral("a tab row wider than its bar does not scroll");
  return problems;
}

// Everything in the window that is cut off or out of place.
QStringList layoutProblems(QWidget* window) {
  QStringList problems;
  const QRect inWindow = window->rect();
  const QList<QWidget*> all = window->findChildren<QWidget*>();
  for (QWidget* w : all) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    const QRect mapped(w->mapTo(window, QPoint(0, 0)), w->size());
    const bool scrolled = scrolledContent(w);
    bool insideScroll = false;
    for (const QWidget* p = w; p != nullptr && p != window; p = p->parentWidget())
      insideScroll = insideScroll || scrolledContent(p);
    if (!insideScroll && !inWindow.contains(mapped))
      problems << nameOf(w) + QStringLiteral(": reaches out of the window");
    if (!scrolled && w->parentWidget() && !w->parentWidget()->rect().contains(w->geometry()))
      problems << nameOf(w) + QStringLiteral(": reaches out of its parent");
    if (const QString why = textProblem(w); !why.isEmpty()) problems << nameOf(w) + ": " + why;
    if (auto* bar = qobject_cast<QTabBar*>(w)) problems << tabProblems(bar);
  }
  // Texts that run into each other: visible siblings that overlap.
  std::set<QWidget*> parents;
  for (QWidget* w : all) {
    if (w->parentWidget()) parents.insert(w->parentWidget());
  }
  for (QWidget* parent : parents) {
    // A tab bar's own scroll arrows touch by Qt's design.
    if (qobject_cast<QTabBar*>(parent)) continue;
    QList<QWidget*> texts;
    for (QObject* child : parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isWindow() && w->isVisibleTo(window) && showsText(w)) texts << w;
    }
    for (qsizetype i = 0; i < texts.size(); ++i) {
      for (qsizetype j = i + 1; j < texts.size(); ++j) {
        if (texts[i]->geometry().intersects(texts[j]->geometry()))
          problems << nameOf(texts[i]) + QStringLiteral(" overlaps ") + nameOf(texts[j]);
      }
    }
  }
  return problems;
}

QString screenshotDir() {
  const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
  QDir().mkpath(dir);
  return dir;
}

const char* languageName(Language lang) {
  return lang == Language::Chinese ? "zh" : "en";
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
      return std::vector<PortEntry>{
          {"ttyUSB0", "USB-Serial Controller D (ttyUSB0)", "pl2303", true, true}};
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
    QTest::newRow("1366x768") << QStringLiteral("1366x768");
    QTest::newRow("1024x600") << QStringLiteral("1024x600");
  }
  void layoutOnScreen() {
    QFETCH(QString, screen);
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
    LayoutOnScreen checks;
    return QTest::qExec(&checks, argc, argv);
  }
  QCoreApplication app(argc, argv);
  WindowLayoutTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "window_layout_test.moc"
