#pragma once
// vorisp-sim --board: the simulated board with the chip in its socket, on a pseudo-terminal.
#include <string>

#include "model/ModelRecord.h"
#include "sim/SimulatedChip.h"

namespace vor::sim {

// Prints "PTY /dev/pts/N", serves until SIGINT or SIGTERM; the exit status.
int runBoardSimulator(const std::string& boardSpec, int offlineRuns, const ModelRecord& model,
                      const FirmwareVersion& firmware, const ChipConfig& config,
                      const std::string& statePath);

}  // namespace vor::sim
