// The calculator pages and the instruction page, offscreen: what they generate, copy and show in
// each language.
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "gui/Language.h"
#include "gui/QtText.h"
#include "gui/UserPrompts.h"
#include "tools/baud/BaudCalc.h"
#include "tools/baud/ui/BaudPage.h"
#include "tools/delay/DelayCalc.h"
#include "tools/delay/ui/DelayPage.h"
#include "tools/instructions/InstructionTable.h"
#include "tools/instructions/ui/InstructionPage.h"
#include "tools/timer/TimerCalc.h"
#include "tools/timer/ui/TimerPage.h"

namespace vor {
namespace {

// Checks the calculator pages by setting their fields, clicking a generate button and reading the
// output box. Expected text comes partly from calling the same generators directly and partly from
// fixed instructions, which also catch a change inside a generator. The prompts open no dialog:
// they collect messages, so a refused input shows up as one more entry while the old output must
// stay. After a language change each test calls applyTexts and looks for translated texts with the
// selections kept.
class RecordedPrompts final : public UserPrompts {
 public:
  QStringList messages;
  void message(QWidget*, Icon, const QString& caption, const QString& text) override {
    // Caption and text are joined into one string, so a test can tell which tool spoke by how the
    // message starts, such as "Delay Tool: ".
    messages << caption + ": " + text;
  }
  // Questions are answered with no, and the file choosers below return an empty name, so no test
  // can hang on a dialog.
  bool ask(QWidget*, const QString&, const QString&) override { return false; }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return {};
  }
};

// Turns a generator's std::string into a QString through uiText, so it can be compared with what
// the output box holds.
QString shown(const std::string& text) {
  return uiText(std::string_view(text));
}

}  // namespace

class ToolPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test and undoes the switch to Chinese that most of them end with.
  void init() { setCurrentLanguage(Language::English); }

  void delayPageStartsWithCAndWritesAssemblyOnRequest() {
    RecordedPrompts prompts;
    DelayPage page(prompts);
    QCOMPARE(page.frequency->currentText(), QStringLiteral("11.0592"));
    QCOMPARE(page.timingClass->currentText(), QStringLiteral("VOR-QC"));
    // Generated once at creation: 100 us at 11.0592 MHz in Keil C.
    QCOMPARE(page.output->toPlainText(),
             shown(generateDelay({"11.0592", "100", false, TimingClass::QC}, CodeLang::C51).text));
    page.interval->setText(QStringLiteral("1"));
    // Unit 1 is milliseconds, matching the true passed to generateDelay below.
    page.unit->setCurrentIndex(1);
    page.asmCode->click();
    QCOMPARE(page.output->toPlainText(),
             shown(generateDelay({"11.0592", "1", true, TimingClass::QC}, CodeLang::A51).text));
    // A literal from the expected code: the comparison above calls the generator on both sides and
    // would not notice if its result changed.
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("MOV 31H,#150")));
    // The SDCC box takes effect at the next click on the C button. __naked is an SDCC keyword that
    // Keil C doesn't know.
    page.sdcc->setChecked(true);
    page.cCode->click();
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("__naked")));
    page.copy->click();
    QCOMPARE(QGuiApplication::clipboard()->text(), page.output->toPlainText());
  }

  void delayPageClampsTheClockAndRefusesTooLongDelays() {
    RecordedPrompts prompts;
    DelayPage page(prompts);
    // A clock of 0 is raised to 1 when generating, and the corrected value is written back into
    // the box.
    page.frequency->setEditText(QStringLiteral("0"));
    page.cCode->click();
    QCOMPARE(page.frequency->currentText(), QStringLiteral("1"));
    const QString before = page.output->toPlainText();
    page.frequency->setEditText(QStringLiteral("40"));
    // 100000 ms at 40 MHz is 100 s, or 4,000,000,000 clocks, which the tool refuses. The output
    // from the click before must survive.
    page.interval->setText(QStringLiteral("100000"));
    page.unit->setCurrentIndex(1);
    page.asmCode->click();
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].startsWith(QStringLiteral("Delay Tool: ")));
    QCOMPARE(page.output->toPlainText(), before);
  }

  void delayPageLanguageRefreshKeepsSelections() {
    RecordedPrompts prompts;
    DelayPage page(prompts);
    page.unit->setCurrentIndex(1);
    // Both lists are moved to known entries first, so the checks after applyTexts show that
    // refreshing the texts does not lose the choice.
    page.timingClass->setCurrentIndex(0);
    QVERIFY(page.series->text().contains(QStringLiteral("M1")));
    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QCOMPARE(page.unit->currentText(), QStringLiteral("毫秒"));
    QCOMPARE(page.timingClass->currentText(), QStringLiteral("VOR-QA"));
    QCOMPARE(page.cCode->text(), QStringLiteral("生成C代码"));
    QVERIFY(page.series->text().startsWith(QStringLiteral("适用于如下系列:")));
    QVERIFY(page.windowTitle().startsWith(QStringLiteral("软件延时计算器")));
  }

  void timerPageFollowsTheTimerAndShowsTheDeviation() {
    RecordedPrompts prompts;
    TimerPage page(prompts);
    QCOMPARE(page.mode->currentIndex(), 4);
    QCOMPARE(page.clock->currentIndex(), 1);
    page.timer->setCurrentIndex(5);  // Timer2 of M1/M2: 12T only
    QCOMPARE(page.clock->currentIndex(), 0);
    QVERIFY(!page.clock->isEnabled());
    // Going back to a timer with a free clock choice enables the list again and returns it to
    // entry 1, instead of leaving it on the 12T forced by the other timer.
    page.timer->setCurrentIndex(0);
    QVERIFY(page.clock->isEnabled());
    QCOMPARE(page.clock->currentIndex(), 1);
    page.interval->setText(QStringLiteral("1"));
    page.unit->setCurrentIndex(1);
    page.clock->setCurrentIndex(0);
    page.asmCode->click();
    // At 11.0592 MHz and 12T the timer counts 921.6 ticks in 1 ms, rounded to 922. The reload is
    // 65536 - 922 = 64614 = 0xFC66, so TL0 gets 66H, and 922 against 921.6 is 0.04% off.
    QCOMPARE(page.deviation->text(), QStringLiteral("0.04%"));
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("MOV TL0,#066H")));
    // Too long for 13-bit mode: refused, the output stays.
    const QString before = page.output->toPlainText();
    page.mode->setCurrentIndex(0);
    // 10 ms at 12T needs 9216 ticks, but 13 bits count no more than 8192. The refusal clears the
    // deviation, which would otherwise seem to belong to the new input.
    page.interval->setText(QStringLiteral("10"));
    page.cCode->click();
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].startsWith(QStringLiteral("Timer Tool: Cannot generate")));
    QVERIFY(page.deviation->text().isEmpty());
    QCOMPARE(page.output->toPlainText(), before);

    page.mode->setCurrentIndex(1);
    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QCOMPARE(page.timer->currentText(), QStringLiteral("定时器0"));
    QCOMPARE(page.mode->currentIndex(), 1);
    QCOMPARE(page.unit->currentText(), QStringLiteral("毫秒"));
    QCOMPARE(page.clock->currentIndex(), 1);  // the refresh sets the timer's clock again
    page.interval->setText(QStringLiteral("1"));
    page.cCode->click();
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("//设置定时器模式")));
  }

  void baudPageRebuildsGeneratorsAndGovernsDoubling() {
    RecordedPrompts prompts;
    BaudPage page(prompts);
    QCOMPARE(page.baud->currentText(), QStringLiteral("9600"));
    // The generator is checked by the number kept with its entry, because the list is refilled for
    // each UART and positions change meaning.
    QCOMPARE(page.generator->currentData().toInt(), 2);
    QVERIFY(!page.doubled->isEnabled());
    QCOMPARE(page.output->toPlainText(),
             shown(generateBaud({"11.0592", "9600", false, 0, false, 2, false}, CodeLang::C51,
                                Language::English)
                       .text));
    page.generator->setCurrentIndex(3);  // Timer1 8-bit reload
    QVERIFY(page.doubled->isEnabled());
    page.doubled->setChecked(true);
    page.clock->setCurrentIndex(0);
    page.asmCode->click();
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("ORL PCON,#80H")));
    // Doubled and at 12T, the rate is 11059200 / (12 * 16 * n), so 9600 needs n = 6 exactly. The
    // reload is 256 - 6 = 250 = 0FAH, with no deviation. The ORL sets the top bit of PCON, which
    // doubles the rate.
    QVERIFY(page.output->toPlainText().contains(QStringLiteral("MOV TH1,#0FAH")));
    QCOMPARE(page.deviation->text(), QStringLiteral("0.00%"));
    // Changing the UART must clear the tick as well as disable the box, or a doubling chosen for
    // Timer1 would stay set where the user can't remove it.
    page.uart->setCurrentIndex(2);  // UART3
    QCOMPARE(page.generator->count(), 2);
    QVERIFY(!page.doubled->isEnabled());
    QVERIFY(!page.doubled->isChecked());
    page.uart->setCurrentIndex(4);  // UART2 of M6
    QCOMPARE(page.doubled->text(), QStringLiteral("Double Baudrate(S2MOD)"));
    // A rate of 0 is answered with a single message, the first in this test.
    page.baud->setEditText(QStringLiteral("0"));
    page.cCode->click();
    QCOMPARE(prompts.messages.size(), 1);
    QVERIFY(prompts.messages[0].startsWith(QStringLiteral("Baudrate Tool: ")));
    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QCOMPARE(page.uart->currentText(), QStringLiteral("串口2 (M6系列)"));
    // The refresh keeps the chosen UART, so the label still names S2MOD after translation.
    QCOMPARE(page.doubled->text(), QStringLiteral("波特率倍速(S2MOD)"));
  }

  void instructionPageListsTheTableAndTheSeries() {
    InstructionPage page;
    QTableWidget* table = page.table;
    // The first 112 rows end with TOTAL at index 111; the 10 series rows follow from index 112 and
    // have their own background colour.
    QCOMPARE(table->rowCount(), 112 + 10);
    QCOMPARE(table->item(111, 0)->text(), QStringLiteral("TOTAL"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Period(VOR-QD)"));
    QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("Period(VOR-QA)"));
    // JC rel: QD "3/1" beside the lengths, QA 24 at the right.
    QCOMPARE(table->item(89, 0)->text(), QStringLiteral("JC rel"));
    QCOMPARE(table->item(89, 2)->text(), QStringLiteral("3/1"));
    QCOMPARE(table->item(89, 5)->text(), QStringLiteral("24"));
    QCOMPARE(table->item(112, 2)->text(), QStringLiteral("M8d series"));
    QCOMPARE(table->item(112, 0)->background().color(), QColor(0xC0, 0xC0, 0xFF));
    QCOMPARE(table->item(0, 0)->background().color(), QColor(Qt::white));
    setCurrentLanguage(Language::Chinese);
    // The texts are replaced within the same table, so the pointer taken at the start stays
    // usable.
    page.applyTexts();
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("助记符"));
    QCOMPARE(table->horizontalHeaderItem(4)->text(), QStringLiteral("时钟(VOR-QB)"));
    QCOMPARE(table->item(112, 2)->text(), QStringLiteral("M8d 系列"));
  }
};

}  // namespace vor

// Makes the application object that the widgets and the clipboard need, then runs the test slots.
QTEST_MAIN(vor::ToolPagesTest)
#include "tool_pages_test.moc"
