// The "Package" page offscreen: the first family and package at start, turning with the right
// button, zoom limits, reset, a package without shipped names, family names in both languages,
// scrolling a drawing larger than the view, and the SVG and PNG export.
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include "gui/Language.h"
#include "gui/UserPrompts.h"
#include "model/ModelTable.h"
#include "tools/package/PackageTable.h"
#include "tools/package/ui/PackagePage.h"
#include "tools/package/ui/PackageView.h"

namespace vor {
namespace {

using package::Side;

// Answers for the user at once, so no dialog can hold up an offscreen run: questions get a no and
// file choices an empty name. Messages are kept as "caption: text" in the order they came, for the
// tests to count.
class RecordedPrompts final : public UserPrompts {
 public:
  QStringList messages;
  void message(QWidget*, Icon, const QString& caption, const QString& text) override {
    messages << caption + ": " + text;
  }
  bool ask(QWidget*, const QString&, const QString&) override { return false; }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return {};
  }
};

}  // namespace

// QtTest runs each private slot as a test of its own, apart from init, which it calls before each
// of them.
class PackagePageTest : public QObject {
  Q_OBJECT

 private slots:
  // The language is global and one test below switches it to Chinese, so it is set back here
  // before the next test builds its page.
  void init() { setCurrentLanguage(Language::English); }

  void startsWithTheFirstFamilysDip40AndTurnsByHalves() {
    RecordedPrompts prompts;
    PackagePage page(prompts, ModelTable::shipped());
    page.resize(800, 900);
    // isVisible is false for any child of a hidden window, so the check that the note is hidden
    // means something only once the page is shown.
    page.show();
    QCOMPARE(page.family->count(), 23);
    QCOMPARE(page.family->currentData().toUInt(), 36u);
    QCOMPARE(page.packageList->currentText(), QStringLiteral("DIP40"));
    QVERIFY(!page.note->isVisible());
    auto layout = page.view->layout();
    QCOMPARE(static_cast<int>(layout.pins.size()), 40);
    QCOMPARE(layout.pins[0].number, 1);
    QCOMPARE(layout.pins[0].side, Side::Left);
    // Pins are listed by position, not by number: 0 to 19 run down the left and 20 to 39 up the
    // right, so position 20 is the bottom right.
    QCOMPARE(layout.pins[20].number, 21);
    QCOMPARE(layout.pins[20].side, Side::Right);
    QVERIFY(layout.notchOnTop);
    // A scroll area gets its mouse events through its viewport, so the click goes there and not to
    // the view.
    QTest::mouseClick(page.view->viewport(), Qt::RightButton);
    layout = page.view->layout();
    // Half a turn of 40 pins is a shift of 20, so position 0 now holds pin 21. The second click
    // makes it 40, which wraps to 0.
    QCOMPARE(layout.pins[0].number, 21);
    QVERIFY(!layout.notchOnTop);
    QTest::mouseClick(page.view->viewport(), Qt::RightButton);
    QCOMPARE(page.view->rotation(), 0);
  }

  void aQuadPackageTurnsByQuartersAndResets() {
    RecordedPrompts prompts;
    PackagePage page(prompts, ModelTable::shipped());
    page.packageList->setCurrentIndex(page.packageList->findText(QStringLiteral("LQFP44")));
    auto layout = page.view->layout();
    QCOMPARE(layout.pins[0].side, Side::Bottom);
    QCOMPARE(layout.pins[0].number, 1);
    page.view->rotate();
    // A quarter of 44 pins is 11. Positions 33 to 43 are the left side, and position 33 holds pin
    // (33 + 11) % 44 + 1 = 1.
    QCOMPARE(page.view->rotation(), 11);
    layout = page.view->layout();
    QCOMPARE(layout.pins[33].number, 1);  // top of the left side
    QCOMPARE(layout.pins[33].side, Side::Left);
    QCOMPARE(layout.markY, layout.y + layout.gap + 5);  // the mark at the top left
    // The 80 calls must be enough to reach the upper limit and then to cross the whole range down
    // to the lower one; wider limits need more rounds.
    for (int i = 0; i < 80; ++i) page.view->zoomBy(1);
    QCOMPARE(page.view->zoom(), package::kMaxZoom);
    for (int i = 0; i < 80; ++i) page.view->zoomBy(-1);
    QCOMPARE(page.view->zoom(), package::kMinZoom);
    // Moves the drawing so that the double click has an origin to restore as well as the zoom and
    // the rotation.
    page.view->moveBy(30, -7);
    QTest::mouseDClick(page.view->viewport(), Qt::LeftButton);
    QCOMPARE(page.view->zoom(), 0);
    QCOMPARE(page.view->rotation(), 0);
    QCOMPARE(page.view->origin(), QPoint(PackageView::kOriginX, PackageView::kOriginY));
  }

  void aPackageWithoutNamesShowsItsNumbersAndSaysSo() {
    RecordedPrompts prompts;
    PackagePage page(prompts, ModelTable::shipped());
    page.show();
    // Changing the family refills the package list and selects its first entry, here DIP8, for
    // which there is no pin text.
    page.family->setCurrentIndex(page.family->findData(35u));
    QCOMPARE(page.packageList->currentText(), QStringLiteral("DIP8"));
    QVERIFY(page.note->isVisible());
    QVERIFY(page.note->text().contains(QStringLiteral("No pin names")));
    // The count comes from the package table, so the pins are drawn even without names.
    QCOMPARE(static_cast<int>(page.view->layout().pins.size()), 8);
  }

  // Family names read as the language has them, and a drawing larger than the view scrolls.
  void familyNamesFollowTheLanguageAndALargeDrawingScrolls() {
    RecordedPrompts prompts;
    PackagePage page(prompts, ModelTable::shipped());
    page.resize(420, 260);
    page.show();
    // Scroll bars get their range and visibility when the window is really laid out, so the test
    // waits for that first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    for (int i = 0; i < page.family->count(); ++i)
      QVERIFY2(!page.family->itemText(i).contains(QStringLiteral("系列")),
               qPrintable(page.family->itemText(i)));
    QVERIFY(page.family->currentText().endsWith(QStringLiteral("Series")));
    QVERIFY(page.view->verticalScrollBar()->isVisible());
    QVERIFY(page.view->verticalScrollBar()->maximum() > 0);
    setCurrentLanguage(Language::Chinese);
    page.applyTexts();
    QVERIFY(page.family->currentText().endsWith(QStringLiteral("系列")));
    page.resize(900, 1000);
    // The scroll bar may go only after pending resize and layout events have run, so the event
    // loop gets a moment.
    QTest::qWait(20);
    QVERIFY(!page.view->verticalScrollBar()->isVisible());
  }

  void exportsSvgAndPng() {
    RecordedPrompts prompts;
    PackagePage page(prompts, ModelTable::shipped());
    QTemporaryDir dir;
    const QString svg = dir.filePath(QStringLiteral("dip40.svg"));
    const QString png = dir.filePath(QStringLiteral("dip40.png"));
    // The page is never shown here, so the export must not depend on a visible window. The file
    // name's suffix is the only thing that tells the two formats apart.
    QVERIFY(page.exportTo(svg));
    QVERIFY(page.exportTo(png));
    QFile f(svg);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    QVERIFY(text.contains("<svg"));
    // Port names next to the body: first on the right side, last on the left.
    QVERIFY(text.contains("P0.0/AD0"));
    // This finds the name only while the SVG keeps labels as text; labels drawn as outlines would
    // not match.
    QVERIFY(text.contains("INT0/P3.2"));
    QImage image(png);
    QVERIFY(!image.isNull());
    QVERIFY(image.width() > 100 && image.height() > 300);
    // The folder "missing" was never created, so the file can't be written and the export must
    // return false.
    QVERIFY(!page.exportTo(dir.filePath(QStringLiteral("missing/x.png"))));
    // Exactly one message shows that the failure was reported and that the two good exports stayed
    // silent.
    QCOMPARE(prompts.messages.size(), 1);
  }
};

}  // namespace vor

QTEST_MAIN(vor::PackagePageTest)
#include "package_page_test.moc"
