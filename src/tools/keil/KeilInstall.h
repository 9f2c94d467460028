#pragma once
// Installs what this program has for Keil C51 (which runs under Wine here) into a Keil folder:
// the chip database and the Monitor-51 driver from the maker's folder, registered in TOOLS.INI,
// and our header files in C51\INC\VOR. Folder names are matched without regard to case, as
// Wine does; TOOLS.INI is rewritten in one atomic step in its own encoding and line ends.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/MessagePair.h"

namespace vor::keil {

inline constexpr const char* kDatabaseValueUv2 = "UV2\\VOR.CDB (\"VOR MCU Database\")";
inline constexpr const char* kDatabaseValueUv3 = "UV3\\VOR.CDB (\"VOR MCU Database\")";
inline constexpr const char* kDatabaseValueUv4 = "UV4\\VOR.CDB (\"VOR MCU Database\")";
inline constexpr const char* kDriverValue = "BIN\\VORMON51.DLL (\"VOR Monitor-51 Driver\")";

struct KeilInstallInputs {
  std::filesystem::path keilFolder;   // the folder the user chose (or its C51 folder)
  std::filesystem::path makerFolder;  // where the maker's database and driver are
  // Header text i (0..7); our archive's res33.bin when not set.
  std::function<std::string(int)> headerText;
};

struct KeilInstallResult {
  enum class Outcome { Installed, Incomplete, Failed } outcome = Outcome::Failed;
  // What stopped the install (a missing folder, a file that cannot be written), or the maker's
  // files that were missing and so were neither copied nor registered.
  std::vector<OwnedMessage> problems;
  std::filesystem::path keilFolder;  // where TOOLS.INI was found
  std::filesystem::path headerFolder;

  // 1 for the callers' "successed" message, 0 for "failed".
  int code() const { return outcome == Outcome::Installed ? 1 : 0; }
};

KeilInstallResult installIntoKeil(const KeilInstallInputs& inputs);

// Folders the folder dialog offers first: the usual Wine prefixes' Keil folders that exist,
// else drive C of the default prefix, else the home folder.
std::filesystem::path keilFolderDialogStart();

}  // namespace vor::keil
