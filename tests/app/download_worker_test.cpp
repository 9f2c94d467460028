// Downloads from the window through the real worker thread, against the in-process simulated
// chip: the main path with the options chosen on the panel, Stop at each kind of wait, repeat
// mode and its ends, the busy state, Check MCU's model choice, the command line and the file
// watch, and closing the window while a download runs.
#include "DownloadFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSettings>
#include <QStackedWidget>
#include <QTest>

#include "app/BufferPage.h"
#include "app/ModelCombo.h"
#include "app/RightPart.h"
#include "gui/HexEdit.h"
#include "gui/Language.h"
#include "options/OptionItems.h"
#include "options/ui/OptionPanel.h"
#include "sim/SimulatedUsbWriter.h"

using namespace vor;
using namespace vor::test;

namespace {

// The window's selection and the simulated chip have to agree on this model; a test that wants a
// mismatch names another one, such as M8-6K-E2K.
constexpr const char* kModel = "M8-60K-E2K";  // the default model: code, EEPROM, option block
using Sound = DownloadWorker::Sound;

// The first item of the panel of a kind, in a byte the chip keeps as sent, that the user can
// change now without the level rules stepping in (and that leaves the chip on its oscillator).
const OptionItem* changeableItem(const OptionPanel& panel, ItemKind kind) {
  for (const OptionItem* item : panel.items()) {
    const bool ruled = item->id == OptionItemId::LevelList ||
                       item->id == OptionItemId::CpuCoreLevel ||
                       item->id == OptionItemId::ClockSource;
    // The enabled state is read from the live control, so the answer depends on the panel at the
    // moment of the call. An item that owns no bits is passed over because the callers compare the
    // chip's byte under the item's mask.
    if (item->kind == kind && item->ownsBits() && item->byte <= 2 && !ruled &&
        panel.control(item->id)->isEnabled()) {
      return item;
    }
  }
  // The caller tests for null before it uses the item, so a model without such an item fails the
  // test instead of crashing it.
  return nullptr;
}

// The moment at which Stop is clicked. Each value selects how the bench is prepared and what
// stopEndsTheDownload waits for before the click.
enum class StopAt { BeforeTheSession, Handshake, Programming };

}  // namespace

// QTest::addColumn and QFETCH carry the value in a QVariant, which needs the type declared to Qt's
// meta-type system. The macro has to stand at global scope, so it comes after the unnamed
// namespace is closed.
Q_DECLARE_METATYPE(StopAt)

class DownloadWorkerTest : public QObject {
  Q_OBJECT

 private slots:
  // QtTest runs init before each test function and each data row. The assertions match English log
  // texts, so the language is set again here whatever ran before.
  void init() { setCurrentLanguage(Language::English); }

  // One whole session, judged from both ends: what the window reports (log, counter, sound, idle
  // state) and what the simulated chip then holds in code, EEPROM and option bytes.
  void downloadProgramsCodeEepromAndTheChosenOptions() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    const auto code = randomBytes(5000, 1);
    const auto eeprom = randomBytes(300, 2);
    w.openCodeFile(f.writeFile("code.bin", code));
    w.openEepromFile(f.writeFile("data.bin", eeprom));
    OptionPanel& panel = *w.optionPanel();
    const OptionItem* box = changeableItem(panel, ItemKind::Check);
    const OptionItem* list = changeableItem(panel, ItemKind::List);
    QVERIFY(box && list);
    // click() toggles the box and emits clicked, as a user's click does; setChecked would emit
    // toggled alone.
    static_cast<QCheckBox*>(panel.control(box->id))->click();
    auto* combo = static_cast<QComboBox*>(panel.control(list->id));
    // Choose an entry other than the current one: from entry 0 go to the last, from any other go
    // to 0. A list of four entries standing at 0 gives 3.
    const int entry = combo->currentIndex() == 0 ? combo->count() - 1 : 0;
    combo->setCurrentIndex(entry);
    // Qt emits activated for a user's choice and not for setCurrentIndex, so the test sends it for
    // whatever listens to that signal.
    emit combo->activated(entry);
    panel.frequencyBox()->setEditText(QStringLiteral("22.1184"));

    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("  Complete !\n")), qPrintable(f.log()));
    QCOMPARE(w.passTimes(), 1);
    QCOMPARE(w.right()->passValue->text(), QStringLiteral("1"));
    QVERIFY(!w.busy());
    // The whole list is compared, so a second sound of any kind would fail here too.
    QCOMPARE(f.sounds, std::vector<Sound>{Sound::Information});
    QCOMPARE(f.bench.lastPath, std::string("/dev/ttyS7"));
    QCOMPARE(f.bench.closes.load(), 1);

    // The chip is read directly once the worker has finished; during a session the worker thread
    // is still changing it.
    const sim::SimulatedChip& chip = f.bench.chip;
    QVERIFY(std::equal(code.begin(), code.end(), chip.flash().begin()));
    QVERIFY(std::equal(eeprom.begin(), eeprom.end(), chip.eeprom().begin()));
    QVERIFY(chip.allErrors().empty());
    for (const OptionItem* item : {box, list}) {
      // The item's bits are compared in place, not shifted down. With a mask of 0x30, a held byte
      // of 0xEF gives 0x20, and encodeItemValue must return that same 0x20.
      const uint8_t held = chip.options().bytes[static_cast<size_t>(item->byte)];
      QCOMPARE(held & item->mask, encodeItemValue(*item, panel.value(item->id)));
    }
    // A check item is 0 or 1, so one click away from the default is 1 minus the default. Without
    // this check the comparison with the chip above would also pass for a panel the clicks never
    // changed.
    QCOMPARE(panel.value(box->id), 1 - defaultItemValue(*box, panel.model()));
    QCOMPARE(panel.value(list->id), entry);
    // Trimmed to the frequency typed into the panel.
    QVERIFY(std::abs(chip.runFrequencyHz() - 22118400.0) < 22118400.0 * 0.01);
  }

  // A failed frequency trim ends the download without a pass even though a code file was there to
  // write: the counter stays at 0 and error sounds replace the information sound.
  void codeWithAFailedTrimIsNoPass() {
    DownloadFixture f(modelNamed("M8-1K"));  // a family without an upper frequency limit
    MainWindow& w = f.open();
    w.openCodeFile(f.writeFile("code.bin", randomBytes(500, 12)));
    w.optionPanel()->frequencyBox()->setEditText(QStringLiteral("90"));  // out of reach
    QVERIFY(f.clickAndWait(w.left()->download));
    // The text has to match the logged message letter for letter, spelling included.
    QVERIFY2(f.log().contains(QStringLiteral("Frequerency trim fail !")), qPrintable(f.log()));
    QCOMPARE(w.passTimes(), 0);
    // The count constructor gives three error sounds in a row, and the recorded list must hold
    // exactly those.
    QCOMPARE(f.sounds, std::vector<Sound>(3, Sound::Error));
  }

  // QtTest finds this function by its _data suffix and runs stopEndsTheDownload once for each row.
  void stopEndsTheDownload_data() {
    QTest::addColumn<StopAt>("at");
    QTest::newRow("before the session sets its flag") << StopAt::BeforeTheSession;
    QTest::newRow("waiting for the chip") << StopAt::Handshake;
    QTest::newRow("while programming") << StopAt::Programming;
  }
  // Wherever Stop lands, the outcome is the same: result Terminated, one open matched by one
  // close, a single beep and no pass. The rows differ in the bench set-up and in what is awaited
  // before the click.
  void stopEndsTheDownload() {
    QFETCH(StopAt, at);
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    const auto code = randomBytes(20000, 3);
    w.openCodeFile(f.writeFile("code.bin", code));
    if (at == StopAt::Programming) {
      f.bench.holdInProgramming = true;
    } else {
      // Sessions are counted from 1, so the line is silent from the very first one and the worker
      // keeps waiting for a chip. Both rows that stop before programming use this.
      f.bench.silentFrom = 1;
    }
    // The spy is connected before the click, so an end that comes quickly is still recorded.
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->download->click();
    // Checked without running the event loop, so the window must become busy within the click
    // itself.
    QVERIFY(w.busy());
    // More than 50 unanswered reads show that the worker is well inside its wait for the chip. The
    // BeforeTheSession row skips both waits and clicks Stop at once.
    if (at == StopAt::Handshake) QTRY_VERIFY(f.bench.silentReads.load() > 50);
    if (at == StopAt::Programming) QTRY_VERIFY(f.bench.programming.reached());
    w.left()->stop->click();
    // Released after Stop, so the held worker wakes with the stop already requested. The other way
    // round, the download could run on before the click arrives. The other rows do not hold this
    // gate.
    f.bench.programming.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Terminated);
    QVERIFY2(f.log().contains(QStringLiteral("Terminated !")), qPrintable(f.log()));
    QCOMPARE(w.passTimes(), 0);
    QVERIFY(!w.busy());
    QCOMPARE(f.bench.opens.load(), 1);
    QCOMPARE(f.bench.closes.load(), 1);
    QCOMPARE(f.sounds, std::vector<Sound>{Sound::Beep});
    if (at == StopAt::Programming) {
      const sim::SimulatedChip& chip = f.bench.chip;
      // A terminated session may still be open on the chip or already be filed among the finished
      // ones, so the record is taken from wherever it is.
      const sim::SessionRecord& record =
          chip.inSession() ? chip.currentSession() : chip.sessions().back();
      // The steps compare in their order of execution, so this accepts whichever step was reached
      // before Complete. With the two checks below it shows that programming had begun but the
      // code is not whole.
      QVERIFY(record.reached < sim::SessionStep::Complete);
      QVERIFY(record.blocksWritten > 0);
      QVERIFY(!std::equal(code.begin(), code.end(), chip.flash().begin()));
    }
  }

  // Stop is aimed at the pause between two chips. The bench's clock holds the worker in the
  // countdown that follows the second pass, so the click does not depend on timing.
  void repeatModeRunsUntilStoppedInTheCountdown() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    w.left()->repeatDelay->setCurrentIndex(0);  // "1 sec"
    const auto code = randomBytes(3000, 4);
    w.openCodeFile(f.writeFile("code.bin", code));
    f.bench.holdCountdownAfter = 2;
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->reProgram->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.bench.clock.gate.reached(), 20000);
    // The gate is reached on the worker thread, while the counter is the window's; the retry
    // leaves time for the pass to get from one to the other.
    QTRY_COMPARE(w.passTimes(), 2);
    QVERIFY(w.busy());
    w.left()->stop->click();
    f.bench.clock.gate.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Terminated);
    QCOMPARE(f.bench.opens.load(), 2);  // no third session
    QCOMPARE(f.bench.closes.load(), 2);
    QCOMPARE(w.passTimes(), 2);
    const QString log = f.log();
    QVERIFY2(log.contains(QStringLiteral("  Complete !\n")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Repeat after 1 secs .")));
    // Stop in the countdown still ends with the result Terminated, but it interrupts no session:
    // the log keeps the last report, and the sounds below hold no beep.
    QVERIFY(!log.contains(QStringLiteral("Terminated !")));
    // The extra parentheses keep the comma between the braces from splitting the macro's
    // arguments.
    QCOMPARE(f.sounds, (std::vector<Sound>{Sound::Information, Sound::Information}));
    QVERIFY(std::equal(code.begin(), code.end(), f.bench.chip.flash().begin()));
  }

  // Each chip of a repeat run gets a fresh snapshot: with the reload box checked, a code file
  // changed between two chips is what the next chip receives.
  void repeatModeTakesTheChangedFileForTheNextChip() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    w.left()->repeatDelay->setCurrentIndex(0);
    w.left()->autoReload->setChecked(true);
    // Both files have 2000 bytes, so the contents alone tell which of them reached the chip.
    const auto first = randomBytes(2000, 21);
    const auto second = randomBytes(2000, 22);
    w.openCodeFile(f.writeFile("code.bin", first));
    f.bench.holdCountdownAfter = 1;
    f.bench.failOpenAt = 3;  // the run ends after the second chip, which is then whole
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->reProgram->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.bench.clock.gate.reached(), 20000);
    QTRY_COMPARE(w.passTimes(), 1);
    // The worker is held in the countdown while the file is rewritten, so the second session sees
    // the new bytes only if the file is read again for it.
    f.writeFile("code.bin", second);
    f.bench.clock.gate.release();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    // The third opening fails and adds no pass, and it leaves the second chip's contents in place
    // for the comparison below.
    QCOMPARE(w.passTimes(), 2);
    QVERIFY(std::equal(second.begin(), second.end(), f.bench.chip.flash().begin()));
  }

  void failureInRepeatModeEndsItUncounted_data() {
    QTest::addColumn<bool>("portGone");
    QTest::newRow("another chip on the line") << false;
    QTest::newRow("the port cannot be opened") << true;
  }
  // The first session passes and the second fails, in one of two ways. The run must end there with
  // one pass counted, without trying a third chip.
  void failureInRepeatModeEndsItUncounted() {
    QFETCH(bool, portGone);
    DownloadFixture f(modelNamed(kModel));
    if (portGone) {
      // Openings are counted from 1, so the first chip is programmed and the second opening fails.
      f.bench.failOpenAt = 2;
    } else {
      const ModelRecord& other = modelNamed("M8-6K-E2K");
      // A chip of another model answers from the second session on, while the window still has
      // kModel selected; that ends the run as WrongModel.
      f.bench.otherChip = std::make_unique<sim::SimulatedChip>(
          other, sim::FirmwareVersion::defaultFor(other.family()));
      f.bench.otherChipFrom = 2;
    }
    MainWindow& w = f.open();
    w.left()->repeatDelay->setCurrentIndex(0);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(2000, 5)));
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->reProgram->click();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    const auto result = ended.first().first().value<StepResult>();
    QCOMPARE(result, portGone ? StepResult::FailureReported : StepResult::WrongModel);
    // A refused opening is counted as well, so both rows see two. Closes are compared only in the
    // row where the second port really opened.
    QCOMPARE(f.bench.opens.load(), 2);
    QCOMPARE(w.passTimes(), 1);
    QVERIFY(!w.busy());
    if (portGone) {
      QVERIFY(f.log().contains(QStringLiteral("Open port failed !")));
      QVERIFY(!f.prompts.messages.empty());
      QCOMPARE(f.prompts.messages.back().caption, QStringLiteral("ERROR"));
    } else {
      QCOMPARE(f.bench.closes.load(), 2);
    }
  }

  // The same widget list is checked during and after a download, so a control added to it is
  // tested for both switching off and coming back.
  void busyStateDisablesWhatTheDownloadReads() {
    DownloadFixture f(modelNamed(kModel));
    // A silent line keeps the download waiting for as long as the checks need.
    f.bench.silentFrom = 1;
    MainWindow& w = f.open();
    w.openCodeFile(f.writeFile("code.bin", randomBytes(100, 6)));
    LeftColumn* l = w.left();
    RightPart* r = w.right();
    const std::vector<QWidget*> offWhileBusy{l->download,
                                             l->reProgram,
                                             l->checkMcu,
                                             l->openCode,
                                             l->openEeprom,
                                             l->clearCode,
                                             l->clearEeprom,
                                             l->codeStart,
                                             l->eepromStart,
                                             l->scan,
                                             l->notice,
                                             r->openProject,
                                             r->saveProject,
                                             r->releaseProject,
                                             r->reset,
                                             l->model,
                                             l->minBaud,
                                             l->maxBaud,
                                             l->port,
                                             l->repeatDelay,
                                             l->autoReload,
                                             l->listenModify,
                                             w.codePage()->fill,
                                             w.codePage()->clear,
                                             w.codePage()->save,
                                             w.eepromPage()->fill,
                                             w.eepromPage()->clear,
                                             w.eepromPage()->save,
                                             w.codePage()->sizeChoice,
                                             w.eepromPage()->sizeChoice};
    OptionPanel& panel = *w.optionPanel();
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    l->download->click();
    QTRY_VERIFY(f.bench.silentReads.load() > 10);
    QVERIFY(w.busy());
    QVERIFY(l->stop->isEnabled());
    for (QWidget* widget : offWhileBusy)
      QVERIFY2(!widget->isEnabled(), qPrintable(widget->objectName()));
    QVERIFY(panel.locked());
    // Checked for each control, since a locked flag alone would not show that the user is kept
    // out.
    for (const OptionItem* item : panel.items()) QVERIFY(!panel.control(item->id)->isEnabled());
    QVERIFY(w.codePage()->view->isReadOnly());
    // Progress and path field share one place in the stack: progress shows while the download
    // runs, and the path field returns at the end.
    QCOMPARE(r->pathStack->currentWidget(), static_cast<QWidget*>(r->progress));
    w.toggleDebugMode();  // ignored while busy
    QVERIFY(!w.debugMode());

    l->stop->click();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QVERIFY(!l->stop->isEnabled());
    for (QWidget* widget : offWhileBusy) {
      // The size choices are left out because whether they are offered depends on the model.
      if (widget != w.codePage()->sizeChoice && widget != w.eepromPage()->sizeChoice) {
        QVERIFY2(widget->isEnabled(), qPrintable(widget->objectName()));
      }
    }
    QVERIFY(!panel.locked());
    QVERIFY(!w.codePage()->view->isReadOnly());
    QCOMPARE(r->pathStack->currentWidget(), static_cast<QWidget*>(r->pathField));
  }

  void checkMcuSelectsTheDetectedModel() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    // Start from a model other than the chip's; otherwise the test would pass without any
    // detection.
    w.selectModelByKey(modelNamed("M8-6K-E2K").key());
    QVERIFY(f.clickAndWait(w.left()->checkMcu));
    QCOMPARE(w.currentModel()->name, std::string(kModel));
    QCOMPARE(w.optionPanel()->model().codeSize, modelNamed(kModel).codeSize);
    QCOMPARE(w.passTimes(), 0);  // a check is no download
    // The check's report stays: the model change prints no about text while busy.
    QVERIFY2(f.log().contains(QStringLiteral("  Complete !\n")), qPrintable(f.log()));
    // The check may leave no finished session at all. The empty case is tested first because
    // back() on an empty list is undefined.
    QVERIFY(f.bench.chip.sessions().empty() || f.bench.chip.sessions().back().blocksWritten == 0);
  }

  // A USB-link entry runs the session over the writer its number names, not a serial port.
  void usbLinkEntryDownloadsOverItsWriter() {
    DownloadFixture f(modelNamed(kModel));
    sim::SimulatedUsbBus bus;
    // Two chips attached with identical arguments, so nothing but the writer's number tells them
    // apart.
    bus.attach(modelNamed(kModel), {7, 3, 4, 'T'});
    bus.attach(modelNamed(kModel), {7, 3, 4, 'T'});
    f.worker.setClock(bus.clock);
    // The worker's opener refers to the local bus, which is destroyed before the fixture; no
    // download may be left running when the test returns.
    f.worker.setUsbOpener([&bus](int n, std::string& error) { return bus.open(n, error); },
                          [] { return 2; });
    MainWindow& w = f.open();
    // The port list has its own count of writers besides the worker's. Both must say 2 for the
    // entries USB1 and USB2 to lead to real writers.
    w.ports()->setUsbLinkCounter([] { return 2; });
    w.scanPorts();
    QCOMPARE(w.selectedPortLabel(), std::string("VOR USB Writer (USB1)"));
    const auto code = randomBytes(3000, 21);
    w.openCodeFile(f.writeFile("code.bin", code));
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("  Complete !\n")), qPrintable(f.log()));
    QVERIFY(std::equal(code.begin(), code.end(), bus.chip(1).flash().begin()));
    // The erased value in its first byte shows that the second chip was left alone.
    QCOMPARE(bus.chip(2).flash()[0], uint8_t{0xFF});
    QCOMPARE(f.bench.opens.load(), 0);
    QCOMPARE(w.passTimes(), 1);

    QComboBox* port = w.left()->port;
    // No activated signal is sent here: changing the index is enough to send the next download to
    // the second writer.
    port->setCurrentIndex(port->findText(QStringLiteral("VOR USB Writer (USB2)")));
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY(std::equal(code.begin(), code.end(), bus.chip(2).flash().begin()));
    QCOMPARE(w.passTimes(), 2);
    QVERIFY(bus.chip(1).allErrors().empty() && bus.chip(2).allErrors().empty());
  }

  // Over USB a repeat run waits for the next chip's writer: each programmed chip leaves.
  void usbRepeatWaitsForTheNextWriter() {
    DownloadFixture f(modelNamed(kModel));
    sim::SimulatedUsbBus bus;
    bus.attach(modelNamed(kModel), {7, 3, 4, 'T'});
    // Atomic because the worker's callbacks read and clear it while the test sets it from its own
    // thread.
    std::atomic<int> attached{1};
    f.worker.setClock(bus.clock);
    f.worker.setUsbOpener(
        [&](int n, std::string& error) {
          attached.store(0);  // programmed, the chip leaves the boot loader
          return bus.open(n, error);
        },
        [&attached] { return attached.load(); });
    MainWindow& w = f.open();
    // The window's count stays at 1, so the USB entry remains selected while the worker's own
    // count drops to 0 between chips.
    w.ports()->setUsbLinkCounter([] { return 1; });
    w.scanPorts();
    w.left()->repeatDelay->setCurrentIndex(0);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(1000, 23)));
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    w.left()->reProgram->click();
    QTRY_VERIFY_WITH_TIMEOUT(f.log().contains(QStringLiteral("Waiting for USB device ...")), 20000);
    QCOMPARE(w.passTimes(), 1);
    // Opening the writer clears this again, so after the second pass the worker has to wait once
    // more, and Stop then ends that wait.
    attached.store(1);  // the next chip is plugged in
    QTRY_COMPARE_WITH_TIMEOUT(w.passTimes(), 2, 20000);
    // Each session starts a fresh log: the line is the second wait's.
    QTRY_VERIFY_WITH_TIMEOUT(f.log().contains(QStringLiteral("Waiting for USB device ...")), 20000);
    w.left()->stop->click();
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Terminated);
    QCOMPARE(w.passTimes(), 2);
    QVERIFY(!w.busy());
  }

  void commandLineAndFileWatchStartRealDownloads() {
    DownloadFixture f(modelNamed(kModel));
    const auto first = randomBytes(1000, 7);
    const QString path = f.writeFile("app.bin", first);
    // Opening the window with a file starts the download by itself, so the spy has to exist first.
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    MainWindow& w = f.open({}, path);
    QVERIFY(DownloadFixture::waitForEnd(ended));
    QCOMPARE(w.passTimes(), 1);
    QVERIFY(std::equal(first.begin(), first.end(), f.bench.chip.flash().begin()));

    w.left()->listenModify->click();
    const auto second = randomBytes(1500, 8);
    f.writeFile("app.bin", second);
    // Moving the file time five seconds ahead makes the change visible even where the rewrite
    // falls into the same time step as the first write.
    QFile(path).setFileTime(QDateTime::currentDateTime().addSecs(5),
                            QFileDevice::FileModificationTime);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 2, 5000);
    QCOMPARE(w.passTimes(), 2);
    QVERIFY(std::equal(second.begin(), second.end(), f.bench.chip.flash().begin()));
  }

  void closingTheWindowStopsTheDownloadAndKeepsTheCount() {
    DownloadFixture f(modelNamed(kModel));
    f.bench.silentFrom = 2;  // the first chip passes, then the line goes quiet
    MainWindow& w = f.open();
    w.left()->repeatDelay->setCurrentIndex(0);
    w.openCodeFile(f.writeFile("code.bin", randomBytes(1000, 9)));
    w.left()->reProgram->click();
    // The second session has to be waiting on the quiet line before the window is closed, or the
    // test would not cover a close during a download.
    QTRY_VERIFY_WITH_TIMEOUT(f.bench.silentReads.load() > 10, 20000);
    QVERIFY(w.close());
    // Tested straight after close() returns, so the window may not leave the worker running behind
    // it.
    QVERIFY(!f.worker.running());
    QCOMPARE(f.bench.opens.load(), 2);
    QCOMPARE(f.bench.closes.load(), 2);  // the quiet port too
    QCOMPARE(w.passTimes(), 1);
    f.window.reset();
    // Read through a separate QSettings under the literal key, so renaming the stored entry fails
    // here.
    QCOMPARE(QSettings(f.iniPath(), QSettings::IniFormat).value("Settings/Main_PassTimes").toInt(),
             1);
  }
};

// QTEST_MAIN creates the application object and runs the private slots. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DownloadWorkerTest)
#include "download_worker_test.moc"
