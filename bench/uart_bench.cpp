// The COM Helper's received view at a continuous 921600 baud: 1 MB is fed through a pty at that
// byte rate (a pty itself has no rate, so the feeder paces it) while the page shows it as hex or
// as text. Reported: how long after the last byte the view holds everything (catch_up_ms, goal
// under 250 ms: it keeps up) and the longest stall of the event loop meanwhile (max_stall_ms,
// from a 5 ms timer; goal under 100 ms: it stays responsive). A run over either goal fails.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

#include "../tests/tools/PtyPair.h"
#include "gui/SettingsStore.h"
#include "gui/UserPrompts.h"
#include "tools/uart/UartPort.h"
#include "tools/uart/ui/UartPage.h"

namespace {

using namespace std::chrono;

constexpr size_t kTotal = 1 << 20;
constexpr double kBytesPerSecond = 921600.0 / 10;  // 8 data bits, start and stop bit
constexpr double kCatchUpGoalMs = 250;
constexpr double kStallGoalMs = 100;

class SilentPrompts final : public vor::UserPrompts {
 public:
  void message(QWidget*, Icon, const QString&, const QString&) override {}
  bool ask(QWidget*, const QString&, const QString&) override { return false; }
  QString openFile(QWidget*, const QString&, const char*, const QString&) override { return {}; }
  QString saveFile(QWidget*, const QString&, const char*, const QString&, const QString&) override {
    return {};
  }
};

QApplication& app() {
  static int argc = 1;
  static char name[] = "uart_bench";
  static char* argv[] = {name, nullptr};
  qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication instance(argc, argv);
  return instance;
}

std::vector<uint8_t> feed(bool text) {
  std::vector<uint8_t> bytes(kTotal);
  for (size_t i = 0; i < kTotal; ++i) {
    bytes[i] = text ? (i % 65 == 64 ? '\n' : static_cast<uint8_t>('!' + i % 90))
                    : static_cast<uint8_t>(i * 131 + 7);
  }
  return bytes;
}

void BM_ReceivedView(benchmark::State& state) {
  const bool text = state.range(0) == 1;
  app();
  QTemporaryDir dir;
  vor::SettingsStore settings(dir.filePath(QStringLiteral("s.ini")));
  SilentPrompts prompts;
  for (auto _ : state) {
    vor::test::PtyPair pty;
    vor::UartPage page(settings, prompts);
    page.resize(900, 600);
    page.show();
    (text ? page.rxText : page.rxHex)->setChecked(true);
    page.portList->setEditText(QString::fromStdString(pty.name));
    page.baud->setEditText(QStringLiteral("921600"));
    if (!page.openPort()) {
      state.SkipWithError("the pty did not open");
      return;
    }
    const std::vector<uint8_t> bytes = feed(text);
    std::atomic<bool> done{false};
    std::thread feeder([&] {
      const auto start = steady_clock::now();
      size_t sent = 0;
      while (sent < bytes.size()) {
        const double due = duration<double>(steady_clock::now() - start).count() * kBytesPerSecond;
        const size_t upTo = std::min(bytes.size(), static_cast<size_t>(due));
        if (upTo > sent) {
          pty.write(
              {bytes.begin() + static_cast<long>(sent), bytes.begin() + static_cast<long>(upTo)});
          sent = upTo;
        }
        std::this_thread::sleep_for(2ms);
      }
      done = true;
    });

    QElapsedTimer sinceTick;
    sinceTick.start();
    qint64 maxStall = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
      maxStall = std::max(maxStall, sinceTick.elapsed() - 5);
      sinceTick.restart();
    });
    probe.start();
    QElapsedTimer afterLast;
    bool allSent = false;
    while (page.port().rxCount() < kTotal || page.rxCount->text().toUInt() < kTotal) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      if (!allSent && done.load()) {
        allSent = true;
        afterLast.start();
      }
      if (allSent && afterLast.elapsed() > 10000) break;
    }
    const double catchUp = allSent ? static_cast<double>(afterLast.elapsed()) : 0;
    probe.stop();
    feeder.join();
    state.counters["catch_up_ms"] = catchUp;
    state.counters["max_stall_ms"] = static_cast<double>(maxStall);
    state.counters["view_chars"] = static_cast<double>(page.rxView->document()->characterCount());
    page.closePort();
    if (page.rxCount->text().toUInt() < kTotal) {
      state.SkipWithError("the view did not get every byte");
    } else if (catchUp > kCatchUpGoalMs || static_cast<double>(maxStall) > kStallGoalMs) {
      state.SkipWithError("the view fell behind or stalled");
    }
  }
}
BENCHMARK(BM_ReceivedView)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("text")
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
