// The download worker on a window session with no window around it, against the real
// vorisp-sim on a pseudo-terminal: the session's sources give the snapshot (and each next chip's
// in a repeat run), its series inputs number the chip and note it in the record, and what the
// run reports comes back as the session's signals, all on the interface thread. A session that
// refuses starts nothing.
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include "../TestBytes.h"
#include "SimProcess.h"
#include "StationStore.h"
#include "app/DownloadWorker.h"
#include "app/WindowSession.h"
#include "gui/Language.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";
constexpr uint32_t kCodeField = 0x1000;
constexpr int kRunMs = 60000;  // real time on a pseudo-terminal

const ModelRecord& model() {
  return *ModelTable::shipped().findByName(kModel);
}

// What a window would snapshot for the model with the panel untouched, as plain data.
DownloadSettings snapshotOf(Operation operation, std::vector<uint8_t> code) {
  const ModelRecord& row = model();
  DownloadSettings s;
  s.operation = operation;
  s.language = Language::English;
  s.silent = true;
  s.modelIndex = ModelTable::shipped().indexOf(&row);
  s.acceptedMagics.fill(row.magic);
  s.modelName = row.name;
  s.options = defaultOptions(optionModelOf(row));
  s.assumeDefaultClock();
  s.codeImage = std::move(code);
  return s;
}

// Where the session's callbacks ran: every one must be the interface thread.
struct ThreadWatch {
  int calls = 0;
  int elsewhere = 0;
  void note() {
    ++calls;
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) ++elsewhere;
  }
};

// A session with nothing but plain data: its own production store and series in dir.
struct BareSession {
  explicit BareSession(const QTemporaryDir& dir) : session(ModelTable::shipped()) {
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    QObject::connect(&session, &WindowSession::logAppended, &session,
                     [this](const std::string& text) {
                       threads.note();
                       log += QString::fromStdString(text);
                     });
    QObject::connect(&session, &WindowSession::chipPassed, &session, [this] {
      threads.note();
      ++passed;
    });
    QObject::connect(&session, &WindowSession::portClaimed, &session,
                     [this](const std::string& device) {
                       threads.note();
                       claimed.push_back(device);
                     });
    QObject::connect(&session, &WindowSession::seriesMoved, &session,
                     [this](int channel, const std::string& next) {
                       threads.note();
                       moves.push_back({channel, next});
                     });
    QObject::connect(&session, &WindowSession::runEnded, &session,
                     [this](const RunSummary&, long long, bool closing) {
                       threads.note();
                       ends.push_back(closing);
                     });
  }

  WindowSession session;
  ThreadWatch threads;
  QString log;
  int passed = 0;
  std::vector<std::string> claimed;
  std::vector<std::pair<int, std::string>> moves;
  std::vector<bool> ends;
};

enum class Refusal { NoSource, Snapshot, Hooks };

}  // namespace

Q_DECLARE_METATYPE(Refusal)

class WindowSessionTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  // One chip from the session's snapshot, numbered from its series and noted in its record.
  void downloadRunsFromABareSession() {
    QTemporaryDir dir;
    Simulator sim(kModel, dir.filePath(QStringLiteral("chip.json")));
    QVERIFY(!sim.pty.isEmpty());
    BareSession bare(dir);
    const std::vector<uint8_t> code = randomBytes(3000, 21);
    int snapshots = 0;
    bare.session.setSnapshotSource([&](Operation operation) -> std::optional<DownloadSettings> {
      bare.threads.note();
      ++snapshots;
      return snapshotOf(operation, code);
    });
    SeriesInputs inputs;
    inputs.counters.code = {true,      {41, 0}, {1, 0}, 2, static_cast<uint8_t>(CounterFormat::Dec),
                            kCodeField};
    inputs.series = "bench";
    bare.session.setSeriesInputs(inputs);
    bare.session.setPortLabel(sim.pty.toStdString());

    DownloadWorker worker;
    QSignalSpy ended(&worker, &DownloadWorker::finished);
    QVERIFY(worker.start(bare.session, Operation::Download));
    QVERIFY(ended.wait(kRunMs));
    QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Success);
    QVERIFY(!worker.running());

    QVERIFY2(bare.log.contains(QStringLiteral("Complete !")), qPrintable(bare.log));
    QCOMPARE(snapshots, 1);
    QCOMPARE(bare.passed, 1);
    QCOMPARE(bare.claimed, std::vector<std::string>{sim.pty.toStdString()});
    QCOMPARE(bare.ends, std::vector<bool>{false});
    QCOMPARE(bare.moves.size(), size_t{1});
    QCOMPARE(bare.moves.front(), (std::pair<int, std::string>{0, "42"}));
    QCOMPARE(bare.threads.elsewhere, 0);

    const QJsonObject chip = sim.stateAfter(1);
    QCOMPARE(Simulator::chipHex(chip, "code", 0, 16), hexText({code.begin(), code.begin() + 16}));
    const std::vector<uint8_t> number = encodeCounter({41, 0}, 2, CounterFormat::Dec);
    QCOMPARE(Simulator::chipHex(chip, "code", kCodeField, static_cast<int>(number.size())),
             hexText(number));
    const std::vector<ProductionRow> rows = recordRows();
    QCOMPARE(rows.size(), size_t{1});
    QCOMPARE(rows.front().result, std::string("ok"));
    QCOMPARE(rows.front().serials, std::string("code=41"));
    QCOMPARE(rows.front().model, std::string(kModel));
  }

  // A repeat run asks the session for each next chip's settings on the interface thread; the
  // session's refusal ends the run after the chips it gave.
  void repeatRunTakesEachChipFromTheSession() {
    QTemporaryDir dir;
    Simulator sim(kModel, dir.filePath(QStringLiteral("chip.json")));
    QVERIFY(!sim.pty.isEmpty());
    BareSession bare(dir);
    const std::vector<std::vector<uint8_t>> images{randomBytes(1500, 31), randomBytes(1500, 32)};
    size_t taken = 0;
    bare.session.setSnapshotSource([&](Operation operation) -> std::optional<DownloadSettings> {
      bare.threads.note();
      if (taken == images.size()) return std::nullopt;
      return snapshotOf(operation, images[taken++]);
    });
    bare.session.setPortLabel(sim.pty.toStdString());
    bare.session.setRepeatDelayChoice(0);  // one second between the chips

    DownloadWorker worker;
    QSignalSpy ended(&worker, &DownloadWorker::finished);
    QVERIFY(worker.start(bare.session, Operation::RepeatedDownload));
    QVERIFY(ended.wait(kRunMs));
    QCOMPARE(taken, images.size());
    QCOMPARE(bare.passed, 2);
    QCOMPARE(bare.ends, std::vector<bool>{false});
    QCOMPARE(bare.threads.elsewhere, 0);
    QVERIFY2(bare.log.contains(QStringLiteral("Repeat after 1 secs .")), qPrintable(bare.log));
    // The second chip got the second snapshot's image.
    const QJsonObject chip = sim.stateAfter(2);
    QCOMPARE(chip[QStringLiteral("sessions")].toInt(), 2);
    QCOMPARE(Simulator::chipHex(chip, "code", 0, 32),
             hexText({images[1].begin(), images[1].begin() + 32}));
    QCOMPARE(recordRows().size(), size_t{2});
  }

  // Nothing starts, nothing is claimed and the bar is left alone when a source says no; the
  // hooks are not asked for before the snapshot is given.
  void refusedOrderStartsNothing_data() {
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("hooksAsked");
    QTest::newRow("no snapshot source") << Refusal::NoSource << 0;
    QTest::newRow("snapshot refused (damaged image)") << Refusal::Snapshot << 0;
    QTest::newRow("hooks refused (unusable serial numbers)") << Refusal::Hooks << 1;
  }
  void refusedOrderStartsNothing() {
    QFETCH(Refusal, refusal);
    QFETCH(int, hooksAsked);
    QTemporaryDir dir;
    BareSession bare(dir);
    if (refusal != Refusal::NoSource) {
      bare.session.setSnapshotSource([refusal](Operation operation) {
        return refusal == Refusal::Snapshot
                   ? std::nullopt
                   : std::optional(snapshotOf(operation, randomBytes(100, 1)));
      });
    }
    int asked = 0;
    bare.session.setHooksSource(
        [&](Operation, DownloadSettings&, run::ChipHooks&, const WorkerPoster&) {
          ++asked;
          return false;
        });
    bare.session.setPortLabel("/dev/null");
    QSignalSpy progress(&bare.session, &WindowSession::progressRangeSet);
    DownloadWorker worker;
    QVERIFY(!worker.start(bare.session, Operation::Download));
    QVERIFY(!worker.running());
    QCOMPARE(asked, hooksAsked);
    QVERIFY(bare.claimed.empty());
    QCOMPARE(progress.count(), 0);
  }
};

QTEST_MAIN(WindowSessionTest)
#include "window_session_test.moc"
