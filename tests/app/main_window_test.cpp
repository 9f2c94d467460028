// The main window offscreen: start-up from an empty store, the model change and its effects,
// the language switch, downloads and the busy state, buffers, the counter, drops, exit.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSettings>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <QUrl>

#include "WindowFixture.h"
#include "app/BufferPage.h"
#include "app/DebugConsoleWindow.h"
#include "app/FamilyTreePopup.h"
#include "app/LeftColumn.h"
#include "app/MainMenus.h"
#include "app/MainTexts.h"
#include "app/ModelCombo.h"
#include "app/ModelSearchPopup.h"
#include "app/TabTables.h"
#include "app/TextPages.h"
#include "app/TextViewerDialog.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"
#include "model/AboutText.h"
#include "model/SizeChoice.h"
#include "options/ui/OptionPanel.h"

using namespace vor;
using vor::test::firstRow;
using vor::test::WindowFixture;

namespace {

// The log's plain text ends its lines with a bare \n, so \r\n in a model text is reduced to that
// before the two are compared.
QString textOf(const std::string& s) {
  return QString::fromStdString(s).replace("\r\n", "\n");
}

// The lookup is given the row's address, so pass a reference into the shipped table, as firstRow
// returns, and not a copy.
int indexOf(const ModelRecord& row) {
  return ModelTable::shipped().indexOf(&row);
}

// Models are looked up by their traits and not by name, so the tests do not hang on one particular
// row. If nothing matches, firstRow ends the program through qFatal.
const ModelRecord& familyZeroWithoutEeprom() {
  return firstRow(
      [](const ModelRecord& r) { return r.family() == 0 && r.eepromSize == 0 && r.selectable(); });
}
// The part that many tests switch to. It has to differ from the default model: the recent list,
// for one, expects it in the first place and the default in the second.
const ModelRecord& withEeprom() {
  return firstRow([](const ModelRecord& r) {
    return r.family() == 10 && r.eepromSize > 0 && r.selectable() && !r.fixedOptions();
  });
}
const ModelRecord& withoutEeprom() {
  return firstRow(
      [](const ModelRecord& r) { return r.family() == 36 && r.eepromSize == 0 && r.selectable(); });
}

// WriteOnly truncates, so writing the same name again replaces the contents. The QFile closes when
// the function returns, so the bytes are out before the window reads the path.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  QFile file(dir.filePath(QString::fromLatin1(name)));
  file.open(QIODevice::WriteOnly);
  file.write(bytes);
  return file.fileName();
}

}  // namespace

// The fixture's runner records a start and never reports an end. Once a download has been started,
// the window therefore stays busy until the test itself calls setBusy(false).
class MainWindowTest : public QObject {
  Q_OBJECT

 private slots:
  // The language is global to the program and some tests switch it, so each test starts from
  // English again.
  void init() { setCurrentLanguage(Language::English); }

  void emptySettingsShowTheDefaults() {
    WindowFixture f;
    MainWindow& w = f.open();
    LeftColumn* l = w.left();
    QCOMPARE(w.currentModel()->key(), kDefaultModelKey);
    QCOMPARE(l->pins->currentIndex(), 0);
    QCOMPARE(l->minBaud->currentText(), QStringLiteral("2400"));
    QCOMPARE(l->maxBaud->currentText(), QStringLiteral("115200"));
    QCOMPARE(l->repeatDelay->currentText(), QStringLiteral("3 secs"));
    QVERIFY(w.right()->beep->isChecked());
    QVERIFY(l->autoReload->isChecked());
    QVERIFY(!l->listenModify->isChecked());
    QCOMPARE(w.passTimes(), 0);
    // Pages are recognised by their tab data and not by position, since tabs can leave, return and
    // move.
    QCOMPARE(l->optionTabs->tabBar()->tabData(l->optionTabs->currentIndex()).toInt(),
             option_pages::kHardwareOptions);
    QCOMPARE(w.right()->bufferTabs->tabBar()->tabData(w.right()->bufferTabs->currentIndex()),
             QVariant(buffer_pages::kCode));
    QVERIFY(f.log().contains(textOf(aboutText(*w.currentModel(), Language::English))));
    QVERIFY(l->stop->isEnabled() == false);
    QVERIFY(l->download->isEnabled());
  }

  // An unknown key falls back to the default, and the second window shows that a known key is
  // honoured; without it, ignoring the stored key altogether would pass.
  void savedModelThatNoLongerExistsSelectsTheDefault() {
    WindowFixture f;
    // The key is written in the prepare step because the window reads its settings while it is
    // being opened.
    MainWindow& w = f.open([](SettingsStore& s) { s.write(settings::kMainMcu, 0x7777); });
    QCOMPARE(w.currentModel()->key(), kDefaultModelKey);
    const ModelRecord& saved = withEeprom();
    WindowFixture g;
    MainWindow& v = g.open(
        [&](SettingsStore& s) { s.write(settings::kMainMcu, static_cast<int>(saved.key())); });
    QCOMPARE(v.currentModelIndex(), indexOf(saved));
  }

  void eepromTabLeavesAndReturnsAtPositionOne() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.selectModelByKey(withoutEeprom().key());
    // An index of -1 means that the page has no tab at the moment; the page object itself is still
    // there, as the view check below shows.
    QCOMPARE(w.bufferTabIndex(buffer_pages::kEeprom), -1);
    QVERIFY(!w.left()->openEeprom->isEnabled());
    QVERIFY(!w.left()->eepromStart->isEnabled());
    QCOMPARE(w.eepromPage()->view->maxSize(), size_t{0});
    w.selectModelByKey(withEeprom().key());
    // The tab goes back in at position 1, ahead of the pages that moved up when it left, and is
    // not appended at the end.
    QCOMPARE(w.bufferTabIndex(buffer_pages::kEeprom), 1);
    QVERIFY(w.left()->openEeprom->isEnabled());
    QCOMPARE(w.right()->bufferTabs->tabText(1), QStringLiteral("EEPROM Buffer"));
  }

  void modelChangeSetsLimitsAndClearsBuffers() {
    WindowFixture f;
    MainWindow& w = f.open();
    // A family-0 part without EEPROM offers the code-size choice, on its smaller entry.
    const ModelRecord& m1 = familyZeroWithoutEeprom();
    w.selectModelByKey(m1.key());
    // The smaller entry gives up the last kilobyte as well as the reserved tail. A part of 8192
    // bytes without a tail would allow 8192 - 1024 = 7168 bytes, and all 8192 once the larger
    // entry is chosen.
    QCOMPARE(w.codePage()->view->maxSize(), size_t{m1.codeSize - m1.reservedTail - 1024});
    QComboBox* choice = w.codePage()->sizeChoice;
    QVERIFY(!choice->isHidden());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->itemText(1), QStringLiteral("%1KB").arg(m1.codeSize / 1024));
    QVERIFY(!choice->toolTip().isEmpty());
    QVERIFY(w.eepromPage()->sizeChoice->isHidden());
    // The larger entry frees the last kilobyte.
    choice->setCurrentIndex(1);
    // Sent by hand because setCurrentIndex does not emit activated, Qt's signal for a user's
    // choice.
    emit choice->activated(1);
    QCOMPARE(w.codePage()->view->maxSize(), size_t{m1.codeSize - m1.reservedTail});
    // The family-age notice comes once per run.
    QCOMPARE(f.prompts.messages.size(), size_t{1});
    // This caption is expected in Chinese although the test runs in English.
    QCOMPARE(f.prompts.messages[0].caption, QStringLiteral("温馨提示"));

    // An EEPROM part: EEPROM view sized to its smaller choice, buffers and fields reset.
    const ModelRecord& e = withEeprom();
    // Leave data, a cleared box and a start address behind, so that the resets checked after the
    // model change have something to undo.
    w.codePage()->view->setData(std::vector<uint8_t>{1, 2, 3});
    w.left()->clearCode->setChecked(false);
    w.left()->codeStart->setText("0100");
    w.debugVariables();
    w.selectModelByKey(e.key());
    // The EEPROM view opens on its smaller choice too: 4096 bytes of EEPROM would give 4096 - 1024
    // = 3072.
    QCOMPARE(w.eepromPage()->view->maxSize(), size_t{e.eepromSize - 1024});
    QCOMPARE(w.eepromPage()->view->baseAddress(), e.eepromBase);
    QCOMPARE(w.codePage()->view->length(), size_t{0});
    // The view and the buffer behind it are checked separately, since emptying one does not prove
    // that the other followed.
    QVERIFY(w.buffers().code.empty());
    QVERIFY(w.left()->clearCode->isChecked());
    QCOMPARE(w.left()->codeStart->text(), QStringLiteral("0000"));
    // After a model change the length reads 0000 without an H, while clearing through the page's
    // button shows 0000H.
    QCOMPARE(w.codePage()->lengthValue->text(), QStringLiteral("0000"));
    QCOMPARE(w.codePage()->checksumValue->text(), QStringLiteral("000000H"));
    QCOMPARE(w.left()->minBaud->currentIndex(), 1);
    QVERIFY(f.log().contains(textOf(aboutText(e, Language::English))));
  }

  // The pin list belongs to the family. Within one family the chosen index carries over to the
  // next model; in another family the same index could name a different package, so the choice
  // goes back to entry 0.
  void pinsIndexIsKeptOnlyWithinAFamily() {
    WindowFixture f;
    MainWindow& w = f.open();
    const ModelRecord& a =
        firstRow([](const ModelRecord& r) { return r.family() == 9 && r.selectable(); });
    // The key comparison makes sure that b is a second model; switching from a to itself would
    // prove nothing.
    const ModelRecord& b = firstRow([&](const ModelRecord& r) {
      return r.family() == 9 && r.selectable() && r.key() != a.key();
    });
    const ModelRecord& other =
        firstRow([](const ModelRecord& r) { return r.family() == 7 && r.selectable(); });
    w.selectModelByKey(a.key());
    QCOMPARE(w.left()->pins->count(), 5);
    w.left()->pins->setCurrentIndex(3);
    // Stands for the user's pick, which must reach the settings at once, as the next check shows.
    emit w.left()->pins->activated(3);
    QCOMPARE(f.settings->read(settings::kMainMcuPins), 3);
    w.selectModelByKey(b.key());
    QCOMPARE(w.left()->pins->currentIndex(), 3);
    // Index 3 in this family's list stands for 18 pins.
    QCOMPARE(w.pinCount(), 18);
    w.selectModelByKey(other.key());
    QCOMPARE(w.left()->pins->currentIndex(), 0);
    QCOMPARE(w.left()->pins->currentText(), QStringLiteral("32"));
  }

  void recentListFollowsSelectableModels() {
    WindowFixture f;
    MainWindow& w = f.open();
    const ModelRecord& e = withEeprom();
    const ModelRecord& hidden = firstRow([](const ModelRecord& r) { return !r.selectable(); });
    w.selectModelByKey(e.key());
    QCOMPARE(f.settings->read(settings::kMainMcu), static_cast<int>(e.key()));
    RecentList recent = f.settings->readRecent();
    QCOMPARE(recent[0], static_cast<int>(e.key()));
    // The newest model comes first. The default stands second because the selection made at
    // start-up was remembered as well.
    QCOMPARE(recent[1], static_cast<int>(kDefaultModelKey));
    // A row that is not selectable is chosen in the list but remembered nowhere.
    w.selectModelByKey(hidden.key());
    QCOMPARE(w.currentModelIndex(), indexOf(hidden));
    QCOMPARE(f.settings->read(settings::kMainMcu), static_cast<int>(e.key()));
    // Compared with the list read before the hidden model was chosen, so a change in its order
    // would fail too.
    QCOMPARE(f.settings->readRecent(), recent);
    // The tree shows "Recent Type" first with the recent models in order.
    FamilyTreePopup* tree = w.left()->model->tree();
    QTreeWidgetItem* recentNode = tree->topLevelItem(0);
    QCOMPARE(recentNode->text(0), QStringLiteral("Recent Type"));
    QCOMPARE(recentNode->child(0)->text(0), QString::fromStdString(e.name));
    // Delete on that node, answered yes, empties the list.
    w.left()->model->showPopup();
    // The key is meant for the tree's current item, so the recent node has to be current before
    // Delete is sent.
    tree->setCurrentItem(recentNode);
    QTest::keyClick(tree, Qt::Key_Delete);
    // The fake prompts answer yes unless told otherwise, so the single question leads straight to
    // the emptied list.
    QCOMPARE(f.prompts.questions.size(), 1);
    QCOMPARE(f.settings->readRecent(), emptyRecentList());
    QCOMPARE(tree->topLevelItem(0)->childCount(), 0);
  }

  void treeAndSearchListChooseModels() {
    WindowFixture f;
    MainWindow& w = f.open();
    // A model other than the default, so that the click in the tree has a visible effect.
    const ModelRecord& e = withEeprom();
    FamilyTreePopup* tree = w.left()->model->tree();
    w.left()->model->showPopup();
    QVERIFY(tree->isVisible());
    QTreeWidgetItem* target = nullptr;
    // Node 0 holds the recent models, where the same name could turn up, so the search starts at
    // the first family.
    for (int i = 1; i < tree->topLevelItemCount() && !target; ++i) {
      QTreeWidgetItem* family = tree->topLevelItem(i);
      for (int j = 0; j < family->childCount(); ++j) {
        if (family->child(j)->text(0) == QString::fromStdString(e.name)) target = family->child(j);
      }
    }
    QVERIFY(target);
    // Emitting the signal chooses the entry without needing its position on the screen or an
    // expanded branch.
    emit tree->itemClicked(target, 0);
    QVERIFY(!tree->isVisible());
    QCOMPARE(w.currentModelIndex(), indexOf(e));
    // Typing a part of a name fills the search list; Enter takes the highlighted entry.
    QLineEdit* edit = w.left()->model->lineEdit();
    edit->setFocus();
    edit->clear();
    // Typed in lower case although model names are written in capitals, so the search must ignore
    // case.
    QTest::keyClicks(edit, "m6a-4k-e16");
    ModelSearchPopup* search = w.left()->model->searchList();
    QVERIFY(search->count() >= 1);
    QVERIFY(search->item(0)->text().toLower().contains("m6a-4k-e16"));
    // The first Down moves from the edit field to the top entry, and Return takes it. The
    // comparison below reads item 0 afterwards, so the list has to keep its entries once the
    // choice is made.
    QTest::keyClick(edit, Qt::Key_Down);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(QString::fromStdString(w.currentModel()->name), search->item(0)->text());
  }

  // Captions change in place while the model, pin and delay choices stay as they were. The way
  // back to English is tested too, so no text may be lost in the first switch.
  void languageSwitchChangesCaptionsAndKeepsSelections() {
    WindowFixture f;
    MainWindow& w = f.open();
    const ModelRecord& a =
        firstRow([](const ModelRecord& r) { return r.family() == 9 && r.selectable(); });
    w.selectModelByKey(a.key());
    w.left()->pins->setCurrentIndex(2);
    // Entry n of this list is n + 1 seconds, so index 6 reads 7 secs, or 7 秒 in Chinese. The text
    // has to change while the index stays.
    w.left()->repeatDelay->setCurrentIndex(6);
    w.menus()->chinese->trigger();
    QCOMPARE(currentLanguage(), Language::Chinese);
    QVERIFY(w.menus()->chinese->isChecked());
    QCOMPARE(w.left()->download->text(), QStringLiteral("下载/编程"));
    QCOMPARE(w.left()->scan->toolTip(), QStringLiteral("扫描当前系统中可用的串口"));
    QCOMPARE(w.right()->bufferTabs->tabText(w.bufferTabIndex(buffer_pages::kCode)),
             QStringLiteral("程序文件"));
    QCOMPARE(w.left()->optionTabs->tabText(w.optionTabIndex(option_pages::kHardwareOptions)),
             QStringLiteral("硬件选项"));
    QCOMPARE(w.left()->repeatDelay->currentText(), QStringLiteral("7 秒"));
    QCOMPARE(w.codePage()->fill->text(), QStringLiteral("区域填充"));
    QCOMPARE(w.left()->model->tree()->topLevelItem(0)->text(0), QStringLiteral("常用型号"));
    QVERIFY(w.windowTitle().contains(QStringLiteral("在线编程")));
    QCOMPARE(w.currentModelIndex(), indexOf(a));
    QCOMPARE(w.left()->pins->currentIndex(), 2);
    QCOMPARE(w.left()->repeatDelay->currentIndex(), 6);
    w.menus()->english->trigger();
    QCOMPARE(w.left()->download->text(), QStringLiteral("Download/Program"));
    QCOMPARE(w.left()->repeatDelay->currentText(), QStringLiteral("7 secs"));
    QCOMPARE(w.left()->pins->currentIndex(), 2);
    // The choice is kept for the next start.
    QCOMPARE(f.settings->read(settings::kMainLanguage), static_cast<int>(Language::English));
  }

  void downloadNeedsDataButCheckDoesNot() {
    WindowFixture f;
    MainWindow& w = f.open();
    QTest::mouseClick(w.left()->download, Qt::LeftButton);
    // The window refuses before it reaches the runner, so nothing is recorded and the user gets a
    // message instead.
    QVERIFY(f.runner.started.empty());
    QCOMPARE(f.prompts.messages.back().caption, QStringLiteral("No Data"));
    QCOMPARE(f.prompts.messages.back().text, QStringLiteral("Please open a code file !"));
    // A check sends no code to the chip, so the empty buffer that stopped the download does not
    // matter.
    QTest::mouseClick(w.left()->checkMcu, Qt::LeftButton);
    QCOMPARE(f.runner.started, std::vector<Operation>{Operation::CheckOnly});
    QVERIFY(w.busy());
    // Busy: Stop on, everything the download reads off, views read-only.
    QVERIFY(w.left()->stop->isEnabled());
    // The element type is spelled out because the widgets are of different classes, from which no
    // common type could be deduced.
    for (QWidget* off : std::initializer_list<QWidget*>{
             w.left()->download, w.left()->model, w.left()->port, w.left()->openCode,
             w.left()->repeatDelay, w.right()->reset, w.codePage()->fill}) {
      QVERIFY(!off->isEnabled());
    }
    QVERIFY(w.optionPanel()->locked());
    QVERIFY(w.codePage()->view->isReadOnly());
    QTest::mouseClick(w.left()->stop, Qt::LeftButton);
    // Stop passes the request on to the runner; the window remains busy, as the refused start
    // below shows.
    QCOMPARE(f.runner.stops, 1);
    QVERIFY(!w.startDownload(Operation::CheckOnly, false));  // one at a time
    // Stands in for the end that the recording runner never reports.
    w.setBusy(false);
    QVERIFY(!w.left()->stop->isEnabled());
    QVERIFY(w.left()->download->isEnabled());
    QVERIFY(!w.codePage()->view->isReadOnly());
    // Leaving busy, the EEPROM controls follow the model.
    QCOMPARE(w.left()->openEeprom->isEnabled(), w.limits().hasEeprom);
    // Data in the code view: Re-Program starts in repeat mode.
    w.codePage()->view->setData(std::vector<uint8_t>{0x02});
    QTest::mouseClick(w.left()->reProgram, Qt::LeftButton);
    QCOMPARE(f.runner.started.back(), Operation::RepeatedDownload);
  }

  // With no runner set, a start is refused with a note in the log, and the window must not be left
  // busy for a download that never began.
  void withoutARunnerDownloadsSayTheyComeLater() {
    WindowFixture f;
    MainWindow& w = f.open();
    // The fixture set a runner while opening the window, so it has to be taken out again.
    w.setDownloadRunner(nullptr);
    QVERIFY(!w.startDownload(Operation::CheckOnly, false));
    QVERIFY(!w.busy());
    QVERIFY(f.log().contains(QStringLiteral("later version")));
  }

  void debugConsoleSetsVariables() {
    WindowFixture f;
    MainWindow& w = f.open();
    QVERIFY(!w.debugConsole()->isVisible());
    w.menus()->debugToggle->trigger();
    QVERIFY(w.debugMode());
    QVERIFY(w.debugConsole()->isVisible());
    QLineEdit* field = w.debugConsole()->input();
    QVERIFY(f.log().endsWith(QStringLiteral("\nDebug : ON\n")));
    // 5 lies outside the variable's range of 0 to 2, so this command must change nothing.
    field->setText("set IspComStopBit as 5");
    QTest::keyClick(field, Qt::Key_Return);
    // The input line is emptied even when the command is refused.
    QCOMPARE(field->text(), QString());
    QCOMPARE(w.debugVariables().ispComStopBit, 0);
    // Out of its range: refused with the range named, the old value kept.
    QVERIFY(
        f.log().endsWith(QStringLiteral("IspComStopBit : 5 is outside 0..2, nothing changed\n")));
    // The command words are accepted in capitals as well as in small letters, and the value may be
    // hexadecimal: 0x4 is stored as 4.
    w.runDebugCommand("SET Isp7FSize AS 0x4");
    QCOMPARE(w.debugVariables().isp7FSize, 4);
    // A model change puts the variables back.
    w.selectModelByKey(withEeprom().key());
    QCOMPARE(w.debugVariables().isp7FSize, 1);
    // Not while busy.
    w.setBusy(true);
    // Ignored while busy, so debug mode stays on; the same call switches it off once the window is
    // idle again.
    w.toggleDebugMode();
    QVERIFY(w.debugMode());
    w.setBusy(false);
    w.toggleDebugMode();
    QVERIFY(!w.debugMode());
    QVERIFY(!w.debugConsole()->isVisible());
    QVERIFY(f.log().endsWith(QStringLiteral("\nDebug : OFF\n")));
    QCOMPARE(w.menus()->debugToggle->shortcut(), QKeySequence("Ctrl+Shift+D"));
  }

  void openingACodeFileFillsTheViewAndThePathField() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.selectModelByKey(withEeprom().key());
    QTemporaryDir files;
    // One data record of four bytes for address 0, followed by the end record.
    const QString path = writeFile(files, "blink.hex",
                                   ":0400000002000C7F6D\n"
                                   ":00000001FF\n");
    // The first use of the button moves the recommendation tab to the end, file or not.
    QCOMPARE(w.bufferTabIndex(buffer_pages::kRecommendBook), 2);
    QTest::mouseClick(w.left()->openCode, Qt::LeftButton);
    QCOMPARE(w.bufferTabIndex(buffer_pages::kRecommendBook), w.right()->bufferTabs->count() - 1);
    // Until now the path was empty, which the fake dialog returns as a cancelled choice; from here
    // on the click opens the file.
    f.prompts.fileToOpen = path;
    QTest::mouseClick(w.left()->openCode, Qt::LeftButton);
    QCOMPARE(w.codePage()->view->data(), (std::vector<uint8_t>{0x02, 0x00, 0x0C, 0x7F}));
    QCOMPARE(w.buffers().code.bytes, w.codePage()->view->data());
    QCOMPARE(w.codePage()->lengthValue->text(), QStringLiteral("0004H"));
    // The checksum is the plain sum of the bytes: 02 + 00 + 0C + 7F is 2 + 0 + 12 + 127 = 141, or
    // 8D in hexadecimal.
    QCOMPARE(w.codePage()->checksumValue->text(), QStringLiteral("00008DH"));
    // The tooltip carries the full path. The field's own text is compared by its ending alone,
    // which leaves room for a shortened path.
    QCOMPARE(w.right()->pathField->toolTip(), path);
    QVERIFY(w.right()->pathField->text().endsWith(QStringLiteral("blink.hex")));
    QCOMPARE(w.right()->bufferTabs->currentWidget(), static_cast<QWidget*>(w.codePage()));
    // Typing into the view changes the buffer; the displays follow.
    w.codePage()->view->setFocus();
    // Two digits make one byte. FF replaces 02 at address 0, and the sum becomes 255 + 0 + 12 +
    // 127 = 394, or 18A in hexadecimal.
    QTest::keyClicks(w.codePage()->view, "ff");
    QCOMPARE(w.buffers().code.bytes[0], uint8_t{0xFF});
    QCOMPARE(w.codePage()->checksumValue->text(), QStringLiteral("00018AH"));
    // A file that cannot be read: error box, path and remembered path forgotten.
    w.openCodeFile(files.filePath("missing.hex"));
    // A failed read reports the file and forgets its path but keeps the loaded bytes, so a
    // mistyped name does not cost the user the data in the view.
    QCOMPARE(f.prompts.messages.back().caption, QStringLiteral("ERROR"));
    QVERIFY(f.prompts.messages.back().text.contains("missing.hex"));
    QVERIFY(w.buffers().code.sourcePath.empty());
    QCOMPARE(w.buffers().code.bytes[0], uint8_t{0xFF});  // the old contents stay
    w.close();
    f.close();
    QCOMPARE(QSettings(f.iniPath(), QSettings::IniFormat).value("Settings/Main_LastCodePath"),
             QVariant(QString()));
  }

  void commandLineFileLoadsAndDownloads() {
    QTemporaryDir files;
    // The length is given because the data holds a zero byte; taken as a C string it would end
    // after the first byte.
    const QString path = writeFile(files, "app.bin", QByteArray("\x02\x00\x03", 3));
    WindowFixture f;
    MainWindow& w = f.open({}, path);
    QCOMPARE(w.buffers().code.bytes.size(), size_t{3});
    QCOMPARE(f.runner.started, std::vector<Operation>{Operation::Download});
    // The counter-check: a window opened without a file starts no download by itself.
    WindowFixture g;
    g.open();
    QVERIFY(g.runner.started.empty());
  }

  // With the watch on, a change to the opened file reloads it and starts a download without a
  // click. Opening the file must not count as such a change.
  void fileWatchReloadsAndDownloadsOnAChange() {
    QTemporaryDir files;
    const QString path = writeFile(files, "watched.bin", QByteArray("\x01\x02", 2));
    WindowFixture f;
    MainWindow& w = f.open();
    w.left()->listenModify->click();
    QCOMPARE(f.settings->read(settings::kMainListenModify), 1);
    w.openCodeFile(path);
    // Leaves the watch time to start a download wrongly before the next line checks that it has
    // not.
    QTest::qWait(1200);
    QVERIFY(f.runner.started.empty());  // nothing changed yet
    writeFile(files, "watched.bin", QByteArray("\x01\x02\x03", 3));
    // A time five seconds ahead differs from the first write's even where file times are coarse.
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5),
                            QFileDevice::FileModificationTime);
    QTRY_COMPARE_WITH_TIMEOUT(f.runner.started.size(), size_t{1}, 3000);
    // The new size shows that the file was read again and that the download was not started on the
    // old two bytes.
    QCOMPARE(w.buffers().code.bytes.size(), size_t{3});
  }

  void fillClearAndSaveActOnTheirBuffer() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.selectModelByKey(withEeprom().key());
    w.codePage()->view->setData(std::vector<uint8_t>{1, 2, 3});
    QTest::mouseClick(w.codePage()->clear, Qt::LeftButton);
    QVERIFY(w.buffers().code.empty());
    QCOMPARE(w.codePage()->lengthValue->text(), QStringLiteral("0000H"));
    QTemporaryDir files;
    w.eepromPage()->view->setData(std::vector<uint8_t>{9, 8, 7});
    f.prompts.fileToSave = files.filePath("eeprom.bin");
    QTest::mouseClick(w.eepromPage()->save, Qt::LeftButton);
    QFile saved(f.prompts.fileToSave);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // The file holds the raw bytes of the EEPROM view alone; the code buffer was cleared just
    // before, so a mix-up of the two would show.
    QCOMPARE(saved.readAll(), QByteArray("\x09\x08\x07", 3));
    // The folder does not exist, so the write must fail, and the failure has to reach the user as
    // an error box.
    f.prompts.fileToSave = files.filePath("no-such-dir/x.bin");
    QTest::mouseClick(w.eepromPage()->save, Qt::LeftButton);
    QCOMPARE(f.prompts.messages.back().caption, QStringLiteral("ERROR"));
  }

  // With the counter at 0 there is nothing to lose, so no question is asked. With a count, the
  // answer decides: no keeps the 7, yes sets it to 0.
  void resetAsksOnlyWhenThereIsACount() {
    WindowFixture f;
    MainWindow& w = f.open();
    QTest::mouseClick(w.right()->reset, Qt::LeftButton);
    QVERIFY(f.prompts.questions.isEmpty());
    w.setPassTimes(7);
    f.prompts.answer = false;
    QTest::mouseClick(w.right()->reset, Qt::LeftButton);
    QCOMPARE(w.passTimes(), 7);
    QCOMPARE(f.prompts.questions.back(), QStringLiteral("Do you want to reset the counter ?"));
    f.prompts.answer = true;
    QTest::mouseClick(w.right()->reset, Qt::LeftButton);
    QCOMPARE(w.passTimes(), 0);
    QCOMPARE(w.right()->passValue->text(), QStringLiteral("0"));
  }

  void onlyDroppedProjectFilesCount() {
    WindowFixture f;
    MainWindow& w = f.open();
    // A drop from a file manager carries its files as URLs. The result tells whether the window
    // took the drop, not whether the project could be opened.
    auto drop = [&](const QString& path) {
      QMimeData data;
      data.setUrls({QUrl::fromLocalFile(path)});
      return w.dropFiles(&data);
    };
    QVERIFY(!drop("/tmp/firmware.hex"));
    QVERIFY(w.projectPath().empty());
    // Taken as a project: one that is not there is reported and forgotten.
    QVERIFY(drop("/tmp/no-such-dir/Board.VOR"));
    QCOMPARE(f.prompts.messages.size(), size_t{1});
    QVERIFY(f.prompts.messages[0].text.contains(QStringLiteral("/tmp/no-such-dir/Board.VOR")));
    // A project that failed to load must not remain as the current path.
    QVERIFY(w.projectPath().empty());
  }

  void portListSelectsTheCableAndStoresIt() {
    WindowFixture f;
    PortEntry native{"ttyS0", "Serial port", "serial8250", false, false};
    PortEntry cable{"ttyUSB0", "USB Serial ch341", "ch341", true, true};
    // The port source set by the fixture reads this list anew at each call, so assigning to it
    // acts as plugging and unplugging.
    f.ports = {native, cable};
    // The stored index 0 names the native port, yet the cable is selected at start and its index 1
    // is written back.
    MainWindow& w = f.open([](SettingsStore& s) { s.write(settings::kMainComx, 0); });
    QCOMPARE(w.left()->port->count(), 2);
    QCOMPARE(w.left()->port->currentText(), QStringLiteral("USB Serial ch341 (ttyUSB0)"));
    QCOMPARE(f.settings->read(settings::kMainComx), 1);
    // Unplugged: the rescan notices and falls back.
    f.ports = {native};
    // Called directly, so the test does not depend on a timer to notice the missing cable.
    w.ports()->poll();
    QCOMPARE(w.left()->port->count(), 1);
    QCOMPARE(f.settings->read(settings::kMainComx), 0);
    // The user's pick is stored at once.
    f.ports = {native, {"ttyACM0", "USB Modem", "cdc_acm", true, false}};
    w.scanPorts();
    w.left()->port->setCurrentIndex(1);
    emit w.left()->port->activated(1);
    QCOMPARE(f.settings->read(settings::kMainComx), 1);
  }

  void exitSavesCounterAndPaths() {
    WindowFixture f;
    QTemporaryDir files;
    const QString path = writeFile(files, "code.bin", QByteArray("\x55", 1));
    {
      // The window reference lives in its own block so that it cannot be used once close() has
      // destroyed the window.
      MainWindow& w = f.open();
      w.setPassTimes(42);
      w.openCodeFile(path);
    }
    // The window goes before the settings it refers to, so what it saves on the way out still has
    // a store to go to.
    f.close();
    QSettings raw(f.iniPath(), QSettings::IniFormat);
    QCOMPARE(raw.value("Settings/Main_PassTimes").toInt(), 42);
    QCOMPARE(raw.value("Settings/Main_LastCodePath").toString(), path);
    // The project path is written even though no project was opened in this run.
    QVERIFY(raw.contains("Settings/Main_LastProjectPath"));
    WindowFixture again;
    // The same store read back by a new window.
    QFile::copy(f.iniPath(), again.iniPath());
    QCOMPARE(again.open().passTimes(), 42);
  }

  void helpTextsComeFromTheArchiveInTheCurrentLanguage() {
    WindowFixture f;
    MainWindow& w = f.open();
    w.showBufferPage(buffer_pages::kNotice);
    // The cast gives null if the page shown is not a text page, and the check below stops the test
    // before the pointer is used.
    auto* page = qobject_cast<TextPage*>(w.right()->bufferTabs->currentWidget());
    QVERIFY(page);
    const QString english = page->text();
    QVERIFY(english.startsWith(QStringLiteral("VOR-ISP")));
    w.setLanguage(Language::Chinese);
    QVERIFY(!page->text().isEmpty());
    // The same page object is asked again after the switch, so its text has to be replaced in
    // place.
    QVERIFY(page->text() != english);
    // The viewer is built after the switch to Chinese and takes its title from the language
    // current at that time.
    TextViewerDialog viewer(main_texts::kReleaseHelpTitle, kReleaseHelpText);
    QCOMPARE(viewer.windowTitle(), QStringLiteral("发布项目帮助"));
    QVERIFY(!viewer.text().isEmpty());
  }

  // Saves one picture per language beside the test program. The test fails if a picture cannot be
  // written; what the picture shows is not compared.
  void screenshotsInBothLanguages() {
    const QString dir = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(dir);
    for (Language lang : {Language::English, Language::Chinese}) {
      setCurrentLanguage(lang);
      WindowFixture f;
      f.ports = {{"ttyUSB0", "USB Serial ch341", "ch341", true, true}};
      MainWindow& w = f.open();
      w.selectModelByKey(withEeprom().key());
      std::vector<uint8_t> code(0x300);
      // A pattern that fills the view: the factor 13 is odd, so all 256 byte values appear before
      // it repeats. For i = 20 the product 260 is cut to 4.
      for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<uint8_t>(i * 13);
      w.codePage()->view->setData(code);
      w.showBufferPage(buffer_pages::kCode);
      w.codePage()->view->setSelection(0x1C, 0x43);
      // Runs the event loop briefly so that pending layout and paint work is done before the
      // window is grabbed.
      QTest::qWait(50);
      const QString name = lang == Language::Chinese ? "main_window_zh.png" : "main_window_en.png";
      QVERIFY(w.grab().save(dir + "/" + name));
    }
  }
};

// The tests build widgets, so a full application object has to exist before they run; QTEST_MAIN
// provides it. The class is declared in this source file, so its moc output is included below.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
