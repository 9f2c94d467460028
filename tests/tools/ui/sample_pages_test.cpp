// The Demo Code, Header File, Keil and selection pages offscreen, and the downloads they hand
// to the window: a demo's image and an emulator chip's monitor, against the simulated chip.
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "../../app/DownloadFixture.h"
#include "app/TabTables.h"
#include "extensions/Cipher.h"
#include "gui/Language.h"
#include "image/HexFile.h"
#include "tools/demo/DemoTable.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"
#include "tools/demo/ui/DemoPage.h"
#include "tools/demo/ui/HeaderPage.h"
#include "tools/keil/ui/KeilPage.h"
#include "tools/selection/ui/SelectionPage.h"

namespace vor {

using test::DownloadFixture;
using test::FakePrompts;
using test::modelNamed;

namespace {

// Drives the pages through their own widgets, then checks what they show, store in the settings,
// write to disk or program into flash. A page built on its own gets its model table, or a settings
// file in a temporary folder plus FakePrompts, which supplies the name to save under and keeps the
// messages. The two download tests use a whole MainWindow from DownloadFixture, so a click has to
// travel from page to window to chip. The monitor files are written wrapped with kDataStep, and
// the flash is unwrapped with that same step before its bytes are compared.
void writeWrapped(const QString& path, const std::vector<uint8_t>& plain) {
  const std::vector<uint8_t> wrapped = wrap(plain, kDataStep);
  std::ofstream(path.toStdString(), std::ios::binary)
      .write(reinterpret_cast<const char*>(wrapped.data()),
             static_cast<std::streamsize>(wrapped.size()));
}

// Searches the whole tree for the item whose user data is the demo's value. Items with children
// are passed over, because an item without such data reads as 0 and could pass for a match.
// Returns null if no leaf fits, so callers check before use.
QTreeWidgetItem* leafWithValue(QTreeWidget* tree, long long value) {
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    if ((*it)->childCount() == 0 && (*it)->data(0, Qt::UserRole).toLongLong() == value) return *it;
  }
  return nullptr;
}

}  // namespace

class SamplePagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test calls this before each test. The language is shared by the whole process and some
  // tests leave it on Chinese, so without this reset the English texts would depend on the order
  // of the tests.
  void init() { setCurrentLanguage(Language::English); }

  void demoPageStartsOnTheDefaultDemoAndChoosesFromItsTree() {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    FakePrompts prompts;
    DemoPage page(settings, prompts);
    page.resize(700, 500);
    page.show();
    // Each demo row gives two list entries, one per source language. The entry's data carries the
    // demo's value, so the checks don't depend on its position in the list.
    QCOMPARE(page.list->count(), static_cast<int>(2 * demo::demoRows().size()));
    QCOMPARE(page.list->currentData().toLongLong(),
             static_cast<long long>(demo::kDefaultDemoIndex));
    QVERIFY(page.list->currentText().startsWith(QStringLiteral("M8 Series - ")));
    QVERIFY(page.list->currentText().endsWith(QStringLiteral(" - ASM")));
    QVERIFY(page.view->toPlainText().contains(QStringLiteral(".area")));
    QVERIFY(page.downloadButton->isVisible());

    page.toggleTree();
    QVERIFY(page.tree->isVisible());
    QCOMPARE(page.tree->topLevelItem(0)->text(0), QStringLiteral("M8 Series"));
    // The tree opens with a leaf already current, before anything in it was clicked.
    QCOMPARE(page.tree->currentItem()->data(0, Qt::UserRole).toLongLong(), 810LL);
    const demo::DemoRow& last = demo::demoRows().back();
    // The row's number plus one is the value of its C version, as the leaf's text confirms.
    QTreeWidgetItem* leaf = leafWithValue(page.tree, last.number + 1);
    QVERIFY(leaf != nullptr);
    QCOMPARE(leaf->text(0), QStringLiteral("C"));
    page.tree->setCurrentItem(leaf);
    // The key event goes straight to the tree and is handled before sendEvent returns, so neither
    // keyboard focus nor a wait is needed before the next checks.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(page.tree, &enter);
    QVERIFY(!page.tree->isVisible());
    QCOMPARE(page.list->currentData().toLongLong(), static_cast<long long>(last.number + 1));
    QVERIFY(page.view->toPlainText().contains(QStringLiteral("void main(void)")));
    // The stored setting is the demo's value, not the position of its list entry.
    QCOMPARE(settings.read(settings::kDemoIndex), static_cast<int>(last.number + 1));

    // A new language shows the same demo again, its list entries translated.
    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QVERIFY(page.list->currentText().contains(QStringLiteral("系列")));
    QVERIFY(page.view->toPlainText().contains(QStringLiteral("void main(void)")));
  }

  void demoPageSavesAProjectAndAFile() {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    FakePrompts prompts;
    DemoPage page(settings, prompts);
    prompts.fileToSave = dir.filePath(QStringLiteral("lights.uv2"));
    // One chosen name yields the whole set: lights.uv2 also gives lights.asm, since the default
    // demo is assembly. A .uv2 project comes without a .uvopt file, unlike the .uvproj project in
    // the next test.
    page.saveProject();
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("lights.asm"))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("lights.uv2"))));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("lights.uvopt"))));
    QCOMPARE(prompts.messages.back().text, QStringLiteral("Project save OK !"));
    // The folders in this path don't exist, so the write fails and the last message must be the
    // one about the file, not the earlier success.
    prompts.fileToSave = dir.filePath(QStringLiteral("no/such/folder/x.asm"));
    page.saveFile();
    QVERIFY(prompts.messages.back().text.startsWith(QStringLiteral("Save file \"")));
  }

  // Files that could not be written are named, in the page's language, and no success is
  // claimed: nothing at all in a missing folder, part of it where one name is taken by a folder.
  void demoPageSaysWhichProjectFilesWereNotWritten() {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    FakePrompts prompts;
    DemoPage page(settings, prompts);
    prompts.fileToSave = dir.filePath(QStringLiteral("missing/lights.uvproj"));
    page.saveProject();
    QCOMPARE(prompts.messages.back().icon, UserPrompts::Icon::Error);
    QCOMPARE(prompts.messages.back().caption, QStringLiteral("ERROR"));
    QString text = prompts.messages.back().text;
    QVERIFY2(text.startsWith(QStringLiteral("Project save failed !")), qPrintable(text));
    QVERIFY2(text.contains(dir.filePath(QStringLiteral("missing/lights.uvproj"))),
             qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("OK !")));

    // A folder that already has the name of one project file blocks that single write while the
    // others succeed. This is the partial case, reported as a warning, where the missing folder
    // above gave an error.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("lights.uvopt")));
    setCurrentLanguage(Language::Chinese);
    prompts.fileToSave = dir.filePath(QStringLiteral("lights.uvproj"));
    page.saveProject();
    QCOMPARE(prompts.messages.back().icon, UserPrompts::Icon::Warning);
    QCOMPARE(prompts.messages.back().caption, QStringLiteral("错误"));
    text = prompts.messages.back().text;
    QVERIFY2(text.startsWith(QStringLiteral("项目只保存了一部分")), qPrintable(text));
    QVERIFY2(text.contains(dir.filePath(QStringLiteral("lights.uvopt"))), qPrintable(text));
    QVERIFY(!text.contains(dir.filePath(QStringLiteral("lights.uvproj\""))));
    QVERIFY(QFile::exists(dir.filePath(QStringLiteral("lights.uvproj"))));
  }

  void headerPageShowsTheStoredSeriesHeader() {
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
    FakePrompts prompts;
    HeaderPage page(settings, prompts);
    QCOMPARE(page.list->count(), 16);
    QCOMPARE(page.list->currentIndex(), demo::kDefaultHeaderPosition);
    // The stored header has CR LF line ends, but a QPlainTextEdit hands its text back with plain
    // LF, so the expected text is converted first.
    QCOMPARE(page.view->toPlainText(), QString::fromStdString(demo::headerText(7))
                                           .replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    // Changing the list is enough to load the header and store the choice. Here the setting is the
    // list position itself, 5, not a value kept with the entry.
    page.list->setCurrentIndex(5);  // the version-A M8 models
    QVERIFY(page.view->toPlainText().contains(QStringLiteral("vor_m8va.h")));
    QCOMPARE(settings.read(settings::kHeaderIndex), 5);
  }

  void selectionPageFiltersAndNamesTheModel() {
    SelectionPage page(ModelTable::shipped());
    const int all = page.table->rowCount();
    // The unfiltered row count is the baseline for the last comparison. The lower bound keeps that
    // comparison from passing on an empty table.
    QVERIFY(all > 100);
    page.requirements[9]->setChecked(true);  // USB download
    QCOMPARE(page.find->text(), QString());
    QCOMPARE(page.table->rowCount(), 1);
    QCOMPARE(page.table->item(0, 0)->text(), QStringLiteral("M8-56K-E4K"));
    // A spy records signals from its construction on, so it has to exist before the double click
    // is emitted.
    QSignalSpy requested(&page, &SelectionPage::modelRequested);
    // Row 0 of the filtered table must lead to the model shown there, M8-56K-E4K with id 0xF569,
    // and not to the first model of the full table.
    emit page.table->cellDoubleClicked(0, 3);
    QCOMPARE(requested.size(), 1);
    QCOMPARE(requested[0][0].toUInt(), 0xF569u);
    // An asterisk in the find box drops the ticked requirements and brings every row back.
    page.find->setText(QStringLiteral("*"));
    QVERIFY(!page.requirements[9]->isChecked());
    QCOMPARE(page.table->rowCount(), all);
    QVERIFY(!page.requirements[0]->isEnabled());  // no model's ADC is known
  }

  // The demo's image goes to the chip once, instead of the window's (empty) buffers.
  void demoDownloadProgramsItsImage() {
    DownloadFixture f(modelNamed("M8-60K-E2K"));
    MainWindow& w = f.open();
    w.showBufferPage(buffer_pages::kDemo);
    auto* page = w.findChild<DemoPage*>();
    QVERIFY(page != nullptr);
    QVERIFY(f.clickAndWait(page->downloadButton));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    const HexImage image =
        ParseHex(demo::demoTextsFromArchive(demo::kDefaultDemoIndex).imageHex, 0xFF);
    const auto& flash = f.bench.chip.flash();
    // The comparison starts at flash address 0 and runs for the length of the image; flash beyond
    // it is not compared.
    QVERIFY(std::equal(image.bytes.begin(), image.bytes.end(), flash.begin()));
  }

  void iceButtonProgramsTheMonitorOrNamesWhatIsMissing() {
    DownloadFixture f(modelNamed("M8-60K-E2K"));
    QTemporaryDir maker;
    MainWindow& w = f.open([&maker](SettingsStore& s) {
      s.write(settings::kKeilMakerFolder, maker.path().toStdString());
    });
    w.showBufferPage(buffer_pages::kKeil);
    auto* page = w.findChild<KeilPage*>();
    QVERIFY(page != nullptr);
    QVERIFY(page->iceButtons[0]->text().startsWith(QStringLiteral("Set M8-60K-E2K as ICE MCU")));
    // The maker folder is still empty, so this click must start no download. A plain click will
    // do, as there is nothing to wait for, and the message has to name both files, not just the
    // first one missing.
    page->iceButtons[0]->click();
    QVERIFY(!w.busy());
    QVERIFY(f.prompts.messages.back().text.contains(QStringLiteral("\"ice-monitor-base.bin\"")));
    QVERIFY(f.prompts.messages.back().text.contains(QStringLiteral("\"ice-monitor-e000.bin\"")));
    QVERIFY(page->wiring->toPlainText().contains(QStringLiteral("P3.0 RXD")));

    // The files appear after the failed click, so the page must look in the folder again on the
    // next one. Their different fill bytes tell the two parts apart in the flash.
    writeWrapped(maker.filePath(QStringLiteral("ice-monitor-base.bin")),
                 std::vector<uint8_t>(0x400, 0x5A));
    writeWrapped(maker.filePath(QStringLiteral("ice-monitor-e000.bin")),
                 std::vector<uint8_t>(0x400, 0xA5));
    QVERIFY(f.clickAndWait(page->iceButtons[0]));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    QVERIFY(f.bench.chip.options().emulatorMark);
    const auto& flash = f.bench.chip.flash();
    // The second part starts at 0xE000 and is 0x400 bytes long, so the range ends at 0xE400. The
    // flash is unwrapped as one piece from address 0, although the two files were wrapped
    // separately.
    const std::vector<uint8_t> plain =
        unwrap(std::vector<uint8_t>(flash.begin(), flash.begin() + 0xE400), kDataStep);
    QCOMPARE(plain[0], uint8_t{0x5A});
    QCOMPARE(plain[0xE000], uint8_t{0xA5});
  }
};

}  // namespace vor

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included here,
// after the class.
QTEST_MAIN(vor::SamplePagesTest)
#include "sample_pages_test.moc"
