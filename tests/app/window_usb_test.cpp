// The window with USB writers through the real libusb code of platform/UsbDevice: the stand-in
// for libusb (beside this test program) and simulated writers served in this process on sockets,
// as `vorisp-sim --usb` serves them. The port list shows a writer come and go, and a download
// through the real worker reaches the writer's chip.
#include <stdlib.h>

#include <QComboBox>
#include <QTest>
#include <atomic>
#include <thread>

#include "DownloadFixture.h"
#include "gui/Language.h"
#include "sim/UsbSocketServer.h"

using namespace vor;
using namespace vor::test;

namespace {

constexpr const char* kModel = "M8-60K-E2K";
const QString kWriter = QStringLiteral("VOR USB Writer (USB1)");

// A writer plugged in for as long as it lives.
class SocketWriter {
 public:
  SocketWriter(const ModelRecord& model, const std::string& socket)
      : chip(model, sim::FirmwareVersion::defaultFor(model.family())) {
    std::string error;
    server_ = sim::UsbSocketServer::open(socket, &error);
    if (!server_) qFatal("no socket for the writer: %s", error.c_str());
    thread_ = std::thread([this] { server_->run(chip, {}, stop_); });
  }
  // Pulls the writer out; the chip can be read afterwards.
  void pullOut() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    server_.reset();
  }
  ~SocketWriter() { pullOut(); }

  sim::SimulatedChip chip;

 private:
  std::atomic<bool> stop_{false};
  std::unique_ptr<sim::UsbSocketServer> server_;
  std::thread thread_;
};

bool listed(QComboBox* port) {
  return port->findText(kWriter) >= 0;
}

}  // namespace

class WindowUsbTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // The stand-in reads the sockets at every libusb_init: set before the window scans.
    qputenv("VORISP_USB_SIM", socket_.toUtf8());
  }
  void init() { setCurrentLanguage(Language::English); }

  void thePortListSeesAWriterComeAndGo() {
    DownloadFixture f(modelNamed(kModel));
    MainWindow& w = f.open();
    QComboBox* port = w.left()->port;
    QVERIFY(!listed(port));
    for (int plug = 0; plug < 2; ++plug) {
      auto writer = std::make_unique<SocketWriter>(modelNamed(kModel), socket_.toStdString());
      // Hot-plug, not the user's Scan: the entry comes, and being the first writer, is chosen.
      QTRY_VERIFY_WITH_TIMEOUT(listed(port), 5000);
      QCOMPARE(port->currentText(), kWriter);
      writer->pullOut();
      QTRY_VERIFY_WITH_TIMEOUT(!listed(port), 5000);
    }
  }

  void aDownloadReachesTheWritersChip() {
    SocketWriter writer(modelNamed(kModel), socket_.toStdString());
    DownloadFixture f(modelNamed(kModel));
    f.worker.setClock(SystemClock::instance());  // the writer keeps real time
    MainWindow& w = f.open();
    QTRY_COMPARE_WITH_TIMEOUT(w.selectedPortLabel(), kWriter.toStdString(), 5000);
    const auto code = randomBytes(2000, 31);
    w.openCodeFile(f.writeFile("code.bin", code));
    QVERIFY(f.clickAndWait(w.left()->download, 30000));
    QVERIFY2(f.log().contains(QStringLiteral("  Complete !\n")), qPrintable(f.log()));
    QCOMPARE(f.bench.opens.load(), 0);  // nothing went to the serial port
    writer.pullOut();
    QVERIFY(std::equal(code.begin(), code.end(), writer.chip.flash().begin()));
    QVERIFY(writer.chip.allErrors().empty());
  }

 private:
  QTemporaryDir dir_;
  QString socket_ = dir_.filePath(QStringLiteral("writer.sock"));
};

QTEST_MAIN(WindowUsbTest)
#include "window_usb_test.moc"
