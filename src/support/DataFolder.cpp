/*
 * Builds folder paths from the environment alone; nothing is created or looked up on the disk.
 */
#include "support/DataFolder.h"

#include <cstdlib>

namespace vor {

std::filesystem::path userDataFolder() {
  const char* data = std::getenv("XDG_DATA_HOME");
  if (data != nullptr && data[0] == '/') return std::filesystem::path(data) / "vorisp";
  const char* home = std::getenv("HOME");
  // Without a usable HOME the path is relative to the current folder.
  return std::filesystem::path(home != nullptr && home[0] != '\0' ? home : ".") / ".local" /
         "share" / "vorisp";
}

std::filesystem::path defaultMakerFolder() {
  return userDataFolder() / "maker";
}

}  // namespace vor
