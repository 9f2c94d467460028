#pragma once
// The UART helper's own serial port: independent of the download port, any rate, parity and
// stop bits. One reader thread per open port collects what arrives; the window takes it in
// batches. The reader is stopped by a flag and joined before the port is reconfigured or closed,
// so the port never changes or goes away under it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "platform/SerialDevice.h"
#include "support/MessagePair.h"
#include "tools/uart/BoardBridge.h"

namespace vor {

class SerialPort;

class UartPort {
 public:
  UartPort();
  ~UartPort();
  UartPort(const UartPort&) = delete;
  UartPort& operator=(const UartPort&) = delete;

  // Opens the device, applies the line and starts the reader. With a bridge setup, a B3/B2
  // board on the port is first asked to pass the line through to its chip (no board answering is
  // no error). On failure the message says why and the port stays closed.
  bool open(const std::string& devicePath, const LineSettings& line, OwnedMessage* error,
            const BridgeSetup* bridge = nullptr);
  // Stops the reader and the file sender, then closes; a port opened with a bridge setup tells
  // the board to leave the pass-through first. Received bytes not taken yet stay.
  void close();
  // A board answered the bridge request at the last open.
  bool bridged() const { return bridged_; }
  bool isOpen() const { return port_ != nullptr; }
  const std::string& devicePath() const { return path_; }

  // Changes the line of the open port: the reader is stopped first and started again after.
  bool configure(const LineSettings& line);

  // Sends the whole block (nothing when closed). Returns the bytes written; the TX count grows
  // by them. Safe from any thread.
  size_t send(std::span<const uint8_t> bytes);

  // Moves everything received since the last call to out (replacing its contents).
  void takeReceived(std::vector<uint8_t>& out);

  // The most received bytes kept for takeReceived: a device that sends faster than the window
  // takes must not fill the memory. What arrives beyond it is counted in droppedCount.
  static constexpr size_t kPendingLimit = size_t{1} << 20;
  void setPendingLimit(size_t bytes) { pendingLimit_.store(bytes); }
  // Bytes received but not kept, since the last resetCounters.
  uint64_t droppedCount() const { return dropped_.load(); }

  // The device went away while open: the reader has ended and the window should close the port.
  bool lost() const { return lost_.load(); }

  uint32_t rxCount() const { return rxCount_.load(); }
  uint32_t txCount() const { return txCount_.load(); }
  void resetCounters();

  // Sends a file in blocks of 16 bytes on a thread of its own, each block written before the
  // next is read, until the end of the file or stopFileSend(). False when the file cannot be
  // opened or a send is running.
  bool startFileSend(const std::string& path);
  void stopFileSend();
  // True while a file send runs; false again once it has ended by itself or been stopped.
  bool fileSending() const { return fileSending_.load(); }

 private:
  void startReader();
  void stopReader();
  void readLoop();
  void sendFileLoop(int fd);

  std::unique_ptr<SerialPort> port_;
  std::string path_;
  bool bridgeAsked_ = false;
  bool bridged_ = false;
  std::mutex writeMutex_;  // one complete block at a time from the UI and the file sender

  std::thread reader_;
  std::atomic<bool> stopReading_{false};
  std::atomic<bool> lost_{false};

  std::mutex rxMutex_;
  std::vector<uint8_t> received_;
  std::atomic<size_t> pendingLimit_{kPendingLimit};
  std::atomic<uint64_t> dropped_{0};

  std::thread fileSender_;
  std::atomic<bool> stopFile_{false};
  std::atomic<bool> fileSending_{false};

  std::atomic<uint32_t> rxCount_{0};
  std::atomic<uint32_t> txCount_{0};
};

}  // namespace vor
