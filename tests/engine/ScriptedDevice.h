#pragma once
// A serial device for engine tests: hands out queued input in the chunks it was given (one chunk
// per read at most), records what the engine writes, and lets read time-outs pass on a virtual
// clock.
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/LogSink.h"
#include "engine/SerialLink.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"

namespace vor::test {

class ScriptedDevice final : public SerialDevice {
 public:
  explicit ScriptedDevice(VirtualClock& clock) : clock_(clock) {}

  void queue(std::vector<uint8_t> chunk) { input_.push_back(std::move(chunk)); }
  void queueBytewise(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) input_.push_back({b});
  }

  bool configure(const LineSettings& line) override {
    lines.push_back(line);
    return true;
  }
  void purge() override { ++purges; }
  size_t read(uint8_t* buffer, size_t n) override {
    return readAvailable(buffer, n, static_cast<uint32_t>(10 * n));
  }
  size_t readAvailable(uint8_t* buffer, size_t n, uint32_t timeoutMs) override {
    if (gone) return 0;  // a hung-up port answers at once, without waiting
    if (input_.empty()) {
      clock_.advance(timeoutMs);
      return 0;
    }
    auto& chunk = input_.front();
    size_t k = chunk.size() < n ? chunk.size() : n;
    std::copy(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(k), buffer);
    chunk.erase(chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(k));
    if (chunk.empty()) input_.pop_front();
    return k;
  }
  bool write(const uint8_t* data, size_t n) override {
    written.insert(written.end(), data, data + n);
    if (onWrite) onWrite(std::vector<uint8_t>(data, data + n));
    return true;
  }
  // Lets a test answer what the engine sends (queue() from inside is fine).
  std::function<void(const std::vector<uint8_t>&)> onWrite;
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  bool lost() const override { return gone; }

  bool gone = false;  // the device went away: reads find nothing, lost() says so
  std::vector<LineSettings> lines;
  std::vector<uint8_t> written;
  int purges = 0;

 private:
  VirtualClock& clock_;
  std::deque<std::vector<uint8_t>> input_;
  bool open_ = true;
};

class CollectingSink final : public LogSink {
 public:
  void append(std::string_view t) override { text += t; }
  void clear() override { text.clear(); }
  std::string text;
};

// A link over a scripted device on virtual time, for step tests.
class LinkFixture : public ::testing::Test {
 protected:
  explicit LinkFixture(uint32_t startMs = 0) : clock(startMs) {}
  VirtualClock clock;
  ScriptedDevice* device = new ScriptedDevice(clock);  // owned by the link
  CollectingSink sink;
  TraceLog log{sink, clock};
  RunFlag running;
  SerialLink link{std::unique_ptr<SerialDevice>(device), clock, log, running};
};

}  // namespace vor::test
