// What the window says about a download and in which language: the result banner under the
// log and the status bar (from the summary of a run, and through the real worker against the
// simulated chip), the language kept across starts, and the panes of each language free of the
// other's text.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "DownloadFixture.h"
#include "WindowFixture.h"
#include "app/LeftColumn.h"
#include "app/ResultBanner.h"
#include "app/RunSummary.h"
#include "app/StatusLine.h"
#include "app/TabTables.h"
#include "app/TextPages.h"
#include "gui/Language.h"
#include "options/ui/OptionPanel.h"

using namespace vor;
using namespace vor::test;

namespace {

// One character from U+4E00 to U+9FFF is enough, so a mixed text such as a Chinese sentence
// holding a model name counts as Chinese. Chinese punctuation alone lies outside the range and
// does not.
bool hasChinese(const QString& text) {
  return std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() >= 0x4E00 && c.unicode() <= 0x9FFF; });
}

// Words, not units or hexadecimal numbers ("MHz", "001F00H").
bool hasWords(const QString& text) {
  // The anchors make the whole trimmed text match: "001F00H" is neutral, but "2400-115200 baud" is
  // not and goes on to the letter test.
  static const QRegularExpression neutral(QStringLiteral("^([0-9A-F]+H|MHz)$"));
  // QChar::isLetter() is also true for Chinese characters. The limit below 0x80 keeps them from
  // counting as words here.
  return !neutral.match(text.trimmed()).hasMatch() &&
         std::any_of(text.begin(), text.end(),
                     [](QChar c) { return c.unicode() < 0x80 && c.isLetter(); });
}

// The result is Timeout whatever the cause. A row that needs another result, such as WrongModel,
// passes it to summarizeRun() through the LoopOutcome instead.
SessionReport failedAt(SessionStage stage, FailureCause cause) {
  SessionReport r;
  r.stage = stage;
  r.cause = cause;
  r.result = StepResult::Timeout;
  return r;
}

// Every text the window shows, from labels, buttons, tab captions and text pages.
QStringList shownTexts(MainWindow& w) {
  // findChildren() searches the whole widget tree and does not ask for visibility, so labels on
  // tabs behind the front one are collected too. Menu actions are not among the kinds searched.
  QStringList texts;
  for (QLabel* label : w.findChildren<QLabel*>()) texts << label->text();
  for (QAbstractButton* button : w.findChildren<QAbstractButton*>()) texts << button->text();
  for (QTabBar* bar : w.findChildren<QTabBar*>()) {
    for (int i = 0; i < bar->count(); ++i) texts << bar->tabText(i);
  }
  for (TextPage* page : w.findChildren<TextPage*>()) {
    // Must come before text(), so that a page nobody has opened yet still contributes its text.
    page->ensureLoaded();
    texts << page->text();
  }
  StatusLine* status = w.statusLine();
  texts << status->portText() << status->modelText() << status->baudText() << status->resultText()
        << status->passText();
  // In Qt a null QString equals an empty one, so this drops every empty text, and the count of
  // texts at the end of the language test means something.
  texts.removeAll(QString());
  return texts;
}

}  // namespace

// QTest keeps the columns of a data table in QVariants, which needs these types declared to the
// meta-type system, outside any namespace and before addColumn() or QFETCH uses them.
Q_DECLARE_METATYPE(vor::Language)
Q_DECLARE_METATYPE(vor::RunSummary)
Q_DECLARE_METATYPE(vor::ResultTone)

class WindowResultTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and again before each data row, so a test that ends in Chinese
  // cannot change the English texts the next one expects.
  void init() { setCurrentLanguage(Language::English); }

  // The tone is compared exactly, while banner and status are fragments that have to occur
  // somewhere in the English texts.
  void summaryOfARun_data() {
    QTest::addColumn<RunSummary>("run");
    QTest::addColumn<ResultTone>("tone");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("status");

    // The outcome is taken by value and its last result overwritten, so a row sets only the other
    // fields, such as trimFailed, and names the result once.
    const auto run = [](StepResult result, SessionReport report = {}, LoopOutcome outcome = {}) {
      outcome.last = result;
      return summarizeRun(outcome, report);
    };
    QTest::newRow("complete") << run(StepResult::Success) << ResultTone::Success << "Complete"
                              << "Complete";
    QTest::newRow("check only") << run(StepResult::CheckOnlyDone) << ResultTone::Success
                                << "Complete"
                                << "Complete";
    SessionReport powerCycle;
    powerCycle.powerCycleNeeded = true;
    QTest::newRow("complete, power-cycle")
        << run(StepResult::Success, powerCycle) << ResultTone::Success << "power-cycle the chip now"
        << "Complete";
    QTest::newRow("handshake time-out")
        << run(StepResult::Timeout, failedAt(SessionStage::Handshake, FailureCause::Timeout))
        << ResultTone::Failure << "handshake: no answer within the time-out (is the target powered"
        << "handshake: no answer within the time-out";
    // Same cause as the handshake row, but at a later stage and with a rate in the report: the
    // banner has to name 921600. The closing bracket in the expected fragment leaves no room for
    // an option name after the advice.
    SessionReport fast = failedAt(SessionStage::Programming, FailureCause::Timeout);
    fast.baud = 921600;
    QTest::newRow("no answer at a fast rate, no command-line option named")
        << run(StepResult::Timeout, fast) << ResultTone::Failure
        << "no answer at 921600 baud: choose a lower maximum baud rate)"
        << "programming";
    SessionReport wrong = failedAt(SessionStage::Identification, FailureCause::WrongModel);
    wrong.chosenModel = "M8-60K-E2K";
    wrong.detectedModel = "M6a-4K-E4K-L";
    QTest::newRow("wrong model names both")
        << run(StepResult::WrongModel, wrong) << ResultTone::Failure
        << "M8-60K-E2K was chosen, the chip is M6a-4K-E4K-L"
        << "wrong model";
    // A session that reported no cause is never shown as complete.
    QTest::newRow("time-out without a report")
        << run(StepResult::Timeout) << ResultTone::Failure << "no answer within the time-out"
        << "no answer";
    QTest::newRow("port lost without a report")
        << run(StepResult::PortLost) << ResultTone::Failure << "the serial port was lost"
        << "the serial port was lost";
    // The last result of this row is Success, yet Failure is expected: the trim flag has to
    // outweigh the result.
    LoopOutcome trim;
    trim.trimFailed = true;
    QTest::newRow("trim off the tolerance")
        << run(StepResult::Success, {}, trim) << ResultTone::Failure << "frequency trim error"
        << "frequency trimming";
    QTest::newRow("stopped") << run(StepResult::Terminated) << ResultTone::Stopped
                             << "stopped by the user"
                             << "Stopped";
    // A stop during the countdown must not hide the chips already done: the tone is Stopped, but
    // the banner still counts the 3 successes.
    LoopOutcome between;
    between.successes = 3;
    between.stoppedInCountdown = true;
    QTest::newRow("stopped between chips")
        << run(StepResult::Terminated, {}, between) << ResultTone::Stopped << "3 complete"
        << "Stopped";
  }
  void summaryOfARun() {
    QFETCH(RunSummary, run);
    QFETCH(ResultTone, tone);
    QFETCH(QString, banner);
    QFETCH(QString, status);
    QCOMPARE(toneOf(run), tone);
    const QString shown = QString::fromStdString(bannerText(run).en);
    QVERIFY2(shown.contains(banner), qPrintable(shown));
    const QString brief = QString::fromStdString(shortResultText(run).en);
    QVERIFY2(brief.contains(status), qPrintable(brief));
    // Only the presence of Chinese is checked, so a row fails when its translation is absent or
    // was left in English, not when the wording changes.
    QVERIFY(hasChinese(QString::fromStdString(bannerText(run).zh)));
  }

  void bannerAndStatusFollowTheRunAndTheLanguage() {
    WindowFixture f;
    MainWindow& w = f.open();
    ResultBanner* banner = w.right()->banner;
    QVERIFY(!banner->isVisible());
    QVERIFY(w.statusLine()->resultText().contains("none yet"));

    LoopOutcome outcome;
    outcome.last = StepResult::Timeout;
    w.showRunResult(
        summarizeRun(outcome, failedAt(SessionStage::Handshake, FailureCause::Timeout)));
    // isVisible() is true only when all parents are shown as well, so this check also relies on
    // the window being open.
    QVERIFY(banner->isVisible());
    QCOMPARE(banner->tone(), ResultTone::Failure);
    QVERIFY(banner->text().startsWith("handshake: no answer"));
    QVERIFY(w.statusLine()->resultText().contains("handshake"));

    // No new result is passed in between: the window has to put the result it already shows into
    // the other language.
    w.setLanguage(Language::Chinese);
    QVERIFY(banner->text().startsWith(QStringLiteral("握手")));
    QVERIFY(w.statusLine()->resultText().startsWith(QStringLiteral("上次")));
    w.setLanguage(Language::English);

    // The next run starts: the old result goes, the hint of the waiting session shows.
    w.setBusy(true);
    QVERIFY(!banner->isVisible());
    w.showWaitingHint(kPowerCycleHint.en);
    QCOMPARE(w.statusLine()->hintText(), QString::fromUtf8(kPowerCycleHint.en.data()));
    outcome.last = StepResult::Success;
    w.setBusy(false);
    w.showRunResult(summarizeRun(outcome, {}));
    // Checked after both setBusy(false) and showRunResult(), so it proves the hint is gone by
    // then, not which of the two cleared it.
    QCOMPARE(w.statusLine()->hintText(), QString());
    QCOMPARE(banner->tone(), ResultTone::Success);
    QCOMPARE(banner->text(), QStringLiteral("Complete"));
  }

  void statusBarShowsPortModelBaudAndCount() {
    WindowFixture f;
    // Set before open(), so that the window's first scan can already find the port.
    f.ports = {{"ttyUSB0", "USB Serial ch341 (ttyUSB0)", "ch341", true, true}};
    MainWindow& w = f.open();
    StatusLine* status = w.statusLine();
    // The list is refilled on a scan; the bar follows once the scan is done.
    QTRY_VERIFY(status->portText().contains("ttyUSB0"));
    QVERIFY(status->modelText().contains(QString::fromStdString(w.currentModel()->name)));
    QCOMPARE(status->baudText(), QStringLiteral("2400-115200 baud"));
    // Only the upper end of the range may change: 115200 becomes 57600 and 2400 stays.
    w.left()->maxBaud->setCurrentIndex(8);
    QCOMPARE(status->baudText(), QStringLiteral("2400-57600 baud"));
    w.setPassTimes(7);
    QCOMPARE(status->passText(), QStringLiteral("PassTimes 7"));
    // The second condition keeps to models in the window's own list. A row outside it could not be
    // selected below.
    const ModelRecord& other = firstRow([&](const ModelRecord& r) {
      return r.name != w.currentModel()->name && w.models().indexOfKey(r.key()) >= 0;
    });
    QVERIFY(w.selectModelByKey(other.key()) >= 0);
    QVERIFY(status->modelText().contains(QString::fromStdString(other.name)));
  }

  // Through the real worker: a download shows green, a chip that does not answer shows the
  // power-cycle hint while the handshake waits, and Stop then shows grey.
  void realDownloadsReachTheBannerAndTheStatusBar() {
    DownloadFixture f(modelNamed("M8-60K-E2K"));
    MainWindow& w = f.open();
    w.openCodeFile(f.writeFile("code.bin", std::vector<uint8_t>(600, 0x12)));
    QVERIFY(f.clickAndWait(w.left()->download));
    QCOMPARE(w.right()->banner->tone(), ResultTone::Success);
    QVERIFY(w.statusLine()->resultText().contains("Complete"));
    QCOMPARE(w.statusLine()->passText(), QStringLiteral("PassTimes 1"));

    // The first download is already over, so a start at 2 leaves it untouched and silences the
    // next one.
    f.bench.silentFrom = 2;
    // Made after the first download and before the click, so it counts the end of the second run
    // only and cannot miss it.
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->download->click();
    // Waiting for the hint before pressing Stop makes sure the handshake is really waiting, so the
    // stop hits that state and not a session still starting.
    QTRY_VERIFY_WITH_TIMEOUT(!w.statusLine()->hintText().isEmpty(), 10000);
    QCOMPARE(w.statusLine()->hintText(), QString::fromUtf8(kPowerCycleHint.en.data()));
    w.left()->stop->click();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(w.right()->banner->tone(), ResultTone::Stopped);
    QCOMPARE(w.statusLine()->hintText(), QString());
    // Still 1: the stopped run neither adds to the count nor resets it.
    QCOMPARE(w.statusLine()->passText(), QStringLiteral("PassTimes 1"));
  }

  // With -1 the locale decides; a stored 0 (English) or 1 (Chinese) wins even against the opposite
  // locale. The window then has to store the same numbers as soon as the language is set.
  void chosenLanguageIsKept() {
    QCOMPARE(startLanguage(-1, "zh_CN.UTF-8"), Language::Chinese);
    QCOMPARE(startLanguage(-1, "en_US.UTF-8"), Language::English);
    QCOMPARE(startLanguage(1, "en_US.UTF-8"), Language::Chinese);
    QCOMPARE(startLanguage(0, "zh_CN.UTF-8"), Language::English);
    WindowFixture f;
    f.open().setLanguage(Language::Chinese);
    QCOMPARE(f.settings->read(settings::kMainLanguage), 1);
    f.window->setLanguage(Language::English);
    QCOMPARE(f.settings->read(settings::kMainLanguage), 0);
  }

  // English panes carry no Chinese; in Chinese every text with words is Chinese (model names,
  // product and format names such as SDCC and HEX, numbers and the other language's menu entry
  // aside).
  void eachLanguageShowsOnlyItsOwnTexts_data() {
    QTest::addColumn<Language>("lang");
    QTest::newRow("English") << Language::English;
    QTest::newRow("Chinese") << Language::Chinese;
  }
  void eachLanguageShowsOnlyItsOwnTexts() {
    QFETCH(Language, lang);
    // Set before the window is built, so this tests texts made in the language from the start, not
    // texts switched later.
    setCurrentLanguage(lang);
    WindowFixture f;
    f.ports = {{"ttyUSB0", "USB Serial ch341 (ttyUSB0)", "ch341", true, true}};
    MainWindow& w = f.open();
    const QString model = QString::fromStdString(w.currentModel()->name);
    QStringList wrong;
    QStringList texts = shownTexts(w);
    texts << f.log();
    for (const QString& text : texts) {
      // Names that stay as they are in Chinese: the model, the compiler, the file format.
      const bool productName =
          text == model || text == QStringLiteral("SDCC") || text == QStringLiteral("HEX");
      // English fails on a single Chinese character. Chinese fails only on a text with Latin words
      // and no Chinese at all: "Complete" would be reported, a Chinese sentence containing "baud"
      // would not.
      if (lang == Language::English ? hasChinese(text)
                                    : hasWords(text) && !hasChinese(text) && !productName) {
        wrong << text.left(60);
      }
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    // Without this the test would also pass if no texts were found, since the loop would have
    // nothing to reject.
    QVERIFY(shownTexts(w).size() > 30);
  }

  // Only built pages have tabs, and the code buffer is in front at the first start.
  void onlyBuiltPagesHaveTabs() {
    WindowFixture f;
    MainWindow& w = f.open();
    QCOMPARE(w.right()->bufferTabs->currentIndex(), w.bufferTabIndex(buffer_pages::kCode));
    // Page numbers are not tab positions: bufferTabIndex() translates them and gives -1 for a page
    // without a tab.
    QCOMPARE(w.bufferTabIndex(buffer_pages::kWebSite), -1);
    for (int page : {buffer_pages::kCode, buffer_pages::kNotice, buffer_pages::kRevisions,
                     buffer_pages::kComHelper, buffer_pages::kPackage, buffer_pages::kDemo,
                     buffer_pages::kHeader, buffer_pages::kSelection, buffer_pages::kKeil}) {
      QVERIFY(w.bufferTabIndex(page) >= 0);
    }
    QCOMPARE(w.optionTabIndex(option_pages::kHardwareOptions), 0);
    // Every option page is built now.
    for (int page : {option_pages::kAutoIncrement, option_pages::kEncryption,
                     option_pages::kPassword, option_pages::kRs485, option_pages::kOffline,
                     option_pages::kSelfDefine, option_pages::kUserFace}) {
      // Above 0 rules out both -1, no tab, and 0, the place of the hardware options.
      QVERIFY(w.optionTabIndex(page) > 0);
    }
    // The hardware options and the seven pages of the loop make 8, so an unexpected extra tab
    // fails here.
    QCOMPARE(w.left()->optionTabs->count(), 8);
  }
};

QTEST_MAIN(WindowResultTest)
#include "window_result_test.moc"
