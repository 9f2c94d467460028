// vorisp-gui --simulate: a simulated chip on a pseudo-terminal inside the program, offered in
// the port list and selected, reached by a download from the window through the real serial
// port and the real clock.
#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include "WindowFixture.h"
#include "app/CommandLine.h"
#include "app/DownloadWorker.h"
#include "app/LeftColumn.h"
#include "gui/Language.h"
#include "sim/PtyChipServer.h"

using namespace vor;
using namespace vor::test;

class SimulateTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void downloadReachesTheSimulatedChip() {
    const ModelRecord& model = *ModelTable::shipped().findByName("M8-6K-E2K");
    std::string why;
    auto chip = sim::PtyChipServer::start(model, &why);
    QVERIFY2(chip, why.c_str());
    QVERIFY(chip->deviceName().rfind("pts/", 0) == 0);

    DownloadWorker worker;
    QTemporaryDir dir;
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    settings.write(settings::kMainComx, 0);
    FakePrompts prompts;
    {
      MainWindow w(settings, prompts);
      w.setDownloadRunner(&worker);
      w.ports()->setPortSource([] {
        return std::vector<PortEntry>{{"ttyS0", "Serial", "serial8250", false, false}};
      });
      offerSimulatedChip(w, chip->deviceName(), model);
      w.show();
      w.start();
      const std::string label = "Simulated M8-6K-E2K (" + chip->deviceName() + ")";
      QCOMPARE(w.selectedPortLabel(), label);
      QCOMPARE(w.left()->port->currentIndex(), 1);
      QCOMPARE(w.currentModel()->name, model.name);
      QFile code(dir.filePath(QStringLiteral("app.bin")));
      QVERIFY(code.open(QIODevice::WriteOnly));
      code.write(QByteArray(700, '\x5A'));
      code.close();
      w.openCodeFile(code.fileName());

      QSignalSpy ended(&worker, &DownloadWorker::finished);
      w.left()->download->click();
      QVERIFY(ended.wait(60000));
      QCOMPARE(ended.first().first().value<StepResult>(), StepResult::Success);
      QCOMPARE(w.passTimes(), 1);
      QCOMPARE(chip->failure(), 0);
    }
    // The simulated port is gone after the program: its place is not remembered.
    QCOMPARE(settings.read(settings::kMainComx), 0);
  }
};

QTEST_MAIN(SimulateTest)
#include "simulate_test.moc"
