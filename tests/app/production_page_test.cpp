// The Production page against in-process simulated chips, one per port, each port on its own
// virtual time: four ports with one failing chip (each tile's state, result and count, the
// record's rows and the serial numbers of the series, as the command line's gang has them),
// Stop all in a repeat run, repeat with keep going and a count, the record view and the
// statistics of what ran, the production settings every download uses (the password never in
// the settings file), and the tiles of eight ports on a 1366x768 screen.
#include "DownloadFixture.h"
#include "StationStore.h"

#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <map>
#include <set>

#include "app/LazyPage.h"
#include "app/TabTables.h"
#include "app/production/BarChart.h"
#include "app/production/FilterRow.h"
#include "app/production/PortTile.h"
#include "app/production/PortsPanel.h"
#include "app/production/ProductionPage.h"
#include "app/production/ProductionSettings.h"
#include "app/production/RecordPanel.h"
#include "app/production/SettingsPanel.h"
#include "app/production/StatsPanel.h"
#include "extensions/ui/AutoIncrementPage.h"
#include "gui/Language.h"
#include "gui/QtText.h"
#include "production/ProductionStore.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-6K-E2K";
constexpr const char* kOtherModel = "M8-60K-E2K";  // answers a download for kModel: wrong model
constexpr int kPorts = 4;
constexpr int kFailing = 2;  // the port whose chip is of another model

std::string portPath(int i) {
  return "/dev/ttyS" + std::to_string(10 + i);
}

// A chip on each port, each with its own time.
struct Line {
  struct Socket {
    explicit Socket(const ModelRecord& m) : chip(m, sim::FirmwareVersion::defaultFor(m.family())) {}
    sim::SimulatedChip chip;
    VirtualClock time;
    std::atomic<int> opens{0};
  };
  std::vector<std::unique_ptr<Socket>> sockets;
  PerThreadClock clock;

  explicit Line(int failing = kFailing) {
    for (int i = 0; i < kPorts; ++i)
      sockets.push_back(std::make_unique<Socket>(modelNamed(i == failing ? kOtherModel : kModel)));
  }
  PortOpener opener() {
    return [this](const std::string& path, std::string& error) -> std::unique_ptr<SerialDevice> {
      for (int i = 0; i < kPorts; ++i) {
        if (path != portPath(i)) continue;
        Socket& s = *sockets[static_cast<size_t>(i)];
        ++s.opens;
        PerThreadClock::use(s.time);
        return std::make_unique<sim::SimulatedPort>(s.chip, s.time);
      }
      error = "no such device";
      return nullptr;
    };
  }
};

// A window on kModel with a code file and the code counter from 41, its Production page built
// and shown, the line's ports on it.
struct StationWindow {
  DownloadFixture f{modelNamed(kModel)};
  Line line;
  MainWindow* w = nullptr;
  ProductionPage* page = nullptr;
  PortsPanel* ports = nullptr;

  explicit StationWindow(int portsOnPage = kPorts) {
    w = &f.open();
    w->left()->repeatDelay->setCurrentIndex(0);
    w->openCodeFile(f.writeFile("code.bin", randomBytes(600, 3)));
    SerialNumberSettings s;
    s.code = {true, {41, 0}, {1, 0}, 4, static_cast<uint8_t>(CounterFormat::Dec), 0x1000};
    w->autoIncrementPage()->writePage(s);
    w->showBufferPage(buffer_pages::kProduction);
    QTabWidget* tabs = w->right()->bufferTabs;
    page =
        tabPageAs<ProductionPage>(tabs->widget(w->bufferTabIndex(buffer_pages::kProduction)), true);
    if (page == nullptr) qFatal("no Production page");
    ports = page->ports;
    ports->setPortOpener(line.opener());
    ports->setClock(line.clock);
    ports->setSoundPlayer([](WorkerEvent::Sound) {});
    for (int i = 0; i < portsOnPage; ++i)
      if (!ports->addPort(QString::fromStdString(portPath(i)))) qFatal("port refused");
  }
  PortTile* tile(int i) const { return ports->tiles().at(static_cast<size_t>(i)); }
  bool startAndWait(int timeoutMs = 30000) {
    QSignalSpy ended(ports, &PortsPanel::finished);
    if (!ports->startAll()) return false;
    return ended.wait(timeoutMs);
  }
};

std::multiset<std::string> okSerials(const std::vector<ProductionRow>& rows) {
  std::multiset<std::string> out;
  for (const ProductionRow& r : rows)
    if (r.result == "ok") out.insert(r.serials);
  return out;
}

}  // namespace

class ProductionPageTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void fourPortsOneFailing() {
    StationWindow s;
    QVERIFY(s.startAndWait());
    QVERIFY(!s.w->busy());
    for (int i = 0; i < kPorts; ++i) {
      PortTile* t = s.tile(i);
      QCOMPARE(t->state(), PortTile::State::Ended);
      QCOMPARE(t->chips(), i == kFailing ? 0 : 1);
      QCOMPARE(t->failedChips(), i == kFailing ? 1 : 0);
      QCOMPARE(t->lastText(), i == kFailing ? QStringLiteral("wrong model") : QStringLiteral("OK"));
      QVERIFY2(t->log().find(i == kFailing ? "M8-60K" : "Complete") != std::string::npos,
               t->log().c_str());
    }
    QCOMPARE(s.ports->summary->text(), QStringLiteral("4 ports: 3 chips, 1 failed"));
    QCOMPARE(s.w->passTimes(), 3);
    // One row per chip, each under its port; the good chips took 41, 42, 43 from the series.
    const std::vector<ProductionRow> rows = recordRows();
    QCOMPARE(rows.size(), size_t{4});
    std::map<std::string, ProductionRow> byPort;
    for (const ProductionRow& r : rows) byPort[r.port] = r;
    QCOMPARE(byPort.size(), size_t{4});
    QCOMPARE(byPort[portPath(kFailing)].result, std::string("failed"));
    QCOMPARE(byPort[portPath(kFailing)].cause, std::string("wrong-model"));
    QCOMPARE(okSerials(rows), (std::multiset<std::string>{"code=41", "code=42", "code=43"}));
    // The page shows the next number of the series.
    QCOMPARE(s.w->autoIncrementPage()->fields().code.value, (Uint128{44, 0}));

    // The record view and the statistics show what ran.
    s.page->tabs->setCurrentWidget(s.page->record);
    QCOMPARE(s.page->record->table->rowCount(), 4);
    s.page->record->filter->result->setCurrentIndex(2);  // failed
    QVERIFY(s.page->record->refresh());
    QCOMPARE(s.page->record->table->rowCount(), 1);
    QCOMPARE(s.page->record->table->item(0, 2)->text(), QString::fromStdString(portPath(kFailing)));
    const QString csv = s.f.dir.filePath(QStringLiteral("failed.csv"));
    QVERIFY(s.page->record->exportCsv(csv));
    QFile file(csv);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QCOMPARE(lines.size(), 3);  // the header, the row and the end
    QVERIFY(lines[1].contains(",failed,identification,wrong-model,") ||
            lines[1].contains(",wrong-model,"));

    StatsPanel* stats = s.page->statistics;
    stats->by->setCurrentIndex(1);  // by port
    QSignalSpy counted(stats, &StatsPanel::counted);
    s.page->tabs->setCurrentWidget(stats);
    QVERIFY(counted.wait(10000));
    while (stats->counting()) QVERIFY(counted.wait(10000));
    QCOMPARE(stats->stats().total.chips, 4);
    QCOMPARE(stats->stats().total.ok, 3);
    QCOMPARE(stats->stats().failures.size(), size_t{1});
    QCOMPARE(stats->stats().failures[0].cause, std::string("wrong-model"));
    QCOMPARE(stats->chart->bars().size(), size_t{4});
    QCOMPARE(stats->lines->rowCount(), 4);
    QCOMPARE(stats->lines->horizontalHeaderItem(0)->text(), QStringLiteral("Port"));
    QVERIFY2(
        stats->totals->text().startsWith(QStringLiteral("Chips 4, ok 3, failed 1, yield 75.0 %")),
        qPrintable(stats->totals->text()));
  }

  void stopAllEndsEveryPortOfARepeatRun() {
    StationWindow s;
    s.ports->repeat->setChecked(true);
    QSignalSpy ended(s.ports, &PortsPanel::finished);
    QVERIFY(s.ports->startAll());
    QVERIFY(s.w->busy());
    QVERIFY(!s.ports->start->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(
        s.tile(0)->chips() >= 2 && s.tile(1)->chips() >= 2 && s.tile(3)->chips() >= 2, 30000);
    // The failing chip ended its port (a repeat run stops at a failure without keep going).
    QTRY_COMPARE_WITH_TIMEOUT(s.tile(kFailing)->state(), PortTile::State::Ended, 10000);
    // The window's own Stop stays at hand while the gang runs (it stops the gang too).
    QVERIFY(s.w->left()->stop->isEnabled());
    s.ports->stop->click();
    QVERIFY(!ended.isEmpty() || ended.wait(20000));
    QVERIFY(!s.w->busy());
    QVERIFY(s.ports->start->isEnabled());
    const std::vector<ProductionRow> rows = recordRows();
    std::map<std::string, int> good;
    for (const ProductionRow& r : rows)
      if (r.result == "ok") ++good[r.port];
    for (int i = 0; i < kPorts; ++i) {
      if (i == kFailing) continue;
      QCOMPARE(s.tile(i)->state(), PortTile::State::Ended);
      QCOMPARE(s.tile(i)->stateText(), QStringLiteral("Stopped"));
      QCOMPARE(good[portPath(i)], s.tile(i)->chips());
    }
    // No number twice across the ports, and none the page still offers.
    const std::multiset<std::string> serials = okSerials(rows);
    QCOMPARE(std::set<std::string>(serials.begin(), serials.end()).size(), serials.size());
    QVERIFY(serials.count("code=" + std::to_string(static_cast<unsigned long long>(
                                        s.w->autoIncrementPage()->fields().code.value.low))) == 0);
  }

  void repeatWithKeepGoingRunsUntilTheCount() {
    StationWindow s;
    s.ports->repeat->setChecked(true);
    s.ports->keepGoing->setChecked(true);
    s.ports->count->setValue(9);
    QVERIFY(s.startAndWait());
    int chips = 0;
    for (int i = 0; i < kPorts; ++i) {
      QCOMPARE(s.tile(i)->state(), PortTile::State::Ended);
      chips += s.tile(i)->chips();
    }
    // The gang's total: the ports still programming when the count was reached finish their
    // chips.
    QVERIFY2(chips >= 9 && chips < 9 + kPorts, qPrintable(QString::number(chips)));
    // The failing port went on to its next chips instead of ending the run.
    QVERIFY(s.tile(kFailing)->failedChips() >= 1);
    QCOMPARE(s.tile(kFailing)->chips(), 0);
    const std::vector<ProductionRow> rows = recordRows();
    int failedRows = 0;
    for (const ProductionRow& r : rows) failedRows += r.result == "ok" ? 0 : 1;
    QCOMPARE(failedRows, s.tile(kFailing)->failedChips());
    QCOMPARE(static_cast<int>(okSerials(rows).size()), chips);
  }

  void theProductionSettingsAreWhatDownloadsUse() {
    StationWindow s(1);
    SettingsPanel* panel = s.page->settings;
    const QString db = s.f.dir.filePath(QStringLiteral("line/record.sqlite"));
    panel->store->setText(db);
    panel->station->setText(QStringLiteral("line-7"));
    panel->series->setText(QStringLiteral("bad series"));
    QVERIFY(!panel->save());  // a space is no series name
    panel->series->setText(QString(65, QLatin1Char('w')));
    QVERIFY(!panel->save());  // nor is a name longer than the store takes
    panel->series->setText(QStringLiteral("widget"));
    QVERIFY(panel->save());
    QVERIFY(s.startAndWait());
    // The single download of the window too.
    QVERIFY(s.f.clickAndWait(s.w->left()->download));
    const std::vector<ProductionRow> rows = recordRows(db.toStdString());
    QCOMPARE(rows.size(), size_t{2});
    for (const ProductionRow& r : rows) QCOMPARE(r.station, std::string("line-7"));
    QCOMPARE(okSerials(rows), (std::multiset<std::string>{"code=41", "code=42"}));
    QVERIFY(recordRows().empty());  // nothing in the default store
    QCOMPARE(s.w->serialSeries(), std::string("widget"));

    // A PostgreSQL URL with a password: the settings file keeps the URL without it, the password
    // goes to an owner-only file the connection names, and the box never shows it.
    panel->store->setText(
        QStringLiteral("postgresql://line:s3cr%3At@db.example/record?sslmode=require"));
    QVERIFY(panel->save());
    QCOMPARE(panel->store->text(),
             QStringLiteral("postgresql://line@db.example/record?sslmode=require"));
    s.f.settings->sync();
    QFile ini(s.f.iniPath());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    const QByteArray stored = ini.readAll();
    QVERIFY(stored.contains("postgresql://line@db.example/record"));
    QVERIFY(!stored.contains("s3cr"));
    struct stat st {};
    QCOMPARE(::stat(storePasswordPath().c_str(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QFile pass(QString::fromStdString(storePasswordPath()));
    QVERIFY(pass.open(QIODevice::ReadOnly));
    QCOMPARE(pass.readAll(), QByteArray("*:*:*:*:s3cr\\:t\n"));
    const run::ProductionArgs args = ProductionSettings(*s.f.settings).args();
    QVERIFY(args.db.find("&passfile=") != std::string::npos);
    QVERIFY(args.db.find("s3cr") == std::string::npos);
    // Another store forgets it.
    panel->store->setText(db);
    QVERIFY(panel->save());
    QVERIFY(!QFile::exists(QString::fromStdString(storePasswordPath())));
  }

  // The line's chip-data program gives each chip its own bytes, with the port it runs for; one
  // port's refusal stops that chip only, and the outcome program hears of each.
  void eachChipTakesItsDataFromTheLinesProgram() {
    StationWindow s;
    SettingsPanel* panel = s.page->settings;
    const QString told = s.f.dir.filePath(QStringLiteral("told.txt"));
    panel->chipData->setText(QStringLiteral("sh -c 'case $VORISP_PORT in *%1) exit 5;; esac; "
                                            "printf \"code 0x1100 C0DE%s\\n\" "
                                            "$(printf %s $VORISP_PORT | tail -c 1 | od -An "
                                            "-tx1 | tr -d \" \")'")
                                 .arg(kFailing + 1));
    panel->onResult->setText(
        QStringLiteral("sh -c 'echo $VORISP_PORT $VORISP_RESULT $VORISP_CAUSE >> %1'").arg(told));
    panel->commandTimeout->setValue(20);
    QVERIFY(panel->save());
    QCOMPARE(ProductionSettings(*s.f.settings).commands().timeoutSeconds, 20);
    // A program line with an open quote is refused when saved.
    panel->chipData->setText(QStringLiteral("sh -c 'open"));
    QVERIFY(!panel->save());
    panel->load();

    Line& line = s.line;
    QVERIFY(s.startAndWait());
    for (int i = 0; i < kPorts; ++i) {
      const std::string port = portPath(i);
      const std::vector<uint8_t>& flash = line.sockets[static_cast<size_t>(i)]->chip.flash();
      if (i == kFailing) {
        QCOMPARE(s.tile(i)->lastText(), QStringLiteral("wrong model"));
        continue;
      }
      if (i == kFailing + 1) {
        QCOMPARE(s.tile(i)->lastText(), QStringLiteral("chip data"));
        QVERIFY2(s.tile(i)->log().find("exit status 5") != std::string::npos,
                 s.tile(i)->log().c_str());
        continue;
      }
      const std::string log = s.tile(i)->log();
      QVERIFY2(s.tile(i)->lastText() == QStringLiteral("OK"),
               log.substr(log.size() > 700 ? log.size() - 700 : 0).c_str());
      QCOMPARE(flash[0x1100], uint8_t{0xC0});
      QCOMPARE(flash[0x1101], uint8_t{0xDE});
      QCOMPARE(flash[0x1102], static_cast<uint8_t>(port.back()));
    }
    QFile file(told);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString heard = QString::fromUtf8(file.readAll());
    QCOMPARE(heard.count(QLatin1Char('\n')), kPorts);
    QVERIFY2(heard.contains(QString::fromStdString(portPath(kFailing + 1)) +
                            QStringLiteral(" failed chip-data")),
             qPrintable(heard));

    // The window's own Download runs them as well, as it uses the store and the series.
    QVERIFY(s.f.clickAndWait(s.w->left()->download));
    QVERIFY2(s.f.log().contains(QStringLiteral("Complete !")), qPrintable(s.f.log()));
    const std::vector<uint8_t>& flash = s.f.bench.chip.flash();
    QCOMPARE(flash[0x1100], uint8_t{0xC0});
    QCOMPARE(flash[0x1101], uint8_t{0xDE});
  }

  void passwordsComeOutOfEveryUrlForm() {
    const struct {
      const char* typed;
      const char* url;
      const char* password;
    } cases[] = {
        {"postgresql://u:p%40ss@h/db", "postgresql://u@h/db", "p@ss"},
        {"postgres://u@h/db?password=x&sslmode=require", "postgres://u@h/db?sslmode=require", "x"},
        {"postgresql://u@h/db?sslmode=require&PASSWORD=y", "postgresql://u@h/db?sslmode=require",
         "y"},
        {"postgresql:///db?host=/tmp&password=z", "postgresql:///db?host=/tmp", "z"},
        {"postgresql://u@h/db", "postgresql://u@h/db", ""},
        {"/srv/line:1/record.sqlite", "/srv/line:1/record.sqlite", ""},
    };
    for (const auto& c : cases) {
      const SplitUrl split = splitPassword(c.typed);
      QCOMPARE(split.url, std::string(c.url));
      QCOMPARE(split.password, std::string(c.password));
    }
  }

  void eightTilesFitA1366x768ScreenAndMoreScroll() {
    for (Language lang : {Language::English, Language::Chinese}) {
      setCurrentLanguage(lang);
      StationWindow s(0);
      s.w->applyLanguage();
      s.w->resize(1366, 768);
      for (int i = 0; i < 8; ++i) QVERIFY(s.ports->addPort(QStringLiteral("/dev/ttyUSB%1").arg(i)));
      QTest::qWait(50);
      auto* scroll = s.ports->findChild<QScrollArea*>();
      QVERIFY(scroll != nullptr);
      const QRect view = scroll->viewport()->rect();
      for (PortTile* t : s.ports->tiles()) {
        const QRect r(t->mapTo(scroll->viewport(), QPoint(0, 0)), t->size());
        QVERIFY2(view.contains(r), qPrintable(QStringLiteral("tile %1 at %2,%3 outside %4x%5")
                                                  .arg(qs(t->label()))
                                                  .arg(r.x())
                                                  .arg(r.y())
                                                  .arg(view.width())
                                                  .arg(view.height())));
      }
      QCOMPARE(scroll->verticalScrollBar()->maximum(), 0);
      for (int i = 8; i < 16; ++i)
        QVERIFY(s.ports->addPort(QStringLiteral("/dev/ttyUSB%1").arg(i)));
      QTest::qWait(50);
      QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
      // A port twice is refused.
      QVERIFY(!s.ports->addPort(QStringLiteral("/dev/ttyUSB3")));
      QCOMPARE(s.f.prompts.messages.back().text,
               lang == Language::English ? QStringLiteral("/dev/ttyUSB3 is on the page already")
                                         : QStringLiteral("/dev/ttyUSB3 已在页面上"));
    }
  }
};

QTEST_MAIN(ProductionPageTest)
#include "production_page_test.moc"
