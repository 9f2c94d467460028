/*
 * Runs the simulated board as a process of its own. It parses the board text, opens a
 * pseudo-terminal, puts a simulated chip behind the board, prints the path for the host and serves
 * until a signal sets the stop flag. At the end of each session a handler prints what the board
 * did and, if a state path was given, saves the state. The exit status is 2 for a bad board text,
 * 5 if no terminal could be opened, 1 if it failed while serving, and 0 after a stop.
 */
#include "sim/BoardMain.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "board/BoardIdentity.h"
#include "sim/BoardSim.h"
#include "sim/ChipState.h"
#include "sim/PtyTransport.h"

namespace vor::sim {

namespace {

std::atomic<bool> gBoardStop{false};
// The handler only sets an atomic flag, as little else may be done in a signal handler; run() is
// given the flag to end by.
void onBoardSignal(int) {
  gBoardStop = true;
}

}  // namespace

int runBoardSimulator(const std::string& boardSpec, int offlineRuns, const ModelRecord& model,
                      const FirmwareVersion& firmware, const ChipConfig& config,
                      const std::string& statePath) {
  std::string why;
  std::optional<BoardConfig> board = parseBoardSpec(boardSpec, &why);
  if (!board) {
    std::fprintf(stderr, "vorisp-sim: --board: %s\n", why.c_str());
    return 2;
  }
  board->offlineRuns = offlineRuns;
  auto pty = PtyTransport::open(&why);
  if (!pty) {
    std::fprintf(stderr, "vorisp-sim: %s\n", why.c_str());
    return 5;
  }
  // The board takes the chip by reference, so the chip is declared first and destroyed last.
  SimulatedChip chip(model, firmware, config);
  SimulatedBoard sim(*board, chip);
  sim.setSessionEndHandler([&](const SimulatedBoard& b) {
    std::printf("board session %d:", b.sessions());
    for (const std::string& c : b.commands()) std::printf(" %s", c.c_str());
    std::printf("\n");
    for (const OfflineRun& r : b.offlineRuns())
      std::printf("  off-line run: serial1 %s serial2 %s\n", r.serial1.c_str(), r.serial2.c_str());
    std::fflush(stdout);
    if (!statePath.empty()) {
      std::string err;
      // A failed write is reported but does not end the simulator.
      if (!writeFileAtomically(statePath, boardStateJson(b), &err))
        std::fprintf(stderr, "vorisp-sim: state file: %s\n", err.c_str());
    }
  });
  // The handlers are in place before the PTY line is printed, so a script that has read the line
  // can already end the program in the normal way. With SIGPIPE ignored, a closed reader of stdout
  // does not kill the process.
  std::signal(SIGINT, onBoardSignal);
  std::signal(SIGTERM, onBoardSignal);
  std::signal(SIGPIPE, SIG_IGN);
  std::printf("PTY %s\n", pty->slavePath().c_str());
  std::printf("board %s, firmware %u.%u (V = %u), %s; chip %s, firmware %s\n",
              boardTypeName(board->typeCode).value_or("?").c_str(), unsigned{board->major},
              unsigned{board->minor}, unsigned{sim.version()},
              board->flashKb ? (std::to_string(board->flashKb) + "KB external flash").c_str()
                             : "no external flash",
              model.name.c_str(), firmware.toString().c_str());
  // Output to a pipe is buffered, so without the flush a script would wait for the path in vain.
  std::fflush(stdout);
  int rc = pty->run(sim, gBoardStop);
  if (rc != 0) {
    std::fprintf(stderr, "vorisp-sim: pseudo-terminal failed: %s\n", std::strerror(rc));
    return 1;
  }
  return 0;
}

}  // namespace vor::sim
