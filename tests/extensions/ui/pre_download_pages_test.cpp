// The "User-Face" and "Self-Define" pages: the corrections when a box loses focus or the area
// changes, the model-change defaults, the command boxes' tooltips, what a download takes, the
// settings store, and the self-define page's boxes and button.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/Language.h"
#include "gui/SettingsKeys.h"
#include "gui/SettingsStore.h"

namespace vor {

class PreDownloadPagesTest : public QObject {
  Q_OBJECT

  static constexpr ExchangeAreaLimits kWithEeprom{0x2000, 0x2000, true, 0x2000, 0x1000};
  static constexpr ExchangeAreaLimits kNoEeprom{0x2000, 0x2000, false, 0, 0};

  // The page's line edits in their order: read command, size, address, reset command (the
  // baud list's own editor comes first).
  static QLineEdit* box(UserFacePage& page, int which) {
    QList<QLineEdit*> boxes;
    // A combo box's inner editor has the combo box as its parent, so it is skipped; otherwise it
    // would shift the indexes.
    for (QLineEdit* e : page.findChildren<QLineEdit*>())
      if (!qobject_cast<QComboBox*>(e->parent())) boxes.push_back(e);
    return boxes.at(which);
  }
  static void type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    emit edit->editingFinished();
  }
  static QRadioButton* radio(QWidget& page, int which) {
    return page.findChildren<QRadioButton*>().at(which);
  }
  static QCheckBox* check(QWidget& page, int which) {
    return page.findChildren<QCheckBox*>().at(which);
  }

 private slots:
  // Qt Test runs init() before each test function. The language is global, and one test switches
  // it to Chinese, so the tooltip texts checked elsewhere need this reset.
  void init() { setCurrentLanguage(Language::English); }

  void modelChangeGivesTheDefaults() {
    UserFacePage page(nullptr);
    page.modelChanged(kNoEeprom);
    QVERIFY(!check(page, 0)->isChecked());
    QVERIFY(radio(page, 0)->isChecked());
    QVERIFY2(!radio(page, 1)->isEnabled(), "no EEPROM: its area cannot be chosen");
    QCOMPARE(box(page, 1)->text(), QStringLiteral("4"));
    QCOMPARE(box(page, 2)->text(), QStringLiteral("0x1FFF"));
    // The EEPROM address of a model without one reads 0x0000.
    UserExchange u = page.settings();
    u.area = ExchangeArea::Eeprom;
    u.address = 0x1234;
    page.setSettings(u);
    // With no EEPROM in the limits, settings that ask for its area fall back to the code area.
    QCOMPARE(page.settings().area, ExchangeArea::Code);  // the area cannot be had here
  }

  void sizeAndAddressAreCorrected() {
    // The steps run in order on one page, so each builds on the last. The size is left at 4 before
    // the addresses are tried, which is why a typed address of 2 becomes 4 - 1 = 3: the address
    // names the last byte.
    struct Step {
      int which;
      const char* typed;
      const char* shown;
    } steps[] = {
        {1, "9", "8"},         {1, "0", "1"},
        {1, "4", "4"},         {2, "0x3000", "0x1FFF"},  // at or above the usable code size
        {2, "2", "0x0003"},                              // below size - 1
        {2, "4096", "0x1000"},                           // decimal, shown in hex
    };
    UserFacePage page(nullptr);
    page.modelChanged(kWithEeprom);
    for (const Step& s : steps) {
      type(box(page, s.which), QString::fromLatin1(s.typed));
      QCOMPARE(box(page, s.which)->text(), QString::fromLatin1(s.shown));
    }
    type(box(page, 2), QStringLiteral("0x3000"));
    check(page, 0)->setChecked(true);
    UserExchangeRequest r = page.request();
    QVERIFY(r.enabled);
    // The box shows the last byte, 0x1FFF, and the request carries the first: 0x1FFF - 3 = 0x1FFC.
    QCOMPARE(r.imageAddress, 0x1FFCu);  // 0x1FFC..0x1FFF
    QCOMPARE(int{r.size}, 4);
    // The EEPROM area: the address is corrected into it when the area changes (below the
    // EEPROM base: its first bytes).
    radio(page, 1)->click();
    // The shown 0x1FFF lies below the EEPROM base 0x2000, so the address becomes that of the last
    // of the first four bytes, 0x2000 + 3.
    QCOMPARE(box(page, 2)->text(), QStringLiteral("0x2003"));
    QCOMPARE(page.request().imageAddress, 0x2000u);  // the code size: EEPROM offset 0
    type(box(page, 2), QStringLiteral("0x4000"));
    QCOMPARE(box(page, 2)->text(), QStringLiteral("0x2FFF"));
    // The last EEPROM byte is 0x2000 + 0x1000 - 1 = 0x2FFF. Its offset 0xFFF less 3 gives 0xFFC,
    // which is added to the code size, not to the EEPROM base; here both happen to be 0x2000.
    QCOMPARE(page.request().imageAddress, 0x2000u + 0x0FFCu);
  }

  void commandBoxesShowTheirBytes() {
    UserFacePage page(nullptr);
    page.modelChanged(kWithEeprom);
    QCOMPARE(box(page, 0)->toolTip(), QStringLiteral("No Send"));
    // Three tokens: "1234" gives 12 34, the lone "5" gives 05, and "G1", which has no leading hex
    // digit, gives 00.
    box(page, 0)->setText(QStringLiteral("1234 5;G1"));
    QCOMPARE(box(page, 0)->toolTip(), QStringLiteral("12 34 05 00 "));
    box(page, 3)->setText(QStringLiteral("0102030405060708 09"));
    QCOMPARE(box(page, 3)->toolTip(), QStringLiteral("01 02 03 04 05 06 07 08 \n09 "));
    QCOMPARE(page.request().readCommand, (std::vector<uint8_t>{0x12, 0x34, 0x05, 0x00}));
    QCOMPARE(page.request().resetCommand.size(), size_t{9});
    setCurrentLanguage(Language::Chinese);
    box(page, 0)->clear();
    page.retranslate();
    QCOMPARE(box(page, 0)->toolTip(), QStringLiteral("不发送"));
  }

  void settingsAreKeptAndReadBack() {
    QTemporaryDir dir;
    {
      // The inner scope destroys the first page and store before the file is opened again, so the
      // second page can only see what sync() wrote.
      SettingsStore store(dir.filePath("vorisp.ini"));
      UserFacePage page(&store);
      page.modelChanged(kWithEeprom);
      box(page, 0)->setText(QStringLiteral("a1 5a"));
      box(page, 3)->setText(QStringLiteral("a2"));
      type(box(page, 1), QStringLiteral("6"));
      // Index 0 is the baud list and index 1 the parity list. The chosen position itself is stored
      // and passed on as the parity number.
      page.findChildren<QComboBox*>().at(1)->setCurrentIndex(3);  // mark parity
      QCOMPARE(store.read(settings::kUserFaceTxString), std::string("a1 5a"));
      QCOMPARE(store.read(settings::kUserFaceRxSize), std::string("6"));
      QCOMPARE(store.read(settings::kUserFaceRxAddr), std::string("0x1FFF"));
      QCOMPARE(store.read(settings::kUserFaceParityBit), 3);
      QCOMPARE(int{page.request().line.parity}, 3);
      store.sync();
    }
    SettingsStore store(dir.filePath("vorisp.ini"));
    UserFacePage again(&store);
    again.modelChanged(kWithEeprom);
    QCOMPARE(box(again, 0)->text(), QStringLiteral("a1 5a"));
    QCOMPARE(box(again, 3)->text(), QStringLiteral("a2"));
    QCOMPARE(int{again.request().line.parity}, 3);
    // The stored size was 6, yet the model change puts back 4, whereas the commands and the parity
    // survive it.
    QCOMPARE(box(again, 1)->text(), QStringLiteral("4"));  // size and address: model defaults
  }

  void selfDefineBoxesAndButton() {
    SelfDefinePage page(nullptr);
    auto* command = page.findChild<QPlainTextEdit*>();
    // QPlainTextEdit hands its text back with "\n" line ends, so the expected text is converted
    // before the comparison.
    QCOMPARE(command->toPlainText(), QStringLiteral("12 34 56 78 90 AB CD EF\r\n1234567890ABCDEF")
                                         .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(page.settings().command.size(), size_t{16});
    // A line break follows each full group of eight, including the last, so sixteen bytes end with
    // a break.
    QCOMPARE(command->toolTip(),
             QStringLiteral("12 34 56 78 90 AB CD EF \n12 34 56 78 90 AB CD EF \n"));
    QCOMPARE(page.settings().line.baud, 9600u);

    QCheckBox* enabled = check(page, 0);
    QCheckBox* reload = check(page, 1);
    QSignalSpy reloads(&page, &SelfDefinePage::reloadRequested);
    reload->setChecked(true);
    QVERIFY2(enabled->isChecked(), "the reload box checks the send box");
    QCOMPARE(reloads.count(), 1);
    // The two boxes are coupled in both directions: a reload cannot stay checked without the send
    // box.
    enabled->setChecked(false);
    QVERIFY2(!reload->isChecked(), "unchecking the send box unchecks the reload box");

    QSignalSpy downloads(&page, &SelfDefinePage::downloadRequested);
    // The click checks the send box, cleared just above, and asks for one download, so settings()
    // then reports the page as enabled.
    page.findChild<QPushButton*>()->click();
    QVERIFY(enabled->isChecked());
    QCOMPARE(downloads.count(), 1);
    QVERIFY(page.settings().enabled);

    page.modelChanged();
    QVERIFY(!enabled->isChecked());
  }

  void resetSequenceIsCheckedAsTyped() {
    SelfDefinePage page(nullptr);
    // The one box of the page's own (the others sit in the line boxes); the page scrolls, so
    // its controls are in its scroll area.
    auto* sequence = page.findChild<QScrollArea*>()->widget()->findChild<QLineEdit*>(
        QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(page.resetSequence().has_value());
    QVERIFY(page.resetSequence()->empty());
    sequence->setText(QStringLiteral("rts-power"));
    QCOMPARE(page.resetSequence()->steps.size(), size_t{3});
    QCOMPARE(page.settings().resetSequence, std::string("rts-power"));
    sequence->setText(QStringLiteral("dtr:1,wait:0"));
    OwnedMessage why;
    QVERIFY(!page.resetSequence(&why).has_value());
    QVERIFY(sequence->toolTip().contains(QStringLiteral("the wait must be 1 to 10000 ms")));
  }
};

}  // namespace vor

QTEST_MAIN(vor::PreDownloadPagesTest)
#include "pre_download_pages_test.moc"
