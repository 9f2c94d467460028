// The "Auto Increment" page: corrections when a box loses focus, the enable rule, the defaults
// of a model change, advancing, and the counters kept in the settings store.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "extensions/ui/AutoIncrementPage.h"
#include "gui/SettingsStore.h"

namespace vor {

// Qt Test runs each private slot as a test; the helpers stand above that section so that they are
// not run. Every test builds its own page, so only a shared store can carry values from one page
// to another.
class AutoIncrementPageTest : public QObject {
  Q_OBJECT

  static constexpr AutoIncrementPage::Area kArea{0x2000, true, 0xF000, 0x400};

  // Finds a box by its position among the page's line edits: channel 1, value is index 1 * 4 + 2 =
  // 6. Another line edit in the page, or a new order, shifts these indexes.
  static QLineEdit* box(AutoIncrementPage& page, int channel, int which) {
    auto boxes = page.findChildren<QLineEdit*>();
    return boxes.at(channel * 4 + which);  // address, length, value, increment per channel
  }
  static QCheckBox* enable(AutoIncrementPage& page, int channel) {
    return page.findChildren<QCheckBox*>().at(channel);
  }
  static void type(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // setText does not emit editingFinished, so the loss of focus is imitated by hand.
    emit edit->editingFinished();
  }

 private slots:
  // The address box shows the number's last byte, while fields() gives its first: with four bytes,
  // 0x1FFF becomes 0x1FFC. For the EEPROM the base is also taken off: 0xF3FF - 0xF000 - 3 = 0x3FC.
  void modelChangeSetsTheLastFourBytes() {
    AutoIncrementPage page(nullptr);
    page.modelChanged(kArea, false);
    QCOMPARE(box(page, 0, 0)->text(), QString("0x1fff"));
    QCOMPARE(page.fields().code.address, 0x1FFCu);
    QCOMPARE(box(page, 1, 0)->text(), QString("0xf3ff"));
    QCOMPARE(page.fields().eeprom.address, 0x3FCu);
    QVERIFY(!enable(page, 0)->isChecked());
    QVERIFY2(!box(page, 0, 0)->isEnabled(), "controls follow the check box");
  }

  void boxesAreCorrectedWhenTheyLoseFocus() {
    AutoIncrementPage page(nullptr);
    page.modelChanged(kArea, false);
    enable(page, 0)->setChecked(true);
    enable(page, 1)->setChecked(true);
    // Created after the boxes are checked, so only the address correction below is counted.
    QSignalSpy preview(&page, &AutoIncrementPage::previewRequested);
    // 0x3000 lies beyond the 0x2000 bytes of code and falls back to the last address.
    type(box(page, 0, 0), "0x3000");
    QCOMPARE(box(page, 0, 0)->text(), QString("0x1fff"));
    QCOMPARE(page.fields().code.address, 0x1FFCu);
    QCOMPARE(preview.count(), 1);
    // The length is held to 1..8: 20 becomes 8, and 0 becomes 1.
    type(box(page, 1, 1), "20");
    QCOMPARE(box(page, 1, 1)->text(), QString("8"));
    type(box(page, 1, 1), "0");
    QCOMPARE(box(page, 1, 1)->text(), QString("1"));
    type(box(page, 0, 2), "0x10");
    QCOMPARE(box(page, 0, 2)->text(), QString("16"));  // shown in decimal
  }

  void withoutEepromTheSecondChannelStaysOff() {
    AutoIncrementPage page(nullptr);
    page.modelChanged({0x2000, false, 0, 0}, false);
    QVERIFY(!enable(page, 1)->isEnabled());
    QCOMPARE(box(page, 1, 0)->text(), QString("0x0000"));
  }

  void advanceStepsEnabledChannelsAndTheStoreKeepsThem() {
    QTemporaryDir dir;
    SettingsStore store(dir.filePath("vorisp.ini"));
    AutoIncrementPage page(&store);
    page.modelChanged(kArea, false);
    // Starting from the page's own fields keeps the default addresses, lengths and the code
    // increment of 1, which takes 99 to 100 below.
    SerialNumberSettings f = page.fields();
    f.code.enabled = true;
    f.code.value = {99, 0};
    f.eeprom.enabled = true;
    f.eeprom.value = {7, 0};
    f.eeprom.increment = {5, 0};
    page.writePage(f);
    page.advance();
    QCOMPARE(page.fields().code.value.low, 100u);
    QCOMPARE(page.fields().eeprom.value.low, 12u);

    // A second page on the same store stands for a restart: its first model change takes up the
    // stored counters instead of resetting them.
    AutoIncrementPage restarted(&store);
    restarted.modelChanged(kArea, false);
    QCOMPARE(restarted.fields().code.value.low, 100u);
    QCOMPARE(restarted.fields().eeprom.increment.low, 5u);
    restarted.modelChanged(kArea, false);  // a later model change starts the counters anew
    QCOMPARE(restarted.fields().code.value.low, 0u);
  }
};

}  // namespace vor

// Widgets need the application object that this main creates.
QTEST_MAIN(vor::AutoIncrementPageTest)
#include "auto_increment_page_test.moc"
