#pragma once
// The chip maker's files the Keil tools need — the Keil chip databases, the Monitor-51 driver
// and the monitor images an emulator chip is programmed with. They are the maker's, not ours:
// the program ships none and takes them from a folder the user fills.
#include <filesystem>
#include <optional>
#include <string>

#include "support/DataFolder.h"
#include "support/MessagePair.h"

namespace vor::keil {

enum class KeilMakerFile {
  DatabaseUv2,    // the chip database for a Keil with a UV2 folder
  DatabaseUv3,    // the same for UV3 or UV4
  MonitorDriver,  // Monitor-51 debugger driver
  IceBase,        // the monitor image's base, stored wrapped
  IceD400,        // its model part placed at 0xD400 (the wide-voltage model with USB download)
  IceE000Wide,    // its model part placed at 0xE000 for the wide-voltage model without USB
  IceE000,        // its model part placed at 0xE000 for the other models
};

struct KeilMakerFileSpec {
  const char* name;  // the file name in the folder
  MessagePair what;
};
const KeilMakerFileSpec& keilMakerFileSpec(KeilMakerFile file);

// A child of dir whose name matches without regard to case (as Wine sees a Windows folder):
// the exact name first, else the first match. Nothing when there is none.
std::optional<std::filesystem::path> findChild(const std::filesystem::path& dir,
                                               std::string_view name);

// The file's path in the folder when it is there (its name matched without regard to case).
std::optional<std::filesystem::path> findMakerFile(const std::filesystem::path& folder,
                                                   KeilMakerFile file);
// "\"NAME\" (WHAT) is not in FOLDER", for the message that names what is missing.
OwnedMessage missingMakerFile(const std::filesystem::path& folder, KeilMakerFile file);

}  // namespace vor::keil
