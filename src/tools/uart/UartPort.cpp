#include "tools/uart/UartPort.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/Clock.h"
#include "platform/SerialPort.h"

namespace vor {

namespace {
// How long the reader waits for a first byte before it looks at its stop flag again.
constexpr uint32_t kReadWaitMs = 10;
constexpr size_t kReadBlock = 4096;
constexpr size_t kFileBlock = 16;
constexpr uint32_t kBridgeLeaveDelayMs = 100;
}  // namespace

UartPort::UartPort() = default;

UartPort::~UartPort() {
  close();
}

bool UartPort::open(const std::string& devicePath, const LineSettings& line, OwnedMessage* error,
                    const BridgeSetup* bridge) {
  close();
  SerialOpenResult opened = SerialPort::open(devicePath);
  if (!opened) {
    if (error != nullptr) *error = opened.error.message;
    return false;
  }
  bridgeAsked_ = bridge != nullptr;
  // bridgeAsked_ is kept apart from bridged_ so that close() sends the leave frame even if no
  // board answered.
  bridged_ = bridge != nullptr && enterBridge(*opened.port, *bridge, SystemClock::instance());
  if (!opened.port->configure(line)) {
    if (error != nullptr) {
      *error = {
          "The port " + devicePath + " does not take the chosen baud rate, parity or stop bits.",
          "串口 " + devicePath + " 不支持所选的波特率、校验位或停止位。"};
    }
    return false;
  }
  opened.port->purge();
  port_ = std::move(opened.port);
  path_ = devicePath;
  lost_ = false;
  // Comes last, because readLoop() uses port_ without a lock.
  startReader();
  return true;
}

void UartPort::close() {
  // The sender is joined before writeMutex_ is taken: it needs that mutex in send(), so joining
  // under the lock could wait forever.
  stopFileSend();
  stopReader();
  std::lock_guard lock(writeMutex_);
  if (port_ && bridgeAsked_) {
    // The board goes back to downloading; its last bytes to the chip get time to leave first.
    SystemClock::instance().sleepMs(kBridgeLeaveDelayMs);
    const std::vector<uint8_t> leave = leaveBridgeFrame();
    port_->write(leave.data(), leave.size());
  }
  bridgeAsked_ = false;
  if (port_) port_->close();
  port_.reset();
  lost_ = false;
}

bool UartPort::configure(const LineSettings& line) {
  if (!port_) return false;
  stopReader();
  bool ok = port_->configure(line);
  port_->purge();
  startReader();
  return ok;
}

size_t UartPort::send(std::span<const uint8_t> bytes) {
  if (bytes.empty()) return 0;
  std::lock_guard lock(writeMutex_);
  // Checked under the lock, as close() resets port_ while holding it.
  if (!port_) return 0;
  if (!port_->write(bytes.data(), bytes.size())) return 0;
  txCount_ += static_cast<uint32_t>(bytes.size());
  return bytes.size();
}

void UartPort::takeReceived(std::vector<uint8_t>& out) {
  out.clear();
  std::lock_guard lock(rxMutex_);
  // The swap hands out's emptied buffer to the reader, so the lock is held only briefly.
  out.swap(received_);
}

void UartPort::resetCounters() {
  rxCount_ = 0;
  txCount_ = 0;
  dropped_ = 0;
}

void UartPort::startReader() {
  // Cleared before the thread starts, or the loop would end at once. The previous reader must
  // already be joined.
  stopReading_ = false;
  reader_ = std::thread([this] { readLoop(); });
}

void UartPort::stopReader() {
  stopReading_ = true;
  if (reader_.joinable()) reader_.join();
}

void UartPort::readLoop() {
  std::vector<uint8_t> block(kReadBlock);
  while (!stopReading_.load()) {
    size_t got = port_->readAvailable(block.data(), block.size(), kReadWaitMs);
    if (got > 0) {
      rxCount_ += static_cast<uint32_t>(got);
      std::lock_guard lock(rxMutex_);
      const size_t limit = pendingLimit_.load();
      const size_t room = received_.size() < limit ? limit - received_.size() : 0;
      const size_t kept = std::min(got, room);
      received_.insert(received_.end(), block.begin(), block.begin() + static_cast<long>(kept));
      dropped_ += got - kept;
    }
    if (port_->lost()) {
      lost_ = true;
      return;
    }
  }
}

bool UartPort::startFileSend(const std::string& path) {
  if (!port_ || fileSending_.load()) return false;
  if (fileSender_.joinable()) fileSender_.join();  // the last one ended by itself
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  stopFile_ = false;
  // Set before the thread starts; set later, it could overwrite the false of a very short send.
  // The thread owns fd and closes it.
  fileSending_ = true;
  fileSender_ = std::thread([this, fd] { sendFileLoop(fd); });
  return true;
}

void UartPort::stopFileSend() {
  stopFile_ = true;
  if (fileSender_.joinable()) fileSender_.join();
  fileSending_ = false;
}

void UartPort::sendFileLoop(int fd) {
  uint8_t block[kFileBlock];
  while (!stopFile_.load()) {
    ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    if (send({block, static_cast<size_t>(got)}) == 0) break;
  }
  ::close(fd);
  fileSending_ = false;
}

}  // namespace vor
