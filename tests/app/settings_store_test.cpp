// The settings store against real INI files: defaults on an empty store, malformed entries,
// ranges, and the kinds surviving a write and a fresh read.
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "gui/Language.h"
#include "gui/SettingsParse.h"
#include "gui/SettingsStore.h"

using namespace vor;
namespace s = vor::settings;

// Drives the settings code by two routes. File cases give SettingsStore an INI path in one shared
// temporary directory: one path has no file, one file is laid down as raw text through iniWith(),
// and one is written by a first store and then read by a second. The last two tests touch no file
// and feed table rows straight to parseStoredInt() and languageForLocaleName(). Qt Test runs the
// private slots and pairs each one with the slot of the same name ending in _data, which must fill
// its rows first.
class SettingsStoreTest : public QObject {
  Q_OBJECT

 private:
  // Shared by the whole test object and deleted with its contents, so each file case needs its own
  // file name to start clean.
  QTemporaryDir dir_;
  QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
  // Writes raw INI text, as a user or another program might leave it.
  QString iniWith(const char* name, const QByteArray& text) const {
    // The file is flushed and closed when this local goes out of scope, so the text is on disk
    // before the caller opens a store on it.
    QFile file(path(name));
    file.open(QIODevice::WriteOnly);
    file.write(text);
    return file.fileName();
  }

 private slots:
  void emptyStoreGivesEveryDefault() {
    SettingsStore store(path("empty.ini"));
    QCOMPARE(store.read(s::kMainComx), 0);
    QCOMPARE(store.read(s::kMainMcu), 62537);
    QCOMPARE(store.read(s::kMainMcuPins), 0);
    QCOMPARE(store.read(s::kMainLastCodePath), std::string());
    QCOMPARE(store.read(s::kMainLastDataPath), std::string());
    QCOMPARE(store.read(s::kMainLastProjectPath), std::string());
    QCOMPARE(store.read(s::kMainPassTimes), 0);
    QCOMPARE(store.read(s::kMainAutoReload), 1);
    QCOMPARE(store.read(s::kMainListenModify), 0);
    QCOMPARE(store.read(s::kMainRepeatCycle), 2);
    QCOMPARE(store.read(s::kMainSoundTip), 1);
    QCOMPARE(store.readRecent(), emptyRecentList());
    QCOMPARE(store.read(s::kUartHelperBaud), 10);
    QCOMPARE(store.read(s::kUartHelperAutoCycle), 100);
    QCOMPARE(store.read(s::kSelfDefineTxString),
             std::string("12 34 56 78 90 AB CD EF\r\n1234567890ABCDEF"));
    QCOMPARE(store.read(s::kUserFaceBaudrate), 3);
    QCOMPARE(store.read(s::kDemoIndex), 810);
    QCOMPARE(store.read(s::kHeaderIndex), 4);
    // The extra argument picks the default here: nothing is stored, yet each language gets its own
    // text.
    QCOMPARE(store.read(s::kReleaseButtonName, Language::English), std::string("Upgrade"));
    QCOMPARE(store.read(s::kReleaseButtonName, Language::Chinese), std::string("开始升级"));
    QCOMPARE(store.read(s::kIncInc1), s::kOne128);
    QCOMPARE(store.read(s::kIncValue1), s::Bytes16{});
    QVERIFY(!QFile::exists(path("empty.ini")));  // reading creates nothing
  }

  void malformedEntriesReadAsDefaults() {
    // One fault per key, so a failing compare points at a single rule.
    const QString file = iniWith("bad.ini",
                                 "[Settings]\n"
                                 "Main_MCU=abc\n"
                                 "Main_SoundTip=7\n"     // a 0/1 box
                                 "Main_RepeatCycle=9\n"  // past \"9 secs\"
                                 "Main_PassTimes=-3\n"
                                 "Main_COMx=12x\n"
                                 "Main_AutoReload=\n"
                                 "Recent_MCU3=99999999999\n"
                                 "Inc_Value1=@ByteArray(short)\n"
                                 "Inc_Inc2=not binary\n");
    SettingsStore store(file);
    // 0xF449 is 62537, the same default the empty store gives.
    QCOMPARE(store.read(s::kMainMcu), 0xF449);
    QCOMPARE(store.read(s::kMainSoundTip), 1);
    QCOMPARE(store.read(s::kMainRepeatCycle), 2);
    QCOMPARE(store.read(s::kMainPassTimes), 0);
    QCOMPARE(store.read(s::kMainComx), 0);
    QCOMPARE(store.read(s::kMainAutoReload), 1);
    // 99999999999 does not fit in 32 bits, so slot 3 reads as -1, like a slot never filled.
    QCOMPARE(store.readRecent()[3], -1);
    // The stored array holds five bytes; a wrong length gives the whole default, not a padded
    // value.
    QCOMPARE(store.read(s::kIncValue1), s::Bytes16{});
    QCOMPARE(store.read(s::kIncInc2), s::kOne128);
  }

  void valuesSurviveAFreshRead() {
    const QString file = path("round.ini");
    s::Bytes16 counter{};
    // Non-zero first and last bytes with zeros between show up a value cut at a zero byte.
    counter[0] = 0x34;
    counter[15] = 0xFE;
    {
      // The block destroys the writing store before the file is opened again, so the later reads
      // cannot be served by the same object.
      SettingsStore store(file);
      // Needs more than 16 bits: cut to a word it would come back as 0xF294.
      store.write(s::kMainMcu, 0x3F294);
      // The highest value accepted, since 9 falls back to 2 in the malformed file.
      store.write(s::kMainRepeatCycle, 8);
      // An unquoted comma splits an INI value into a list, so this path checks quoting as well as
      // non-ASCII text.
      store.write(s::kMainLastCodePath, "/home/user/产品/a, b.hex");
      store.write(s::kIncValue1, counter);
      RecentList recent = emptyRecentList();
      recent[0] = 0xF449;
      store.writeRecent(recent);
      store.write(s::kUartHelperButtonTip, 29, "tip");
    }
    QSettings raw(file, QSettings::IniFormat);
    QCOMPARE(raw.value("Settings/Main_MCU").toInt(), 0x3F294);
    // The index lands in the middle of the key, before "Tip".
    QVERIFY(raw.contains("Settings/UartHelper_StringButton29Tip"));
    SettingsStore store(file);
    QCOMPARE(store.read(s::kMainMcu), 0x3F294);
    QCOMPARE(store.read(s::kMainRepeatCycle), 8);
    QCOMPARE(store.read(s::kMainLastCodePath), std::string("/home/user/产品/a, b.hex"));
    QCOMPARE(store.read(s::kIncValue1), counter);
    QCOMPARE(store.readRecent()[0], 0xF449);
    QCOMPARE(store.readRecent()[1], -1);
    QCOMPARE(store.read(s::kUartHelperButtonTip, 29), std::string("tip"));
  }

  void storedIntegerTexts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "62537" << true << 62537;
    QTest::newRow("blanks") << " 12 " << true << 12;
    QTest::newRow("negative") << "-1" << true << -1;
    // 4294967295 is 2^32 - 1, the unsigned form of -1; one more no longer fits and is refused.
    QTest::newRow("dword -1") << "4294967295" << true << -1;
    QTest::newRow("too big") << "4294967296" << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("hex is not written") << "0x10" << false << 0;
    QTest::newRow("trailing text") << "5 secs" << false << 0;
  }
  void storedIntegerTexts() {
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(int, value);
    const std::string utf8 = text.toStdString();
    const std::optional<int> parsed = s::parseStoredInt(utf8);
    QCOMPARE(parsed.has_value(), valid);
    // Rows marked invalid carry a placeholder 0, and their empty optional must not be
    // dereferenced.
    if (valid) QCOMPARE(*parsed, value);
  }

  void languageFollowsOnlyTheMainlandChineseLocale_data() {
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("chinese");
    QTest::newRow("zh_CN") << "zh_CN" << true;
    QTest::newRow("zh_CN.UTF-8") << "zh_CN.UTF-8" << true;
    // Shares the "zh" prefix, so matching on the language part alone would fail here.
    QTest::newRow("zh_TW") << "zh_TW" << false;
    QTest::newRow("en_US") << "en_US" << false;
    QTest::newRow("C") << "C" << false;
  }
  void languageFollowsOnlyTheMainlandChineseLocale() {
    QFETCH(QString, locale);
    QFETCH(bool, chinese);
    QCOMPARE(languageForLocaleName(locale.toStdString()) == Language::Chinese, chinese);
  }
};

QTEST_MAIN(SettingsStoreTest)
#include "settings_store_test.moc"
