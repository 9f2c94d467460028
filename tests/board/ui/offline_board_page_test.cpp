// The "Off-Line Download(B3/B2)" page: the handshake time-out rule, the power-on delay handed
// on, the keep-power question, the control-chip buttons and the model-change defaults.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include "board/BoardLists.h"
#include "board/ControlChip.h"
#include "board/ui/OfflineBoardPage.h"
#include "gui/UserPrompts.h"
#include "model/ModelTable.h"

namespace vor {

// Drives a real OfflineBoardPage through its child widgets and compares the settings it then
// reports. Each test builds its own page on an AnsweringPrompts, which stands in for the message
// boxes: it answers every question with one preset value and counts how often it was asked, so no
// dialog blocks the run. Widgets are reached by their position among the page's children, so the
// tests depend on the order of the boxes, buttons and lists.
class AnsweringPrompts final : public UserPrompts {
 public:
  bool answer = false;
  int asked = 0;
  void message(QWidget*, Icon, const QString&, const QString&) override {}
  bool ask(QWidget*, const QString&, const QString&) override {
    ++asked;
    return answer;
  }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return {};
  }
};

class OfflineBoardPageTest : public QObject {
  Q_OBJECT

  static QCheckBox* box(OfflineBoardPage& page, int which) {
    // The index follows the order in which findChildren returns the boxes: 0 is tied to
    // keepPowerOnline below, and 1 is the second box. A new check box placed ahead of them shifts
    // both.
    return page.findChildren<QCheckBox*>().at(which);
  }
  static QPushButton* button(OfflineBoardPage& page, int which) {
    return page.findChildren<QPushButton*>().at(which);
  }

 private slots:
  void handshakeTimeoutIsCappedAtSixteen() {
    AnsweringPrompts prompts;
    OfflineBoardPage page(prompts);
    QLineEdit* timeout = page.findChild<QLineEdit*>();
    QCOMPARE(page.settings().handshakeTimeout, uint8_t{5});
    // 20 is cut to 16, while 0 and 9 stay as typed. None of the three results equals the starting
    // value 5, so an edit that was ignored would show.
    for (auto [typed, kept] : {std::pair{"20", 16}, {"0", 0}, {"9", 9}}) {
      timeout->setText(typed);
      // setText alone does not emit editingFinished, so the signal is sent by hand to make the
      // page take the text over.
      emit timeout->editingFinished();
      QCOMPARE(int{page.settings().handshakeTimeout}, kept);
      QCOMPARE(timeout->text(), QString::number(kept));
    }
  }

  void powerOnDelayEntryHandsOnFiveTimesItsIndex() {
    AnsweringPrompts prompts;
    OfflineBoardPage page(prompts);
    QComboBox* delay = page.findChildren<QComboBox*>().at(2);
    delay->setCurrentIndex(3);
    QCOMPARE(int{page.settings().powerOnDelay}, 3);
    // The settings keep the list index, and boardPowerOnDelay turns it into the value for the
    // board: index 3 gives 3 * 5 = 15, the same number the list shows.
    QCOMPARE(int{boardPowerOnDelay(page.settings())}, 15);
    QCOMPARE(delay->currentText(), QString("15"));
  }

  void keepPowerQuestionNoLeavesTheBoxUnchecked() {
    AnsweringPrompts prompts;
    OfflineBoardPage page(prompts);
    box(page, 0)->setChecked(true);
    // Exactly one question: taking the check mark back after the "no" must not ask again.
    QCOMPARE(prompts.asked, 1);
    QVERIFY(!box(page, 0)->isChecked());
    QVERIFY(!page.settings().keepPowerOnline);
    prompts.answer = true;
    box(page, 0)->setChecked(true);
    QVERIFY(page.settings().keepPowerOnline);
  }

  void controlChipButtonsDisableTheKeepPowerBoxes() {
    AnsweringPrompts prompts;
    prompts.answer = true;
    OfflineBoardPage page(prompts);
    box(page, 0)->setChecked(true);
    box(page, 1)->setChecked(true);
    // Both boxes are checked first, so the loop below proves that the click clears them and not
    // merely that they started empty.
    QSignalSpy chip(&page, &OfflineBoardPage::controlChipRequested);
    button(page, 3)->click();  // the 5 V button
    QCOMPARE(chip.count(), 1);
    QCOMPARE(chip.at(0).at(0).toUInt(), unsigned{kControlChip5V});
    for (int i = 0; i < 2; ++i) {
      QVERIFY(!box(page, i)->isChecked());
      QVERIFY(!box(page, i)->isEnabled());
    }
    QVERIFY(!page.settings().keepPowerOnline && !page.settings().keepPowerOffline);
    button(page, 2)->click();
    QCOMPARE(chip.at(1).at(0).toUInt(), unsigned{kControlChip3V});
  }

  void modelChangeSetsTheListsForTheModel() {
    AnsweringPrompts prompts;
    prompts.answer = true;
    OfflineBoardPage page(prompts);
    box(page, 0)->setChecked(true);
    box(page, 1)->setChecked(true);
    const ModelRecord& m = *ModelTable::shipped().findByName("M8-60K-E2K");
    page.modelChanged(m);
    QVERIFY(!page.settings().keepPowerOnline && !page.settings().keepPowerOffline);
    QVERIFY(!box(page, 0)->isChecked() && box(page, 0)->isEnabled());
    // The expected values come from the same function applied to default settings, so the test
    // follows the model table and holds no copy of its numbers.
    const BoardSettings expected = boardSettingsForModel(m, BoardSettings{});
    QCOMPARE(int{page.settings().highestBaud}, int{expected.highestBaud});
    QCOMPARE(int{page.settings().svccVoltage}, int{expected.svccVoltage});
    QCOMPARE(int{page.settings().powerOnDelay}, 1);
  }
};

}  // namespace vor

QTEST_MAIN(vor::OfflineBoardPageTest)
#include "offline_board_page_test.moc"
