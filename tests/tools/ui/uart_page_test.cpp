// The "COM Helper" page against a pseudo-terminal, offscreen: receiving as hex and as text with
// the user's selection and scroll position kept, sending the TX buffer and the stored strings,
// saving, closing while data flows, and a port that vanishes.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "../PtyPair.h"
#include "gui/Language.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "support/HexBytes.h"
#include "tools/uart/BoardBridge.h"
#include "tools/uart/UartPort.h"
#include "tools/uart/ui/UartPage.h"
#include "tools/uart/ui/UartStrings.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

// Collects messages like a log and answers each question with the value of answer, yes unless a
// test changes it. One object serves all tests, so init() has to empty the list.
class RecordedPrompts final : public UserPrompts {
 public:
  QStringList messages;
  bool answer = true;
  void message(QWidget*, Icon, const QString& caption, const QString& text) override {
    messages << caption + ": " + text;
  }
  bool ask(QWidget*, const QString&, const QString&) override { return answer; }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return {};
  }
};

// Lets the batch timer take what came until the view holds at least n characters.
bool waitForView(UartPage& page, qsizetype n) {
  // Up to 200 rounds of 5 ms, about a second, before giving up. qWait keeps the event loop running
  // between the rounds. The length is counted in characters of the view, so a byte shown as hex
  // counts three.
  for (int i = 0; i < 200; ++i) {
    page.takeReceived();
    if (page.rxView->toPlainText().size() >= n) return true;
    QTest::qWait(5);
  }
  return false;
}

// Lets the batch timer take what came until the page has counted total bytes.
bool waitForCount(UartPage& page, size_t total) {
  for (int i = 0; i < 400; ++i) {
    page.takeReceived();
    if (page.rxCount->text().toULongLong() >= total) return true;
    QTest::qWait(5);
  }
  return false;
}

}  // namespace

class UartPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    setCurrentLanguage(Language::English);
    prompts_.messages.clear();
    // A new directory and settings file for each test, so nothing one test stores can change the
    // starting state of the next.
    dir_ = std::make_unique<QTemporaryDir>();
    settings_ = std::make_unique<SettingsStore>(dir_->filePath(QStringLiteral("s.ini")));
  }
  void cleanup() {
    // The store goes first because its file lies in the directory that the next line deletes.
    settings_.reset();
    dir_.reset();
  }

  void receivesAsHexAndAsText() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    open(page, pty);
    // Four bytes give 12 characters in hex, two digits and a space for each.
    QVERIFY(pty.write({'A', 'B', 0x00, 0xFF}));
    QVERIFY(waitForView(page, 12));
    QCOMPARE(page.rxView->toPlainText(), QStringLiteral("41 42 00 FF "));
    page.rxText->setChecked(true);
    // UTF-8 split across two arrivals still reads as one character; a zero byte shows nothing.
    QVERIFY(pty.write({'\n', 'h', 0xC3}));
    QVERIFY(waitForView(page, 14));
    QVERIFY(pty.write({0xA9, 0x00, '!'}));
    QVERIFY(waitForView(page, 16));
    QCOMPARE(page.rxView->toPlainText(), QStringLiteral("41 42 00 FF \nh\u00e9!"));
    // The counter goes by bytes, not characters: 4 + 3 + 3 = 10.
    QCOMPARE(page.rxCount->text(), QStringLiteral("10"));
    // The encoding is tried just where the list offers it; findText returns -1 otherwise.
    const int gbk = page.textCode->findText(QStringLiteral("GBK"));
    if (gbk >= 0) {
      page.textCode->setCurrentIndex(gbk);
      QVERIFY(pty.write({0xD6, 0xD0}));  // 中
      QVERIFY(waitForView(page, 17));
      QVERIFY(page.rxView->toPlainText().endsWith(QStringLiteral("\u4e2d")));
    }
  }

  void keepsTheSelectionAndTheScrollPosition() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    page.resize(600, 400);
    // The page needs a size and has to be shown for its scroll bar to get a real range; the check
    // on maximum() below guards this, as the scroll tests would prove nothing without one.
    page.show();
    open(page, pty);
    page.rxText->setChecked(true);
    QString lines;
    for (int i = 0; i < 200; ++i) lines += QStringLiteral("line %1\n").arg(i);
    page.rxView->setPlainText(lines);
    QScrollBar* bar = page.rxView->verticalScrollBar();
    QVERIFY(bar->maximum() > 10);
    QTextCursor selection = page.rxView->textCursor();
    // The first call sets the anchor, the second moves just the position, which selects characters
    // 3 to 9.
    selection.setPosition(3);
    selection.setPosition(9, QTextCursor::KeepAnchor);
    page.rxView->setTextCursor(selection);
    bar->setValue(5);
    // Data arriving while the view is scrolled up must be added at the end without moving the
    // selection or the bar.
    QVERIFY(pty.write(Bytes(50, 'x')));
    QVERIFY(waitForView(page, lines.size() + 50));
    QCOMPARE(page.rxView->textCursor().anchor(), 3);
    QCOMPARE(page.rxView->textCursor().position(), 9);
    QCOMPARE(bar->value(), 5);
    // At the bottom the view follows what comes, and a selection up to the end stays as it was.
    bar->setValue(bar->maximum());
    QTextCursor toEnd = page.rxView->textCursor();
    const int end = static_cast<int>(page.rxView->toPlainText().size());
    // This selection ends exactly where new text is inserted. A text cursor at the insertion point
    // normally moves along with the text, so the selection would grow if the page did not prevent
    // it.
    toEnd.setPosition(end - 4);
    toEnd.setPosition(end, QTextCursor::KeepAnchor);
    page.rxView->setTextCursor(toEnd);
    // Line breaks make the document taller, so the bar's maximum grows and the value has to follow
    // it.
    QVERIFY(pty.write(Bytes(20, '\n')));
    QVERIFY(waitForView(page, end + 20));
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(page.rxView->textCursor().position(), end);
  }

  // A device that never stops: the view holds the newest bytes up to its limit, in hex and as
  // text, and what left it is counted, shown and reset; Clear empties the view, not the count.
  void holdsTheNewestBytesUpToItsLimitAndCountsTheRest() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    QCOMPARE(UartPage::kViewLimit, size_t{1} << 20);
    QVERIFY(page.droppedCount->toolTip().contains(QStringLiteral("1048576")));
    open(page, pty);
    page.setViewLimit(1000);
    Bytes all;
    for (int round = 0; round < 8; ++round) {
      Bytes part(450);
      for (size_t i = 0; i < part.size(); ++i) part[i] = static_cast<uint8_t>(all.size() + i);
      all.insert(all.end(), part.begin(), part.end());
      QVERIFY(pty.write(part));
      QVERIFY(waitForCount(page, all.size()));
    }
    const QByteArray hex = page.rxView->toPlainText().toLatin1();
    const Bytes held = parseHexText({hex.constData(), static_cast<size_t>(hex.size())});
    QVERIFY(!held.empty() && held.size() <= 1000);
    QVERIFY(std::equal(held.begin(), held.end(), all.end() - static_cast<long>(held.size())));
    QCOMPARE(page.droppedCount->text().toULongLong(), all.size() - held.size());
    // A selection in what stays keeps its text while older text leaves before it.
    QTextCursor selection = page.rxView->textCursor();
    const int end = static_cast<int>(page.rxView->toPlainText().size());
    selection.setPosition(end - 9);
    selection.setPosition(end - 3, QTextCursor::KeepAnchor);
    page.rxView->setTextCursor(selection);
    const QString selected = page.rxView->textCursor().selectedText();
    QVERIFY(pty.write(Bytes(450, 0xEE)));
    all.insert(all.end(), 450, 0xEE);
    QVERIFY(waitForCount(page, all.size()));
    QVERIFY(page.rxView->toPlainText().size() < end + 450 * 3);
    QCOMPARE(page.rxView->textCursor().selectedText(), selected);
    // Nor does an undo history keep what left the view.
    QCOMPARE(page.rxView->document()->availableUndoSteps(), 0);

    // More at once than the view holds, as text: only its newest bytes are shown.
    page.rxText->setChecked(true);
    page.rxClear->click();
    const qulonglong before = page.droppedCount->text().toULongLong();
    page.setViewLimit(100);
    const Bytes burst(5000, 'q');
    QVERIFY(pty.write(burst));
    QVERIFY(waitForCount(page, all.size() + burst.size()));
    const qsizetype shown = page.rxView->toPlainText().size();
    QVERIFY(shown > 0 && shown <= 100);
    QCOMPARE(page.droppedCount->text().toULongLong(),
             before + burst.size() - static_cast<qulonglong>(shown));
    page.resetCounts->click();
    QCOMPARE(page.droppedCount->text(), QStringLiteral("0"));

    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QVERIFY(page.droppedCount->toolTip().contains(QStringLiteral("最新接收的")));
  }

  void sendsTheTxBufferAndTheStoredStrings() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    open(page, pty);
    // Hex digits are paired within each group, and a digit left over becomes a byte of its own:
    // 123 gives 12 and 03, a4 gives A4, f gives 0F. As text, the same input is sent as its eight
    // characters.
    page.txEdit->setPlainText(QStringLiteral("123 a4 f"));
    page.sendData->click();
    QCOMPARE(pty.read(4), (Bytes{0x12, 0x03, 0xA4, 0x0F}));
    page.txText->setChecked(true);
    page.sendData->click();
    QCOMPARE(pty.read(8), (Bytes{'1', '2', '3', ' ', 'a', '4', ' ', 'f'}));
    QCOMPARE(settings_->read(settings::kUartHelperInputString), std::string("123 a4 f"));
    page.txEdit->clear();
    page.sendData->click();  // nothing to send
    page.txClear->click();
    QCOMPARE(settings_->read(settings::kUartHelperInputString), std::string());

    auto& row = page.strings->rows[3];
    // Commas and semicolons separate hex values just as spaces do. Sending also leaves the string
    // and its hex setting in the store under the row's number.
    row.text->setText(QStringLiteral("1,2;3"));
    row.hex->click();
    row.send->click();
    QCOMPARE(pty.read(3), (Bytes{1, 2, 3}));
    QCOMPARE(settings_->read(settings::kUartHelperString, 3), std::string("1,2;3"));
    QCOMPARE(settings_->read(settings::kUartHelperCheck, 3), 1);
    page.strings->rename(3, QStringLiteral("ping"));
    QVERIFY(row.send->toolTip().contains(QStringLiteral("\"ping\"")));
    // 4 hex bytes, 8 text bytes and 3 from the row make 15, so the click on the empty buffer added
    // nothing.
    QCOMPARE(page.txCount->text(), QStringLiteral("15"));
    page.resetCounts->click();
    QCOMPARE(page.txCount->text(), QStringLiteral("0"));

    // Auto Repeat goes round the strings; with all of them empty it never sends.
    page.strings->startRepeat();
    QVERIFY(!page.sendData->isEnabled());
    QTest::qWait(100);
    // Row 3 is the one string filled in by this test, so the round must produce its bytes. The
    // main send button stays locked until the repeat is stopped.
    QCOMPARE(pty.read(3, 50), (Bytes{1, 2, 3}));
    // Clearing while the repeat is still running also resets the hex setting of the row. The loop
    // then goes round empty strings and must stay silent.
    page.strings->clearAll();
    QCOMPARE(settings_->read(settings::kUartHelperCheck, 3), 0);
    pty.read(100, 50);  // what was under way
    QTest::qWait(100);
    QVERIFY(pty.read(1, 50).empty());
    page.strings->stopRepeat();
    QVERIFY(page.sendData->isEnabled());
  }

  // Text from the TX buffer ends as chosen (never a HEX buffer); received lines in text mode
  // start with the time, also when a line comes in pieces or ends in CR, LF or CR LF.
  void endsSentTextAndStampsReceivedLines() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    open(page, pty);
    page.txText->setChecked(true);
    page.txEdit->setPlainText(QStringLiteral("AT"));
    const struct {
      int choice;
      Bytes sent;
    } ends[] = {
        {0, {'A', 'T'}}, {1, {'A', 'T', '\r'}}, {2, {'A', 'T', '\n'}}, {3, {'A', 'T', '\r', '\n'}}};
    for (const auto& end : ends) {
      page.lineEnd->setCurrentIndex(end.choice);
      page.sendData->click();
      QCOMPARE(pty.read(end.sent.size()), end.sent);
      QVERIFY(pty.read(1, 30).empty());
    }
    emit page.lineEnd->activated(3);
    QCOMPARE(settings_->read(settings::kUartHelperLineEnd), 3);
    page.txHex->setChecked(true);
    page.txEdit->setPlainText(QStringLiteral("41"));
    page.sendData->click();
    QCOMPARE(pty.read(1), (Bytes{0x41}));
    QVERIFY(pty.read(1, 30).empty());

    page.rxText->setChecked(true);
    page.timeStamps->setChecked(true);
    QCOMPARE(settings_->read(settings::kUartHelperTimeStamps), 1);
    QVERIFY(pty.write({'a', 'b', '\r', '\n', 'c', 'd'}));
    QVERIFY(waitForView(page, 20));
    QVERIFY(pty.write({'e', '\r', 'f', '\n'}));
    QVERIFY(waitForView(page, 40));
    const QString stamp = QStringLiteral("\\[\\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ");
    const QRegularExpression lines(QStringLiteral("^%1ab\\s+%1cde\\s+%1f\\s*$").arg(stamp));
    QVERIFY2(lines.match(page.rxView->toPlainText()).hasMatch(),
             qPrintable(page.rxView->toPlainText()));
  }

  void storesNamesAndLineSettings() {
    test::PtyPair pty;
    {
      // The inner block destroys the first page before the store is read, so the values checked
      // afterwards come from the settings and not from a living page.
      UartPage page(*settings_, prompts_);
      page.strings->rename(7, QStringLiteral("reset"));
      page.baud->setCurrentIndex(3);
      page.parity->setCurrentIndex(4);
      open(page, pty);
    }
    QCOMPARE(settings_->read(settings::kUartHelperButtonTip, 7), std::string("reset"));
    QCOMPARE(settings_->read(settings::kUartHelperBaud), 3);
    QCOMPARE(settings_->read(settings::kUartHelperParity), 4);
    // A second page on the same store must start with the saved choices; index 3 of the rate list
    // is 9600.
    UartPage again(*settings_, prompts_);
    QCOMPARE(again.baud->currentText(), QStringLiteral("9600"));
    QCOMPARE(again.parity->currentIndex(), 4);
  }

  void savesEitherBufferAtomically() {
    UartPage page(*settings_, prompts_);
    // The digits are turned back into bytes, with the line break in between taken as a mere
    // separator: 41 42 0D 0A. The TX text is written unchanged.
    page.rxView->setPlainText(QStringLiteral("41 42\n0d 0a "));
    page.txEdit->setPlainText(QStringLiteral("hello\n"));
    const QString bin = dir_->filePath(QStringLiteral("rx.bin"));
    const QString txt = dir_->filePath(QStringLiteral("tx.txt"));
    QVERIFY(page.saveBuffer(true, bin));
    QVERIFY(page.saveBuffer(false, txt));
    QFile b(bin), t(txt);
    // Opened without the text flag, so line ends are compared byte for byte.
    QVERIFY(b.open(QIODevice::ReadOnly) && t.open(QIODevice::ReadOnly));
    QCOMPARE(b.readAll(), QByteArray("AB\r\n"));
    QCOMPARE(t.readAll(), QByteArray("hello\n"));
    // A directory that does not exist makes the save return false with one message; the two
    // successful saves raised none.
    QVERIFY(!page.saveBuffer(true, dir_->filePath(QStringLiteral("no/such/dir/rx.txt"))));
    QCOMPARE(prompts_.messages.size(), 1);
  }

  void closesAndReopensWhileDataFlows() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    open(page, pty);
    std::atomic<bool> stop{false};
    // 512 bytes a millisecond, five times the fastest line the page offers: a pty has no rate
    // of its own, and an unpaced writer buried the page in as much as the machine could make.
    std::thread device([&] {
      const Bytes chunk(512, 'z');
      while (!stop.load()) {
        pty.offer(chunk);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    });
    for (int round = 0; round < 5; ++round) {
      QTest::qWait(20);
      page.baud->setCurrentIndex(round + 5);
      emit page.baud->activated(round + 5);
      page.openButton->click();
      QVERIFY(!page.portOpen());
      page.openButton->click();
      QVERIFY(page.portOpen());
    }
    stop = true;
    page.closePort();
    device.join();
    QVERIFY(page.rxCount->text().toUInt() > 0);
    QVERIFY(prompts_.messages.isEmpty());
  }

  void aVanishedPortClosesWithAMessageAndOpensAgain() {
    auto pty = std::make_unique<test::PtyPair>();
    UartPage page(*settings_, prompts_);
    open(page, *pty);
    const QString name = QString::fromStdString(pty->name);
    pty->hangUp();
    // The hang-up is noticed some time later, so the loop takes data and runs events for up to
    // about a second until the page has closed the port by itself.
    for (int i = 0; i < 200 && page.portOpen(); ++i) {
      page.takeReceived();
      QTest::qWait(5);
    }
    QVERIFY(!page.portOpen());
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(name));
    QCOMPARE(page.openButton->text(), QStringLiteral("Open COM"));
    // The same page must be usable again on another terminal. One byte shown as hex gives the
    // three characters waited for.
    test::PtyPair back;
    open(page, back);
    QVERIFY(back.write({0x42}));
    QVERIFY(waitForView(page, 3));
  }

  // With the bridge box a board on the port is asked to pass the line through, carrying the
  // main window's pin code; the line lists stay as the board was set up until the port closes.
  void theBridgeBoxAsksTheBoardAndHoldsTheLine() {
    test::PtyPair pty;
    UartPage page(*settings_, prompts_);
    page.setPinCodeSource([] { return 40; });
    page.bridge->setChecked(true);
    page.baud->setEditText(QStringLiteral("9600"));
    page.parity->setCurrentIndex(0);
    Bytes enter;
    // The board needs its own thread: the test thread is busy in openPort and then blocks in join,
    // so it could not answer itself. If the first byte is not 7F the thread ends, enter stays
    // empty and the comparison fails.
    std::thread board([&] {
      if (pty.read(1) != Bytes{0x7F}) return;
      pty.write({0x46, 0xB9, 0x68, 0x00, 0x07, 0x50, 0x00, 0xBF, 0x16});
      enter = pty.read(15);
    });
    open(page, pty);
    board.join();
    QCOMPARE(enter, enterBridgeFrame({9600, 0, 40}));
    // Two bytes are also checked by value, since enterBridgeFrame might build both sides of the
    // comparison above and a change in it would go unnoticed.
    QCOMPARE(enter[9], uint8_t{0xC0});
    QCOMPARE(enter[10], uint8_t{0xFD});
    QVERIFY(!page.bridge->isEnabled());
    QVERIFY(!page.baud->isEnabled());
    QVERIFY(!page.parity->isEnabled());
    QVERIFY(!page.stopBits->isEnabled());
    // Closing sends the leave frame to the board and unlocks the box and the lists again.
    page.closePort();
    QCOMPARE(pty.read(11), leaveBridgeFrame());
    QVERIFY(page.bridge->isEnabled());
    QVERIFY(page.baud->isEnabled());
    QCOMPARE(page.bridge->toolTip().left(16), QStringLiteral("Tick the option,"));
  }

  void aMissingPortOrABadRateStaysClosedAndSaysSo() {
    UartPage page(*settings_, prompts_);
    page.portList->setEditText(QStringLiteral("/dev/vor-no-such-port"));
    QVERIFY(!page.openPort());
    QCOMPARE(prompts_.messages.size(), 1);
    QVERIFY(prompts_.messages[0].contains(QStringLiteral("Open COM port fail !")));
    // The port name is still the missing one, yet the second message is about the rate, which has
    // to be a number.
    page.baud->setEditText(QStringLiteral("fast"));
    QVERIFY(!page.openPort());
    QVERIFY(prompts_.messages[1].contains(QStringLiteral("\"fast\"")));
    QVERIFY(!page.sendData->isEnabled());
  }

 private:
  // Opens the page on the terminal by typing its name into the editable port list, and checks that
  // the button has changed to closing.
  void open(UartPage& page, const test::PtyPair& pty) {
    QVERIFY(pty.ok());
    page.portList->setEditText(QString::fromStdString(pty.name));
    QVERIFY(page.openPort());
    QCOMPARE(page.openButton->text(), QStringLiteral("Close COM"));
  }

  RecordedPrompts prompts_;
  std::unique_ptr<QTemporaryDir> dir_;
  std::unique_ptr<SettingsStore> settings_;
};

}  // namespace vor

QTEST_MAIN(vor::UartPageTest)
#include "uart_page_test.moc"
