// Stop pressed on another thread, as the window's Stop button does, while the session waits
// for a chip that never answers and while a download runs.
#include <gtest/gtest.h>

#include <thread>

#include "SessionHarness.h"

namespace vor {
namespace {

// A port with nothing behind it: reads wait their time-out in real time and return nothing.
class SilentPort final : public SerialDevice {
 public:
  bool configure(const LineSettings&) override { return true; }
  void purge() override {}
  size_t read(uint8_t*, size_t n) override {
    std::this_thread::sleep_for(std::chrono::milliseconds(n));
    return 0;
  }
  bool write(const uint8_t*, size_t) override { return true; }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }

 private:
  bool open_ = true;
};

TEST(ThreadedSession, StopFromAnotherThreadEndsTheEndlessHandshake) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.handshakeTimeoutMs = 0;  // wait for the chip until stopped
  h.settings.operation = Operation::Download;
  h.settings.codeImage.assign(1000, 0x11);
  test::StringSink log;
  DownloadSession session(
      h.settings, ModelTable::shipped(), {log}, SystemClock::instance(),
      [](const std::string&, std::string&) { return std::make_unique<SilentPort>(); });
  StepResult result = StepResult::Success;
  std::thread worker([&] { result = session.run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  session.stop();
  worker.join();
  EXPECT_EQ(result, StepResult::Terminated);
  EXPECT_NE(log.text.find("\r\nTerminated !"), std::string::npos) << log.text;
}

TEST(ThreadedSession, StopRacingADownloadNeverFakesASuccess) {
  for (int delayUs : {0, 50, 200, 1000}) {
    test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
    h.settings.codeImage.assign(6000, 0x11);
    h.settings.operation = Operation::Download;
    test::StringSink log;
    DownloadSession session(h.settings, ModelTable::shipped(), {log}, h.target.clock,
                            [&](const std::string&, std::string&) { return h.target.port(); });
    StepResult result = StepResult::Success;
    std::thread worker([&] { result = session.run(); });
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
    session.stop();
    worker.join();
    bool holds = std::equal(h.settings.codeImage.begin(), h.settings.codeImage.end(),
                            h.target.chip.flash().begin());
    EXPECT_TRUE(result == StepResult::Terminated || (result == StepResult::Success && holds))
        << toString(result);
  }
}

}  // namespace
}  // namespace vor
