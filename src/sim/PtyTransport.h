#pragma once
// The simulated chip, or the offline board with its chip, on a pseudo-terminal: the host opens
// the slave side like a serial port; the simulator reads and writes the master side in real
// time and reads the host's line settings from the slave (a pty carries the rate but drops the
// parity, so parity is not checked here).
#include <atomic>
#include <memory>
#include <optional>
#include <string>

#include "sim/SimulatedChip.h"

namespace vor::sim {

class SimulatedBoard;

class PtyTransport {
 public:
  // A new pseudo-terminal in raw mode; empty with a message in error when none can be had.
  static std::unique_ptr<PtyTransport> open(std::string* error);
  ~PtyTransport();
  PtyTransport(const PtyTransport&) = delete;
  PtyTransport& operator=(const PtyTransport&) = delete;

  const std::string& slavePath() const { return slavePath_; }

  // Serves the chip in real time (the monotonic clock, in fractions of a millisecond) until
  // stop is set. Returns 0, or an errno when the pty failed.
  int run(SimulatedChip& chip, const std::atomic<bool>& stop);
  // The same for a board, which relays to the chip in its socket.
  int run(SimulatedBoard& board, const std::atomic<bool>& stop);

  // The host side of what is served (defined with the transport).
  class Peer;

 private:
  int serve(Peer& peer, const std::atomic<bool>& stop);

  PtyTransport(int master, int slave, std::string path)
      : master_(master), slave_(slave), slavePath_(std::move(path)) {}

  int master_;
  int slave_;  // kept open so the pty survives the host closing it between sessions
  std::string slavePath_;
};

}  // namespace vor::sim
