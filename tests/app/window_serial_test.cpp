// Serial numbers from the window, through the real worker thread, against the in-process
// simulated chip: each chip of a repeat run gets the next number from the station's series in
// the production store, a chip that failed before any program block gives its number back, one
// that failed later has it spent (and the log says which), values that would wrap into numbers
// issued before, the series across a restart, a re-opened project and a second window, the
// record rows, and the hex views' overlay that never reaches the buffers.
#include "DownloadFixture.h"
#include "StationStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include "app/BufferPage.h"
#include "app/LeftColumn.h"
#include "app/RightPart.h"
#include "app/TabTables.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"
#include "production/ProductionStore.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";  // code and EEPROM
constexpr uint32_t kCodeField = 0x1000;       // beyond the code file: the image grows to it
constexpr uint32_t kEepromField = 0x10;

// Channel 1: DEC, 2 bytes, from 41 by 1; channel 2: ASCII, 3 bytes, from 7 by 5.
SerialNumberSettings bothChannels() {
  SerialNumberSettings s;
  s.code = {true, {41, 0}, {1, 0}, 2, static_cast<uint8_t>(CounterFormat::Dec), kCodeField};
  s.eeprom = {true, {7, 0}, {5, 0}, 3, static_cast<uint8_t>(CounterFormat::Ascii), kEepromField};
  return s;
}

std::vector<uint8_t> bytesAt(const std::vector<uint8_t>& area, uint32_t at, size_t n) {
  return {area.begin() + at, area.begin() + static_cast<std::ptrdiff_t>(at + n)};
}

// Wraps the bench's ports: records what the chip holds in both fields when a session closes,
// and can hold the download thread at its first write once the series has moved (the erase
// right after the numbers were taken).
struct Recorder {
  std::mutex mutex;
  std::vector<std::vector<uint8_t>> code, eeprom;
  std::atomic<bool> holdOnceTaken{false};
  std::string takenNext;  // the series' next number that says the numbers are taken
  Gate writeGate;

  PortOpener wrap(Bench& bench) {
    return [this, &bench, inner = bench.opener()](
               const std::string& path, std::string& error) -> std::unique_ptr<SerialDevice> {
      auto port = inner(path, error);
      if (!port) return nullptr;
      return std::make_unique<Port>(*this, bench.chip, std::move(port));
    };
  }

 private:
  class Port final : public SerialDevice {
   public:
    Port(Recorder& r, const sim::SimulatedChip& chip, std::unique_ptr<SerialDevice> inner)
        : r_(r), chip_(chip), inner_(std::move(inner)) {}
    bool configure(const LineSettings& line) override { return inner_->configure(line); }
    void purge() override { inner_->purge(); }
    size_t read(uint8_t* buffer, size_t n) override { return inner_->read(buffer, n); }
    bool write(const uint8_t* data, size_t n) override {
      if (r_.holdOnceTaken && seriesNext("code") == r_.takenNext &&
          r_.holdOnceTaken.exchange(false))
        r_.writeGate.hold();
      return inner_->write(data, n);
    }
    void close() override {
      if (inner_->isOpen()) {
        std::lock_guard lock(r_.mutex);
        r_.code.push_back(bytesAt(chip_.flash(), kCodeField, 2));
        r_.eeprom.push_back(bytesAt(chip_.eeprom(), kEepromField, 3));
      }
      inner_->close();
    }
    bool isOpen() const override { return inner_->isOpen(); }

   private:
    Recorder& r_;
    const sim::SimulatedChip& chip_;
    std::unique_ptr<SerialDevice> inner_;
  };
};

// A window on kModel with a code file and both counters set.
struct SerialWindow {
  DownloadFixture f{modelNamed(kModel)};
  Recorder recorder;
  MainWindow* w = nullptr;

  SerialWindow() {
    f.worker.setPortOpener(recorder.wrap(f.bench));
    open();
    w->openCodeFile(f.writeFile("code.bin", randomBytes(2000, 7)));
    page().writePage(bothChannels());
  }
  void open() {
    w = &f.open();
    w->left()->repeatDelay->setCurrentIndex(0);
  }
  AutoIncrementPage& page() const { return *w->autoIncrementPage(); }
  QLineEdit* valueBox(int channel) const {
    return page().findChildren<QLineEdit*>().at(channel * 4 + 2);  // address, length, value, …
  }
  // What the settings file holds now, read as a restarted program would.
  uint64_t storedValue(const settings::BinaryKey& key) const {
    SettingsStore fresh(f.iniPath());
    const settings::Bytes16 b = fresh.read(key);
    uint64_t v = 0;
    for (size_t i = 0; i < 8; ++i) v |= uint64_t{b[i]} << (8 * i);
    return v;
  }
};

enum class FailAt { BeforeAnyBlock, AfterBlocks };

}  // namespace

Q_DECLARE_METATYPE(FailAt)

class WindowSerialTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void theAutoIncrementTabShowsThePage() {
    SerialWindow sw;
    const int tab = sw.w->optionTabIndex(option_pages::kAutoIncrement);
    QVERIFY(tab >= 0);
    QCOMPARE(sw.w->left()->optionTabs->widget(tab), static_cast<QWidget*>(&sw.page()));
    QCOMPARE(sw.w->left()->optionTabs->tabText(tab), QStringLiteral("Auto Increment"));
  }

  void aRepeatRunGivesEachChipTheNextNumber() {
    SerialWindow sw;
    sw.f.bench.holdCountdownAfter = 3;
    QSignalSpy ended(&sw.f.worker, &DownloadWorker::finished);
    sw.w->left()->reProgram->click();
    QTRY_VERIFY_WITH_TIMEOUT(sw.f.bench.clock.gate.reached(), 30000);
    sw.w->left()->stop->click();
    sw.f.bench.clock.gate.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(sw.w->passTimes(), 3);
    using B = std::vector<uint8_t>;
    QCOMPARE(sw.recorder.code, (std::vector<B>{{0x00, 0x41}, {0x00, 0x42}, {0x00, 0x43}}));
    QCOMPARE(sw.recorder.eeprom,
             (std::vector<B>{{'0', '0', '7'}, {'0', '1', '2'}, {'0', '1', '7'}}));
    // The page and the settings file hold the numbers of the next chip.
    QCOMPARE(sw.valueBox(0)->text(), QStringLiteral("44"));
    QCOMPARE(sw.valueBox(1)->text(), QStringLiteral("22"));
    QCOMPARE(sw.storedValue(settings::kIncValue1), 44u);
    QCOMPARE(sw.storedValue(settings::kIncValue2), 22u);
    QVERIFY2(!sw.f.log().contains(QStringLiteral("spent")), qPrintable(sw.f.log()));
    // The buffer never held the numbers; the view shows the next chip's in place.
    QCOMPARE(sw.w->buffers().code.bytes.size(), size_t{2000});
    QCOMPARE(bytesAt(sw.w->codePage()->view->data(), kCodeField, 2), (B{0x00, 0x44}));
  }

  void aFailedChipGivesBackOrSpendsItsNumber_data() {
    QTest::addColumn<FailAt>("at");
    QTest::newRow("stopped before any program block") << FailAt::BeforeAnyBlock;
    QTest::newRow("stopped while programming") << FailAt::AfterBlocks;
  }
  void aFailedChipGivesBackOrSpendsItsNumber() {
    QFETCH(FailAt, at);
    SerialWindow sw;
    if (at == FailAt::AfterBlocks) {
      sw.f.bench.holdInProgramming = true;
    } else {
      // The write after the numbers were taken is the erase.
      sw.recorder.takenNext = "42";
      sw.recorder.holdOnceTaken = true;
    }
    Gate& gate = at == FailAt::AfterBlocks ? sw.f.bench.programming : sw.recorder.writeGate;
    QSignalSpy ended(&sw.f.worker, &DownloadWorker::finished);
    sw.w->left()->download->click();
    QTRY_VERIFY_WITH_TIMEOUT(gate.reached(), 20000);
    // Taken and in the store before the chip is touched: a crash now cannot issue them again.
    QCOMPARE(seriesNext("code"), std::string("42"));
    QCOMPARE(seriesNext("eeprom"), std::string("12"));
    sw.w->left()->stop->click();
    gate.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Terminated);
    QCOMPARE(sw.w->passTimes(), 0);
    const QString log = sw.f.log();
    const std::vector<ProductionRow> rows = recordRows();
    QCOMPARE(rows.size(), size_t{1});
    QCOMPARE(rows[0].result, std::string("failed"));
    if (at == FailAt::BeforeAnyBlock) {
      QCOMPARE(sw.valueBox(0)->text(), QStringLiteral("41"));
      QCOMPARE(seriesNext("code"), std::string("41"));
      QCOMPARE(seriesNext("eeprom"), std::string("7"));
      QVERIFY2(!log.contains(QStringLiteral("spent")), qPrintable(log));
      QCOMPARE(rows[0].serials, std::string());  // the chip holds none
    } else {
      QCOMPARE(sw.valueBox(0)->text(), QStringLiteral("42"));
      QCOMPARE(seriesNext("code"), std::string("42"));
      QVERIFY2(log.contains(QStringLiteral("serial number 41 at 0x1000 is spent")),
               qPrintable(log));
      QVERIFY2(log.contains(QStringLiteral("serial number 7 at EEPROM 0x0010 is spent")),
               qPrintable(log));
      QCOMPARE(rows[0].serials, std::string("code=41 eeprom=7"));  // it may hold them
    }
  }

  // 99 in one DEC byte: the chip gets 99; 100 would show as 00, a number issued before, so no
  // chip gets it, in a repeat run or a single download.
  void aValueThatWouldWrapIsRefused() {
    SerialWindow sw;
    SerialNumberSettings s = bothChannels();
    s.code.value = {99, 0};
    s.code.length = 1;
    s.eeprom.enabled = false;
    sw.page().writePage(s);
    QVERIFY(sw.f.clickAndWait(sw.w->left()->reProgram));
    QCOMPARE(sw.w->passTimes(), 1);
    QCOMPARE(sw.recorder.code.size(), size_t{2});
    QCOMPARE(sw.recorder.code[0][0], uint8_t{0x99});
    QVERIFY2(sw.f.log().contains(QStringLiteral("serial number 100 no longer fits its 1-byte "
                                                "dec field")),
             qPrintable(sw.f.log()));
    QCOMPARE(sw.valueBox(0)->text(), QStringLiteral("100"));  // not taken
    QCOMPARE(seriesNext("code"), std::string("100"));

    // Neither mode starts a download with it.
    const int opens = sw.f.bench.opens.load();
    for (QPushButton* button : {sw.w->left()->download, sw.w->left()->reProgram}) {
      sw.f.prompts.messages.clear();
      button->click();
      QVERIFY(!sw.w->busy());
      QCOMPARE(sw.f.bench.opens.load(), opens);
      QCOMPARE(sw.f.prompts.messages.size(), size_t{1});
      QVERIFY(sw.f.prompts.messages.front().text.contains(QStringLiteral("no longer fits")));
    }
    QCOMPARE(sw.recorder.code.size(), size_t{2});
  }

  // With the chip ID and reset block written at the end of the code area, a field there is
  // refused before anything starts, naming both ranges.
  void aFieldOverTheChipIdIsRefusedBeforeTheDownload() {
    SerialWindow sw;
    const uint32_t codeSize = sw.w->currentModel()->codeSize;
    SerialNumberSettings s = bothChannels();
    s.code.address = codeSize - 8;
    s.code.length = 4;
    s.eeprom.enabled = false;
    sw.page().writePage(s);
    HardwareOptions options = sw.w->optionPanel()->storeOptions();
    options[15] |= 0x02;
    sw.w->optionPanel()->loadOptions(options);
    QVERIFY((sw.w->optionPanel()->storeOptions()[15] & 0x02) != 0);
    sw.w->left()->download->click();
    QVERIFY(!sw.w->busy());
    QCOMPARE(sw.f.bench.opens.load(), 0);
    QCOMPARE(sw.f.prompts.messages.size(), size_t{1});
    const QString text = sw.f.prompts.messages.front().text;
    QVERIFY2(text.contains(QStringLiteral("0x%1..0x%2 overlaps the chip ID at 0x%3..0x%4")
                               .arg(codeSize - 8, 4, 16, QLatin1Char('0'))
                               .arg(codeSize - 5, 4, 16, QLatin1Char('0'))
                               .arg(codeSize - 7, 4, 16, QLatin1Char('0'))
                               .arg(codeSize - 1, 4, 16, QLatin1Char('0')),
                           Qt::CaseInsensitive),
             qPrintable(text));
    QVERIFY(sw.f.log().contains(QStringLiteral("overlaps the chip ID")));
    QCOMPARE(sw.page().fields().code.value, (Uint128{41, 0}));
  }

  // The page's value is where the series would start; the series itself never goes back: not
  // after a restart, nor when the page (a model change, a re-opened project) shows less.
  void theSeriesNeverGoesBack() {
    SerialWindow sw;
    QVERIFY(sw.f.clickAndWait(sw.w->left()->download));
    QCOMPARE(sw.w->passTimes(), 1);
    sw.f.window.reset();
    sw.open();
    QCOMPARE(sw.page().fields().code.value, (Uint128{42, 0}));
    QCOMPARE(sw.page().fields().eeprom.value, (Uint128{12, 0}));
    QCOMPARE(sw.page().fields().eeprom.increment, (Uint128{5, 0}));
    QCOMPARE(sw.valueBox(0)->text(), QStringLiteral("42"));
    sw.w->openCodeFile(sw.f.dir.filePath(QStringLiteral("code.bin")));
    sw.page().writePage(bothChannels());  // back to 41 and 7 on the page
    QVERIFY(sw.f.clickAndWait(sw.w->left()->download));
    using B = std::vector<uint8_t>;
    QCOMPARE(sw.recorder.code.back(), (B{0x00, 0x42}));
    QCOMPARE(sw.recorder.eeprom.back(), (B{'0', '1', '2'}));
    const std::vector<ProductionRow> rows = recordRows();
    QCOMPARE(rows.size(), size_t{2});
    QCOMPARE(rows[0].serials, std::string("code=41 eeprom=7"));
    QCOMPARE(rows[1].serials, std::string("code=42 eeprom=12"));
    QCOMPARE(rows[1].result, std::string("ok"));
  }

  // Two windows of one account on one series: each chip its own number, whatever each page
  // shows.
  void twoWindowsNeverShareANumber() {
    SerialWindow first;
    SerialWindow second;
    // Both fixtures share the data folder of the one made last.
    QVERIFY(first.f.clickAndWait(first.w->left()->download));
    QVERIFY(second.f.clickAndWait(second.w->left()->download));
    QVERIFY(first.f.clickAndWait(first.w->left()->download));
    using B = std::vector<uint8_t>;
    QCOMPARE(first.recorder.code, (std::vector<B>{{0x00, 0x41}, {0x00, 0x43}}));
    QCOMPARE(second.recorder.code, (std::vector<B>{{0x00, 0x42}}));
    QCOMPARE(recordRows().size(), size_t{3});
  }

  // A store that cannot be written (here: a file that is no database, which fails for every
  // user, root included) stops the download before anything reaches the chip.
  void anUnusableStoreStopsTheDownloadBeforeTheChip() {
    SerialWindow sw;
    QVERIFY(sw.f.clickAndWait(sw.w->left()->download));  // makes the store
    const QString path = QString::fromStdString(stationStorePath());
    QFile::remove(path + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    {
      QFile damaged(path);
      QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
      damaged.write(QByteArray(4096, 'x'));
    }
    const size_t before = sw.recorder.code.size();
    QVERIFY(sw.f.clickAndWait(sw.w->left()->download));
    QCOMPARE(sw.w->passTimes(), 1);
    const QString log = sw.f.log();
    QVERIFY2(log.contains(QStringLiteral("could not be reserved")), qPrintable(log));
    // The session ended before the erase: the chip still holds the first chip's numbers.
    QCOMPARE(sw.recorder.code.size(), before + 1);
    QCOMPARE(sw.recorder.code.back(), (std::vector<uint8_t>{0x00, 0x41}));
  }

  void aProjectCarriesBothChannels() {
    SerialWindow sw;
    const QString file = sw.f.dir.filePath(QStringLiteral("serials.vor"));
    QVERIFY(sw.w->saveProjectFile(file));
    sw.page().writePage({});
    sw.w->selectModelByKey(modelNamed("M8-1K").key());  // no EEPROM: the page starts anew
    sw.w->openProject(file);
    QVERIFY(sw.f.prompts.messages.empty());
    QCOMPARE(sw.w->currentModel()->name, std::string(kModel));
    QVERIFY(sw.page().fields() == bothChannels());
    // Shown in place at once.
    QCOMPARE(bytesAt(sw.w->eepromPage()->view->data(), kEepromField, 3),
             (std::vector<uint8_t>{'0', '0', '7'}));
  }

  void theViewsShowTheNumbersButTheBuffersNeverTakeThem() {
    SerialWindow sw;
    MainWindow& w = *sw.w;
    QCheckBox* enable = sw.page().findChildren<QCheckBox*>().at(0);
    enable->setChecked(false);
    enable->setChecked(true);  // a preview: the code view shows the number in place
    QCOMPARE(w.right()->bufferTabs->currentWidget(), static_cast<QWidget*>(w.codePage()));
    HexEdit& view = *w.codePage()->view;
    QCOMPARE(view.length(), size_t{kCodeField + 2});
    QCOMPARE(bytesAt(view.data(), kCodeField, 2), (std::vector<uint8_t>{0x00, 0x41}));
    QCOMPARE(w.buffers().code.bytes.size(), size_t{2000});
    // An edit elsewhere in the view reaches the buffer without the overlay.
    view.setFocus();
    view.setSelection(0, 0);
    QTest::keyClicks(&view, QStringLiteral("5a"));
    QCOMPARE(w.buffers().code.bytes.size(), size_t{2000});
    QCOMPARE(w.buffers().code.bytes[0], uint8_t{0x5A});
    enable->setChecked(false);  // and drop it again
    QCOMPARE(w.codePage()->view->length(), size_t{2000});
  }
};

QTEST_MAIN(WindowSerialTest)
#include "window_serial_test.moc"
