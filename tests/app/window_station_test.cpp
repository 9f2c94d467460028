// The window on a station's serial series end to end, with the real vorisp-sim on a
// pseudo-terminal: "Download code to B3/B2 programmer" puts the series' next numbers and the
// user exchange into the off-line image, the board numbers its chips from them, and the series
// moves on by the block the board may use; and a window beside the command line draws from one
// series, every chip with its row in the record.
#include "DownloadFixture.h"
#include "SimProcess.h"
#include "StationStore.h"

#include <QComboBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QThread>

#include "app/LeftColumn.h"
#include "app/PortChoice.h"
#include "board/MakerFiles.h"
#include "board/ui/OfflineBoardPage.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/Language.h"
#include "platform/Clock.h"
#include "production/ProductionStore.h"
#include "run/ChipLoop.h"
#include "support/DataFolder.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";
constexpr uint32_t kCodeField = 0x1000;
constexpr uint32_t kEepromField = 0x10;
constexpr int kRunMs = 60000;  // real time on a pseudo-terminal

// Channel 1: DEC, 2 bytes, from 41 by 1; channel 2: ASCII, 4 bytes, from 7 by 5. Both still fit
// their fields once the series has moved on by a board's block.
SerialNumberSettings bothChannels() {
  SerialNumberSettings s;
  s.code = {true, {41, 0}, {1, 0}, 2, static_cast<uint8_t>(CounterFormat::Dec), kCodeField};
  s.eeprom = {true, {7, 0}, {5, 0}, 4, static_cast<uint8_t>(CounterFormat::Ascii), kEepromField};
  return s;
}

// Read A1 5A, four bytes whose last is at 0x0803, then reset with A2 5A C3.
UserExchange exchange() {
  UserExchange x;
  x.enabled = true;
  x.readCommand = {0xA1, 0x5A};
  x.size = 4;
  x.area = ExchangeArea::Code;
  x.address = 0x0803;
  x.resetCommand = {0xA2, 0x5A, 0xC3};
  return x;
}

QStringList serialsOf(const std::vector<ProductionRow>& rows) {
  QStringList out;
  for (const ProductionRow& r : rows)
    out << QString::fromStdString(r.result + " " + r.serials).trimmed();
  return out;
}

// A window with a code file and the real worker: on the real serial ports at the system's clock
// (realPort), or on the fixture's in-process chip.
struct StationWindow {
  DownloadFixture f{modelNamed(kModel)};
  MainWindow* w = nullptr;

  explicit StationWindow(bool realPort) {
    if (realPort) {
      f.worker.setPortOpener({});
      f.worker.setClock(SystemClock::instance());
    }
    w = &f.open();
    w->left()->repeatDelay->setCurrentIndex(0);
    w->openCodeFile(f.writeFile(QStringLiteral("code.bin"), randomBytes(2000, 11)));
  }
  // The port typed into the left column's box, as a user names a device path.
  void choosePort(const QString& path) {
    QComboBox* box = w->left()->port;
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), path);
  }
  AutoIncrementPage& counters() const { return *w->autoIncrementPage(); }
  QPushButton* boardDownload() const {
    for (QPushButton* b : w->offlinePage()->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Download code to B3/B2 programmer")) return b;
    return nullptr;
  }
  // Clicks and waits for the end; empty when the run ended as expected (a board's own operation
  // ends as "check only": nothing more to do on line), else its result and the log.
  QString run(QPushButton* button, StepResult expected = StepResult::Success) {
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    button->click();
    if (!DownloadFixture::waitForEnd(ended, kRunMs)) return QStringLiteral("no end\n") + f.log();
    const auto result = ended.first().first().value<StepResult>();
    if (result == expected) return {};
    return QString::fromLatin1(toString(result)) + QLatin1Char('\n') + f.log();
  }
};

// Our own stand-in for the family driver the board needs (the maker's is not ours), where the
// window looks for the maker's files.
void putBoardDriver(const ModelRecord& model) {
  const QString folder = QString::fromStdString(defaultMakerFolder().string());
  QDir().mkpath(folder);
  QFile file(folder + QLatin1Char('/') +
             QString::fromUtf8(makerFileSpec(boardDriverFor(model)).name));
  if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the driver");
  const std::vector<uint8_t> driver = randomBytes(5000, 3);
  file.write(reinterpret_cast<const char*>(driver.data()), static_cast<qint64>(driver.size()));
}

}  // namespace

class WindowStationTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  // The board's first chips get the series' next numbers, one after the other, and the header
  // carries the exchange; the station's next chip gets a number past the board's block.
  void theBoardsImageCarriesTheSeriesAndTheExchange() {
    StationWindow sw(true);
    const ModelRecord& model = modelNamed(kModel);
    putBoardDriver(model);
    Simulator sim(kModel, sw.f.dir.filePath(QStringLiteral("board.json")),
                  {"--board", "B3-5V,flash=512K", "--board-offline-run", "2"});
    QVERIFY(!sim.pty.isEmpty());
    sw.choosePort(sim.pty);
    QCOMPARE(QString::fromStdString(portTargetOf(sw.w->selectedPortLabel()).devicePath), sim.pty);
    sw.counters().writePage(bothChannels());
    sw.w->userFacePage()->setSettings(exchange());
    QPushButton* button = sw.boardDownload();
    QVERIFY(button != nullptr);

    QCOMPARE(sw.run(button, StepResult::CheckOnlyDone), QString());
    const QString log = sw.f.log();
    QVERIFY2(log.contains(QStringLiteral("Serial numbers for the board's chips: code=41 eeprom=7 "
                                         "(up to %1 chips)")
                              .arg(run::kDefaultBoardChips)),
             qPrintable(log));
    const QJsonObject state = sim.stateAfter(1);
    const QJsonObject board = state[QStringLiteral("board")].toObject();
    QVERIFY2(board[QStringLiteral("image")].toObject()[QStringLiteral("size")].toInt() > 0,
             QJsonDocument(state).toJson().constData());
    QCOMPARE(board[QStringLiteral("driver")].toObject()[QStringLiteral("size")].toInt(), 5000);
    const QJsonObject header = board[QStringLiteral("header")].toObject();
    // Both fields where an on-line download puts them (the EEPROM after the code area); the
    // board has numbered two chips and keeps the third number.
    const QJsonObject serial1 = header[QStringLiteral("serial1")].toObject();
    const QJsonObject serial2 = header[QStringLiteral("serial2")].toObject();
    QCOMPARE(serial1[QStringLiteral("address")].toInt(), int{kCodeField});
    QCOMPARE(serial1[QStringLiteral("length")].toInt(), 2);
    QCOMPARE(serial1[QStringLiteral("format")].toInt(), static_cast<int>(CounterFormat::Dec));
    QCOMPARE(serial1[QStringLiteral("value")].toString(), QString(30, '0') + "43");
    QCOMPARE(serial2[QStringLiteral("address")].toInt(), int(model.codeSize + kEepromField));
    QCOMPARE(serial2[QStringLiteral("length")].toInt(), 4);
    QCOMPARE(serial2[QStringLiteral("format")].toInt(), static_cast<int>(CounterFormat::Ascii));
    QCOMPARE(serial2[QStringLiteral("value")].toString(), QString(30, '0') + "17");
    const QJsonObject x = header[QStringLiteral("exchange")].toObject();
    QCOMPARE(x[QStringLiteral("baud")].toInt(), 9600);
    QCOMPARE(x[QStringLiteral("read")].toString(), QStringLiteral("A15A"));
    QCOMPARE(x[QStringLiteral("replyLength")].toInt(), 4);
    QCOMPARE(x[QStringLiteral("replyAddress")].toInt(), 0x0800);
    QCOMPARE(x[QStringLiteral("reset")].toString(), QStringLiteral("A25AC3"));
    const QJsonArray runs = board[QStringLiteral("offlineRuns")].toArray();
    QCOMPARE(runs.size(), 2);
    QCOMPARE(runs[0].toObject()[QStringLiteral("serial1")].toString(), QStringLiteral("0041"));
    QCOMPARE(runs[0].toObject()[QStringLiteral("serial2")].toString(), QStringLiteral("30303037"));
    QCOMPARE(runs[1].toObject()[QStringLiteral("serial1")].toString(), QStringLiteral("0042"));
    QCOMPARE(runs[1].toObject()[QStringLiteral("serial2")].toString(), QStringLiteral("30303132"));
    QCOMPARE(Simulator::chipHex(state, "code", kCodeField, 2), QStringLiteral("0042"));

    // Loading the board met no chip: no record row.
    QCOMPARE(serialsOf(recordRows()), QStringList());
    // The series went on by the block; the page shows where it stands.
    const uint32_t block = run::kDefaultBoardChips;
    QCOMPARE(seriesNext("code"), std::to_string(41 + block));
    QCOMPARE(seriesNext("eeprom"), std::to_string(7 + 5 * block));
    QCOMPARE(sw.counters().fields().code.value, (Uint128{41 + block, 0}));

    // The station's next chip, on line through the same board (its firmware has no exchange).
    sw.w->userFacePage()->setSettings({});
    QCOMPARE(sw.run(sw.w->left()->download), QString());
    const QJsonObject online = sim.stateAfter(2);
    QCOMPARE(Simulator::chipHex(online, "code", kCodeField, 2), QStringLiteral("1041"));
    QCOMPARE(Simulator::chipHex(online, "eeprom", kEepromField, 4), hexText({'5', '0', '0', '7'}));
    QCOMPARE(serialsOf(recordRows()), QStringList{"ok code=1041 eeprom=5007"});
    QCOMPARE(seriesNext("code"), std::to_string(42 + block));
  }

  // Window, command line, window: one series, each chip the next number, each with its row.
  void theWindowAndTheCommandLineShareTheSeries() {
    StationWindow sw(false);  // the window's chip is the in-process one
    SerialNumberSettings counters = bothChannels();
    counters.eeprom.enabled = false;
    sw.counters().writePage(counters);
    auto windowChip = [&] { return hexText(sw.f.bench.chip.flash()).mid(kCodeField * 2, 4); };

    QCOMPARE(sw.run(sw.w->left()->download), QString());
    QCOMPARE(windowChip(), QStringLiteral("0041"));

    Simulator sim(kModel, sw.f.dir.filePath(QStringLiteral("chip.json")));
    QVERIFY(!sim.pty.isEmpty());
    QProcess cli;
    cli.setProcessChannelMode(QProcess::MergedChannels);
    // The same data folder (XDG_DATA_HOME is this fixture's), the default store and series.
    cli.start(QStringLiteral(VORISP_EXE),
              {"--timeout", "10", "download", "-p", sim.pty, "-m", kModel,
               sw.f.dir.filePath(QStringLiteral("code.bin")), "--serial",
               QStringLiteral("0x%1:2:dec").arg(kCodeField, 0, 16)});
    QVERIFY(cli.waitForFinished(kRunMs));
    const QString out = QString::fromUtf8(cli.readAll());
    QVERIFY2(cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0, qPrintable(out));
    QCOMPARE(Simulator::chipHex(sim.stateAfter(1), "code", kCodeField, 2), QStringLiteral("0042"));

    QCOMPARE(sw.run(sw.w->left()->download), QString());
    QCOMPARE(windowChip(), QStringLiteral("0043"));
    QCOMPARE(serialsOf(recordRows()), (QStringList{"ok code=41", "ok code=42", "ok code=43"}));
    QCOMPARE(seriesNext("code"), std::string("44"));
  }
};

QTEST_MAIN(WindowStationTest)
#include "window_station_test.moc"
