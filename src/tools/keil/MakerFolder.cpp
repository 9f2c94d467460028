/*
 * Finds the chip maker's files in a folder the caller names. One table gives each file its name
 * and its two-language description; findMakerFile feeds the name to findChild for the search, and
 * missingMakerFile builds its message from the same entry. No state is kept, and an error while
 * listing a folder ends as "not found".
 */
#include "tools/keil/MakerFolder.h"

#include <array>

#include "tools/keil/ToolsIni.h"

namespace vor::keil {

namespace fs = std::filesystem;

namespace {

// Indexed by the enumerator's value, so the rows must stay in the order of KeilMakerFile: IceBase
// is 3, and row 3 is ice-monitor-base.bin.
constexpr std::array<KeilMakerFileSpec, 7> kFiles{{
    {"keil-uv2-vor.cdb", {"the Keil chip database for UV2", "Keil UV2 芯片数据库"}},
    {"keil-uv3-vor.cdb", {"the Keil chip database for UV3/UV4", "Keil UV3/UV4 芯片数据库"}},
    {"vormon51.dll", {"the Monitor-51 driver", "Monitor-51 仿真驱动"}},
    {"ice-monitor-base.bin", {"the emulator monitor image", "仿真监控程序"}},
    {"ice-monitor-d400.bin",
     {"the emulator monitor part for the wide-voltage model with USB download",
      "宽压支持USB下载型号的仿真监控程序部分"}},
    {"ice-monitor-e000-wide.bin",
     {"the emulator monitor part for the wide-voltage model", "宽压型号的仿真监控程序部分"}},
    {"ice-monitor-e000.bin",
     {"the emulator monitor part for the 5.0 V and 3.3 V models",
      "5.0V 和 3.3V 型号的仿真监控程序部分"}},
}};

}  // namespace

const KeilMakerFileSpec& keilMakerFileSpec(KeilMakerFile file) {
  return kFiles[static_cast<size_t>(file)];
}

std::optional<fs::path> findChild(const fs::path& dir, std::string_view name) {
  std::error_code error;
  if (fs::exists(dir / name, error)) return dir / name;
  // The increment takes the error code because ++ would throw; a folder that cannot be read simply
  // yields no match.
  for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error)) {
    if (equalsIgnoringCase(it->path().filename().string(), name)) return it->path();
  }
  return std::nullopt;
}

std::optional<fs::path> findMakerFile(const fs::path& folder, KeilMakerFile file) {
  auto found = findChild(folder, keilMakerFileSpec(file).name);
  std::error_code error;
  // findChild matches folders too, so a folder bearing the file's name is turned down here.
  if (found && !fs::is_regular_file(*found, error)) return std::nullopt;
  return found;
}

OwnedMessage missingMakerFile(const fs::path& folder, KeilMakerFile file) {
  const KeilMakerFileSpec& spec = keilMakerFileSpec(file);
  const std::string name = std::string("\"") + spec.name + "\"";
  return {name + " (" + std::string(spec.what.en) + ") is not in " + folder.string(),
          name + " (" + std::string(spec.what.zh) + ") 不在 " + folder.string() + " 中"};
}

}  // namespace vor::keil
