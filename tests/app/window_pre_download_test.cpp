// The window's pre-download pages on the real worker, against a chip that runs the user's
// firmware: "Send self-define command" downloads without a power cycle, the User-Face exchange
// puts the firmware's bytes into the chip, and the reload box downloads on every change of the
// code file.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "DownloadFixture.h"
#include "app/LeftColumn.h"
#include "extensions/ui/SelfDefinePage.h"
#include "extensions/ui/UserFacePage.h"
#include "gui/Language.h"

namespace vor {

using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-6K-E2K";
const std::vector<uint8_t> kReply{0xCA, 0xFE, 0xBA, 0xBE};

// The chip on the line runs firmware that knows the page's default command and an exchange.
void runFirmware(DownloadFixture& f) {
  sim::UserFirmwareSpec fw;
  fw.read = {0xA1, 0x5A};
  fw.reply = kReply;
  fw.reset = {0xA2, 0x5A, 0xC3};
  fw.entry = {0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF,
              0x12, 0x34, 0x56, 0x78, 0x90, 0xAB, 0xCD, 0xEF};
  sim::ChipConfig config;
  config.userFirmware = fw;
  const ModelRecord& row = modelNamed(kModel);
  f.bench.otherChip = std::make_unique<sim::SimulatedChip>(
      row, sim::FirmwareVersion::defaultFor(row.family()), config);
  f.bench.otherChipFrom = 1;
}

QLineEdit* faceBox(UserFacePage* page, int which) {
  QList<QLineEdit*> boxes;
  for (QLineEdit* e : page->findChildren<QLineEdit*>())
    if (!qobject_cast<QComboBox*>(e->parent())) boxes.push_back(e);
  return boxes.at(which);  // read command, size, address, reset command
}

}  // namespace

class WindowPreDownloadTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { setCurrentLanguage(Language::English); }

  void sendSelfDefineCommandDownloads() {
    DownloadFixture f(modelNamed(kModel));
    runFirmware(f);
    MainWindow& w = f.open();
    const auto code = randomBytes(300, 5);
    w.openCodeFile(f.writeFile("code.bin", code));
    SelfDefinePage* page = w.selfDefinePage();
    QVERIFY(f.clickAndWait(page->findChild<QPushButton*>()));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    QVERIFY(page->findChildren<QCheckBox*>().at(0)->isChecked());
    const sim::SimulatedChip& chip = *f.bench.otherChip;
    QCOMPARE(chip.userFirmware()->bootEntries(), 1u);
    QVERIFY(std::equal(code.begin(), code.end(), chip.flash().begin()));
  }

  void exchangeBytesReachTheChip() {
    DownloadFixture f(modelNamed(kModel));
    runFirmware(f);
    MainWindow& w = f.open();
    w.openCodeFile(f.writeFile("code.bin", randomBytes(300, 6)));
    UserFacePage* page = w.userFacePage();
    page->findChildren<QCheckBox*>().at(0)->setChecked(true);
    faceBox(page, 0)->setText(QStringLiteral("A1 5A"));
    faceBox(page, 3)->setText(QStringLiteral("A2 5A C3"));
    faceBox(page, 2)->setText(QStringLiteral("0x0803"));
    emit faceBox(page, 2)->editingFinished();
    QVERIFY(f.clickAndWait(w.left()->download));
    QVERIFY2(f.log().contains(QStringLiteral("Connected OK !")), qPrintable(f.log()));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    const auto& flash = f.bench.otherChip->flash();
    QCOMPARE(std::vector<uint8_t>(flash.begin() + 0x800, flash.begin() + 0x804), kReply);
  }

  void reloadBoxDownloadsWhenTheFileChanges() {
    DownloadFixture f(modelNamed(kModel));
    runFirmware(f);
    MainWindow& w = f.open();
    const QString path = f.writeFile("code.bin", randomBytes(200, 7));
    w.openCodeFile(path);
    QCheckBox* reload = w.selfDefinePage()->findChildren<QCheckBox*>().at(1);
    reload->setChecked(true);
    QVERIFY2(w.left()->listenModify->isChecked(), "the window's own watch is on");
    QSignalSpy ended(&f.worker, &DownloadWorker::finished);
    QTest::qWait(1100);  // a change the watch can tell from the file it saw
    const auto code = randomBytes(250, 8);
    f.writeFile("code.bin", code);
    QVERIFY(DownloadFixture::waitForEnd(ended, 15000));
    QVERIFY2(f.log().contains(QStringLiteral("Complete !")), qPrintable(f.log()));
    QVERIFY(std::equal(code.begin(), code.end(), f.bench.otherChip->flash().begin()));
  }
};

}  // namespace vor

QTEST_MAIN(vor::WindowPreDownloadTest)
#include "window_pre_download_test.moc"
