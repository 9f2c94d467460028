// The hex-edit control: its editing rules on the bare buffer, then the widget's keys, mouse,
// clipboard and notification, and a full 64 KB buffer.
#include <numeric>

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "gui/HexEdit.h"
#include "gui/HexEditBuffer.h"

using namespace vor;

namespace {

// The values wrap after 0xFF, so iota(0x1000) repeats 0 to 255 sixteen times. With first at 0 and
// at most 256 bytes, each byte equals its index, which lets a test read from a value where the
// byte came from.
std::vector<uint8_t> iota(size_t n, uint8_t first = 0) {
  std::vector<uint8_t> v(n);
  std::iota(v.begin(), v.end(), first);
  return v;
}

}  // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data fills the table for
// its namesake. Each test builds its own buffer or widget, so none depends on the order they run
// in.
class HexEditTest : public QObject {
  Q_OBJECT

 private slots:
  void addressDigitsGrowWithTheLengthAndNeverShrink() {
    HexEditBuffer buf;
    buf.setData(iota(255));
    // The digits follow the length, not the last address: 255 is 0xFF and needs two, while 256 is
    // 0x100 and needs three although its last index is 0xFF.
    QCOMPARE(buf.addressDigits(), 2);
    buf.setData(iota(256));
    QCOMPARE(buf.addressDigits(), 3);
    buf.setData(iota(10));
    QCOMPARE(buf.addressDigits(), 3);
    QCOMPARE(buf.addressText(15), std::string("0F0h"));
    // The layout may lower them, but not below what the length needs; at most 16.
    buf.setData(iota(0x1000));
    QCOMPARE(buf.addressDigits(), 4);
    buf.setLayout(0, 2);
    QCOMPARE(buf.addressDigits(), 4);
    // Both values are out of range and are capped: 300 bytes per line become 256, and 40 digits
    // become 16.
    buf.setLayout(300, 40);
    QCOMPARE(buf.addressDigits(), 16);
    QCOMPARE(buf.bytesPerLine(), 256);
    buf.setBaseAddress(0x2000);
    buf.setLayout(16, 4);
    // The base address is added to the line's offset: 0x2000 + 1 * 16 = 0x2010.
    QCOMPARE(buf.addressText(1), std::string("2010h"));
  }

  void hexTypingFillsHighThenLowNibble() {
    HexEditBuffer buf;
    buf.setData(std::vector<uint8_t>{0x00, 0x00});
    QVERIFY(buf.typeHexDigit('4'));
    // The first digit goes into the high nibble and the caret stays, so the second digit completes
    // the same byte (0x40, then 0x41) and only then moves on.
    QCOMPARE(buf.data()[0], uint8_t{0x40});
    QCOMPARE(buf.caret(), size_t{0});
    QVERIFY(buf.typeHexDigit('1'));
    QCOMPARE(buf.data()[0], uint8_t{0x41});
    QCOMPARE(buf.caret(), size_t{1});
    // A refused character must leave the nibble state alone: the 'a' that follows still lands in
    // the high nibble of byte 1.
    QVERIFY(!buf.typeHexDigit('g'));
    QVERIFY(buf.typeHexDigit('a'));
    QVERIFY(buf.typeHexDigit('F'));
    QCOMPARE(buf.data()[1], uint8_t{0xAF});
    // Moving the caret starts a new byte at its high nibble.
    buf.moveCaretTo(0, false);
    buf.typeHexDigit('7');
    buf.moveCaretTo(0, false);
    buf.typeHexDigit('8');
    // The '7' made the byte 0x71 and left it half typed. Moving the caret, even to the same index,
    // drops that state, so '8' replaces the high nibble. Had the state survived, the result would
    // be 0x78.
    QCOMPARE(buf.data()[0], uint8_t{0x81});
  }

  void typingAtTheEndAppendsUntilTheBufferIsFull() {
    HexEditBuffer buf;
    buf.setMaxSize(3);
    buf.setData(std::vector<uint8_t>{0x11, 0x22});
    buf.moveCaretTo(2, false);
    QCOMPARE(buf.caret(), size_t{2});  // after the last byte
    buf.typeHexDigit('5');
    QCOMPARE(buf.length(), size_t{3});
    QCOMPARE(buf.data()[2], uint8_t{0x50});  // a new byte starts at zero
    buf.typeHexDigit('6');
    QCOMPARE(buf.data()[2], uint8_t{0x56});
    QCOMPARE(buf.caret(), size_t{2});  // never past maximum size - 1
    // Full: typing at the end edits the last byte instead of growing.
    buf.typeHexDigit('9');
    // The caret is still on byte 2 at its high nibble, so the two digits take 0x56 to 0x96 and
    // then to 0x99.
    buf.typeHexDigit('9');
    QCOMPARE(buf.length(), size_t{3});
    QCOMPARE(buf.data()[2], uint8_t{0x99});
    // A character replaces the whole byte, not a nibble, and it obeys the same limit on growth.
    buf.typeCharacter('A');
    QCOMPARE(buf.length(), size_t{3});
    QCOMPARE(buf.data()[2], uint8_t{'A'});
    // No room at all: nothing to type into.
    HexEditBuffer none;
    none.setMaxSize(0);
    QVERIFY(!none.typeHexDigit('1'));
    QVERIFY(!none.typeCharacter('x'));
  }

  void characterTypingReplacesAndMovesOn() {
    HexEditBuffer buf;
    buf.setCaretInHex(false);
    // The buffer starts empty, so each character is appended, and the caret ends at 2, one past
    // the last byte.
    buf.typeCharacter('O');
    buf.typeCharacter('K');
    QCOMPARE(buf.data(), (std::vector<uint8_t>{'O', 'K'}));
    QCOMPARE(buf.caret(), size_t{2});
  }

  void copyTextBreaksAfterIndexEndingInF() {
    HexEditBuffer buf;
    buf.setData(iota(0x20, 0xA0));
    // The ends are given in reverse, yet the copy runs upwards from 0x0E. Byte i holds 0xA0 + i,
    // so the break after AF shows that it depends on the index in the buffer, not on the position
    // within the selection.
    QCOMPARE(buf.setSelection(0x11, 0x0E), size_t{4});
    QCOMPARE(buf.copyText(), std::string("AE AF \r\nB0 B1 "));
    buf.setSelection(5, 5);
    QCOMPARE(buf.copyText(), std::string("A5 "));
  }

  void selectionIsClampedToTheData() {
    HexEditBuffer buf;
    buf.setData(iota(10));
    // Both ends are inclusive and clamped to 0 and 9, and the return value is the number of bytes
    // selected, here 10.
    QCOMPARE(buf.setSelection(-5, 100), size_t{10});
    QCOMPARE(buf.anchor(), size_t{0});
    QCOMPARE(buf.caret(), size_t{9});
    // The anchor stays at 7 and the caret at 3, while selectionStart and selectionEnd give them in
    // order: 7 - 3 + 1 = 5 bytes.
    QCOMPARE(buf.setSelection(7, 3), size_t{5});
    QCOMPARE(buf.selectionStart(), size_t{3});
    QCOMPARE(buf.selectionEnd(), size_t{7});
    HexEditBuffer empty;
    QCOMPARE(empty.setSelection(0, 4), size_t{0});
  }

  void deleteAndBackspace() {
    HexEditBuffer buf;
    buf.setData(iota(10));
    buf.setSelection(2, 4);
    QVERIFY(buf.deleteSelection());
    QCOMPARE(buf.data(), (std::vector<uint8_t>{0, 1, 5, 6, 7, 8, 9}));
    QCOMPARE(buf.anchor(), size_t{2});
    QCOMPARE(buf.caret(), size_t{2});
    // A selection reaching the last byte leaves the caret on the new last byte.
    buf.setSelection(5, 6);
    buf.deleteSelection();
    // Seven bytes less two leaves five. The caret goes to 4, the new last byte, and not to 5,
    // where the removed range began.
    QCOMPARE(buf.length(), size_t{5});
    QCOMPARE(buf.caret(), size_t{4});
    // Backspace takes the byte before the anchor; at 0 there is none.
    buf.moveCaretTo(2, false);
    QVERIFY(buf.backspace());
    QCOMPARE(buf.data(), (std::vector<uint8_t>{0, 5, 6, 7}));
    QCOMPARE(buf.caret(), size_t{1});
    buf.moveCaretTo(0, false);
    QVERIFY(!buf.backspace());
    // The caret after the last byte selects nothing to delete.
    buf.moveCaretTo(4, false);
    // The buffer holds four bytes, so index 4 is a valid caret position with no byte under it.
    QVERIFY(!buf.deleteSelection());
    buf.selectAll();
    QVERIFY(buf.deleteSelection());
    QVERIFY(buf.empty());
    QVERIFY(!buf.deleteSelection());
  }

  void pasteReplacesTheSelectionWithinTheLimit() {
    HexEditBuffer buf;
    buf.setMaxSize(8);
    buf.setData(iota(6));
    buf.setSelection(1, 3);
    const std::vector<uint8_t> block{0xA, 0xB, 0xC, 0xD, 0xE};
    QVERIFY(buf.paste(block));
    // Three bytes out, then only five of room: all five fit (3 + 5 = 8).
    QCOMPARE(buf.data(), (std::vector<uint8_t>{0, 0xA, 0xB, 0xC, 0xD, 0xE, 4, 5}));
    // The return value reports whether anything was inserted, and at the maximum of 8 bytes there
    // is no room.
    QVERIFY(!buf.paste(block));  // full: nothing inserted
    // A single selected byte is not removed: the block goes in before it.
    HexEditBuffer one;
    one.setData(std::vector<uint8_t>{1, 2});
    one.setSelection(1, 1);
    one.paste(std::vector<uint8_t>{9});
    QCOMPARE(one.data(), (std::vector<uint8_t>{1, 9, 2}));
  }

  void pasteTextAsCopiedBytesOrAsCharacters() {
    HexEditBuffer buf;
    buf.setData(iota(0x20));
    buf.setSelection(0x0E, 0x11);
    const std::string copied = buf.copyText();
    // The copied text is "0E 0F \r\n10 11 ", so reading it back has to accept the line break that
    // copyText puts in.
    QCOMPARE(buf.pasteBytes(copied), (std::vector<uint8_t>{0x0E, 0x0F, 0x10, 0x11}));
    QCOMPARE(buf.pasteBytes("12 ab\n"), (std::vector<uint8_t>{0x12, 0xAB}));
    // Not the copy format, or typed into the character column: the text's own bytes.
    QCOMPARE(buf.pasteBytes("123"), (std::vector<uint8_t>{'1', '2', '3'}));
    // The explicit length of 5 keeps the zero byte inside the string. The pasted bytes end before
    // that zero, so "xx" is dropped.
    QCOMPARE(buf.pasteBytes(std::string("hi\0xx", 5)), (std::vector<uint8_t>{'h', 'i'}));
    buf.setCaretInHex(false);
    // The text has the copy format, but with the caret in the character column it is taken
    // literally: five characters give five bytes.
    QCOMPARE(buf.pasteBytes("41 42"), (std::vector<uint8_t>{'4', '1', ' ', '4', '2'}));
  }

  void readOnlyStillSelectsAndCopies() {
    HexEditBuffer buf;
    buf.setData(iota(4));
    buf.setReadOnly(true);
    buf.selectAll();
    QCOMPARE(buf.selectionSize(), size_t{4});
    QCOMPARE(buf.copyText(), std::string("00 01 02 03 "));
    QVERIFY(!buf.typeHexDigit('1'));
    QVERIFY(!buf.typeCharacter('a'));
    QVERIFY(!buf.deleteSelection());
    QVERIFY(!buf.paste(std::vector<uint8_t>{1}));
    buf.moveCaretTo(2, false);
    QVERIFY(!buf.backspace());
    QCOMPARE(buf.data(), iota(4));
  }

  void limitsAppendAndChecksum() {
    HexEditBuffer buf;
    buf.setData(iota(100));
    buf.setMaxSize(40);
    // Lowering the maximum cuts data already held, from 100 bytes to 40.
    QCOMPARE(buf.length(), size_t{40});
    QCOMPARE(buf.setData(iota(50)), size_t{40});
    buf.setMaxSize(45);
    // append returns the new length, not the number of bytes added: of the ten offered, five fit
    // between 40 and 45. The caret follows to the last byte, 44.
    QCOMPARE(buf.append(iota(10)), size_t{45});
    QCOMPARE(buf.caret(), size_t{44});
    buf.setCommandsEnabled(false);
    QCOMPARE(buf.append(iota(1)), size_t{45});
    // Sums: whole buffer, a reversed range, an end past the data.
    HexEditBuffer sum;
    sum.setData(std::vector<uint8_t>{0x10, 0x20, 0xFF, 0x01});
    // 0x10 + 0x20 + 0xFF + 0x01 = 0x130, so the sum is kept wider than a byte. Ranges include both
    // ends: 2 down to 1 gives 0xFF + 0x20 = 0x11F.
    QCOMPARE(sum.checksum(), uint32_t{0x130});
    QCOMPARE(sum.checksum(2, 1), uint32_t{0x11F});
    QCOMPARE(sum.checksum(1, 99), uint32_t{0x120});
    QCOMPARE(sum.checksum(0, 0), uint32_t{0x10});
    QCOMPARE(HexEditBuffer().checksum(), uint32_t{0});
  }

  void hitTestFindsByteAndNibble_data() {
    // 16 bytes per line, 2 address digits: hex entries from column 7, characters from column 57.
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("index");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<bool>("low");
    QTest::newRow("address column: the line's first byte") << 0 << 1 << 16 << true << false;
    QTest::newRow("first digit") << 7 << 0 << 0 << true << false;
    QTest::newRow("second digit") << 8 << 0 << 0 << true << true;
    QTest::newRow("space: next byte") << 9 << 0 << 1 << true << false;
    QTest::newRow("last entry's space: next line") << 54 << 0 << 16 << true << false;
    QTest::newRow("character column") << 60 << 1 << 19 << false << false;
    QTest::newRow("past the data on the last line") << 40 << 2 << 40 << true << false;
    QTest::newRow("below the data: the end") << 10 << 9 << 40 << true << false;
  }
  void hitTestFindsByteAndNibble() {
    QFETCH(int, column);
    QFETCH(int, line);
    QFETCH(int, index);
    QFETCH(bool, hex);
    QFETCH(bool, low);
    HexEditBuffer buf;
    buf.setData(iota(40));
    const HexEditBuffer::Hit hit = buf.hitTest(column, line);
    QCOMPARE(hit.index, static_cast<size_t>(index));
    QCOMPARE(hit.hex, hex);
    QCOMPARE(hit.lowNibble, low);
  }

  void widgetTypesCopiesPastesAndNotifies() {
    HexEdit edit;
    edit.resize(640, 300);
    edit.show();
    // The spy has to exist before setData, because replacing the data counts as the first change.
    QSignalSpy changed(&edit, &HexEdit::changed);
    edit.setData(std::vector<uint8_t>{0, 0, 0});
    QCOMPARE(changed.count(), 1);
    edit.setFocus();
    QTest::keyClicks(&edit, "41z");
    QCOMPARE(edit.data()[0], uint8_t{0x41});
    QCOMPARE(changed.count(), 3);  // two digits; 'z' changes nothing
    QTest::keyClick(&edit, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&edit, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(edit.selectionSize(), size_t{2});
    QTest::keyClick(&edit, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("41 00 "));
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    // Ctrl+End stops on the last byte. Without this step the paste would go in before that byte
    // instead of after it.
    QTest::keyClick(&edit, Qt::Key_Right);  // after the last byte
    QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(edit.data(), (std::vector<uint8_t>{0x41, 0, 0, 0x41, 0}));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QCOMPARE(edit.length(), size_t{4});
    // Commands disabled: no clipboard, no Delete.
    edit.setCommandsEnabled(false);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QCOMPARE(edit.length(), size_t{4});
    edit.setCommandsEnabled(true);
    edit.setReadOnly(true);
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, "ff");
    QCOMPARE(edit.length(), size_t{4});
    edit.setReadOnly(false);
    // The selection made by selectAll is still in force, since the Delete and the typed digits
    // were refused, so the cut takes all four bytes.
    QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(edit.length(), size_t{0});
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("41 00 00 41 "));
  }

  void mouseClickPlacesTheCaret() {
    HexEdit edit;
    edit.resize(640, 300);
    edit.show();
    edit.setData(iota(40));
    const QSize cell = edit.cellSize();
    // Second digit of byte 0x12 (line 1, entry 2): column 2 * 3 + 7 + 1 = 14.
    const QPoint low(14 * cell.width() + 1, cell.height() + 1);
    // The extra pixel in the point puts the click inside the cell rather than on its edge. Hitting
    // the second digit makes the next key change only the low nibble, so 0x12 becomes 0x1C.
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, {}, low);
    QCOMPARE(edit.selection().second, size_t{0x12});
    QTest::keyClicks(&edit, "c");
    QCOMPARE(edit.data()[0x12], uint8_t{0x1C});
    const QPoint character((57 + 4) * cell.width() + 1, 1);
    QTest::mouseClick(edit.viewport(), Qt::LeftButton, Qt::ShiftModifier, character);
    // Typing 'c' finished byte 0x12 and moved the caret to 0x13. Shift keeps that as the anchor
    // and moves only the caret to 4, and the pair is given as anchor and caret, unsorted.
    QCOMPARE(edit.selection(), (std::pair<size_t, size_t>{0x13, 4}));
  }

  void fullBufferScrollsToItsEnd() {
    HexEdit edit;
    edit.resize(700, 400);
    edit.show();
    std::vector<uint8_t> full(0x10000);
    for (size_t i = 0; i < full.size(); ++i) full[i] = static_cast<uint8_t>(i * 7);
    QCOMPARE(edit.setData(full), size_t{0x10000});
    QCOMPARE(edit.addressDigits(), 5);
    // 0x10000 bytes at 16 per line make 4096 lines, and the scroll range ends where the last line
    // sits at the bottom of the view.
    QCOMPARE(edit.verticalScrollBar()->maximum(), 4096 - edit.visibleLines());
    edit.setFocus();
    QTest::keyClick(&edit, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(edit.verticalScrollBar()->value(), edit.verticalScrollBar()->maximum());
    QVERIFY(!edit.grab().isNull());
    edit.selectAll();
    QVERIFY(!edit.grab().isNull());  // the frame around every line, drawn for the visible ones
    QCOMPARE(edit.checksum(), edit.buffer().checksum(0, 0xFFFF));
    QTest::keyClicks(&edit, "12");  // full: edits the last byte
    QCOMPARE(edit.length(), size_t{0x10000});
    QCOMPARE(edit.data().back(), uint8_t{0x12});
  }
};

// The test class is declared in this source file, so its moc output has to be included after it.
// Without that include the class has no meta-object and the program does not link.
QTEST_MAIN(HexEditTest)
#include "hex_edit_test.moc"
