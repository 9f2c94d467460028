// The window's texts in both languages: Qt's own buttons and dialogs speak Chinese in Chinese
// mode; no page shows Chinese in English mode or an English sentence in Chinese mode; the
// reading-list page lists what exists.
#include <QAbstractButton>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <map>

#include "WindowFixture.h"
#include "app/LeftColumn.h"
#include "app/QtTranslations.h"
#include "app/TabTables.h"
#include "app/TextPages.h"
#include "gui/Language.h"

using namespace vor;
using namespace vor::test;

namespace {

// The texts a person reads on the widgets that are shown, by widget.
std::map<const QObject*, QString> shownTexts(QWidget* window) {
  std::map<const QObject*, QString> texts;
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(window) || w->isWindow()) continue;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) text = label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(w)) text = button->text();
    if (auto* group = qobject_cast<QGroupBox*>(w)) text = group->title();
    if (auto* box = qobject_cast<QComboBox*>(w); box && !box->isEditable())
      text = box->currentText();
    if (auto* bar = qobject_cast<QTabBar*>(w)) {
      for (int i = 0; i < bar->count(); ++i) text += bar->tabText(i) + QStringLiteral(" | ");
    }
    if (!text.isEmpty()) texts[w] = text;
  }
  return texts;
}

// Every page of both tab controls shown once, texts gathered on the way.
std::map<const QObject*, QString> textsOfEveryPage(MainWindow& w) {
  std::map<const QObject*, QString> all;
  for (QTabWidget* tabs : {w.left()->optionTabs, w.right()->bufferTabs}) {
    for (int i = 0; i < tabs->count(); ++i) {
      tabs->setCurrentIndex(i);
      QCoreApplication::processEvents();
      all.merge(shownTexts(&w));
    }
  }
  return all;
}

const QRegularExpression kChinese(
    QStringLiteral("[\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]"));
// Two English words in a row: a sentence or a caption, not a name such as "EEPROM" or "P3.2".
const QRegularExpression kEnglishWords(QStringLiteral("[A-Za-z]{3,}[ -]+[a-z]{3,}"));

}  // namespace

class WindowTextsTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }
  void cleanup() { useQtTranslations(Language::English); }

  void qtsOwnButtonsSpeakTheWindowsLanguage() {
    WindowFixture f;
    MainWindow& w = f.open();
    const auto cancel = [] { return QCoreApplication::translate("QPlatformTheme", "Cancel"); };
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
    w.setLanguage(Language::Chinese);
    QVERIFY2(cancel() != QStringLiteral("Cancel"),
             "Qt's Chinese translation is missing (scripts/setup installs qt6-translations-l10n)");
    QMessageBox box(QMessageBox::Question, QStringLiteral("?"), QStringLiteral("?"),
                    QMessageBox::Yes | QMessageBox::No, &w);
    QCOMPARE(box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&')).left(1),
             QStringLiteral("是"));
    QVERIFY(QCoreApplication::translate("QFileDialog", "Look in:") != QStringLiteral("Look in:"));
    w.setLanguage(Language::English);
    QCOMPARE(cancel(), QStringLiteral("Cancel"));
  }

  void everyPageSpeaksOneLanguage() {
    WindowFixture f;
    MainWindow& w = f.open();
    QStringList problems;
    const auto english = textsOfEveryPage(w);
    QVERIFY2(english.size() > 300, qPrintable(QString::number(english.size())));
    for (const auto& [widget, text] : english) {
      if (text.contains(kChinese))
        problems << QStringLiteral("English mode, %1: %2")
                        .arg(QLatin1String(widget->metaObject()->className()), text);
    }
    w.setLanguage(Language::Chinese);
    const auto chinese = textsOfEveryPage(w);
    for (const auto& [widget, text] : chinese) {
      const auto same = english.find(widget);
      if (same != english.end() && same->second == text && text.contains(kEnglishWords))
        problems << QStringLiteral("Chinese mode, %1: %2")
                        .arg(QLatin1String(widget->metaObject()->className()), text);
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
  }

  // What the page lists exists: the 8051 and SDCC books and manuals, this program's pages;
  // nothing of the programme, laboratories, contests and jobs that were never there.
  void theReadingListNamesWhatExists() {
    for (Language lang : {Language::English, Language::Chinese}) {
      setCurrentLanguage(lang);
      WindowFixture f;
      MainWindow& w = f.open();
      w.showBufferPage(buffer_pages::kRecommendBook);
      auto* page = qobject_cast<TextPage*>(w.right()->bufferTabs->currentWidget());
      QVERIFY(page);
      const QString text = page->text();
      for (const char* named : {"MCS 51", "SDCC Compiler User Guide", "sdcc-doc", "s51"})
        QVERIFY2(text.contains(QLatin1String(named)), named);
      for (const char* gone :
           {"university", "laborator", "contest", "Jobs", "大学", "实验室", "大赛", "招聘"})
        QVERIFY2(!text.contains(QString::fromUtf8(gone), Qt::CaseInsensitive), gone);
      const int tab = w.bufferTabIndex(buffer_pages::kRecommendBook);
      QCOMPARE(w.right()->bufferTabs->tabText(tab), lang == Language::English
                                                        ? QStringLiteral("Reading List")
                                                        : QStringLiteral("参考书目"));
    }
  }
};

QTEST_MAIN(WindowTextsTest)
#include "window_texts_test.moc"
