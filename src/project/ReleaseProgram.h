#pragma once
// The release program that releases are made from: entry res17.bin of an archive of its own,
// linked only into the programs that make releases (vorisp, vorisp-gui). The release program
// itself carries the ordinary archive, without res17.bin, so that it never has to hold itself.
#include <cstdint>
#include <vector>

namespace vor {

// The program's bytes; empty when this build has none (built without the window).
std::vector<uint8_t> releaseProgram();

}  // namespace vor
