#pragma once
// The user's own files of this program: $XDG_DATA_HOME/vorisp, or ~/.local/share/vorisp when the
// variable is unset or not an absolute path. It holds the serial-number state, the production
// record and maker/, where the user puts the chip maker's files that we do not ship.
#include <filesystem>

namespace vor {

std::filesystem::path userDataFolder();
// userDataFolder() / "maker".
std::filesystem::path defaultMakerFolder();

}  // namespace vor
