#pragma once
// The simulated board on a pseudo-terminal, as the board's USB-serial port appears to a host:
// the host opens the slave side, the board is served on the master side in real time.
#include <atomic>
#include <memory>
#include <string>

#include "sim/BoardSim.h"

namespace vor::sim {

class BoardPty {
 public:
  static std::unique_ptr<BoardPty> open(std::string* error);
  ~BoardPty();
  BoardPty(const BoardPty&) = delete;
  BoardPty& operator=(const BoardPty&) = delete;

  const std::string& slavePath() const { return slavePath_; }
  // Serves until stop is set; 0, or an errno when the pty failed.
  int run(SimulatedBoard& board, const std::atomic<bool>& stop);

 private:
  BoardPty(int master, int slave, std::string path)
      : master_(master), slave_(slave), slavePath_(std::move(path)) {}
  int master_;
  int slave_;  // kept open so the pty survives the host closing it between sessions
  std::string slavePath_;
};

}  // namespace vor::sim
