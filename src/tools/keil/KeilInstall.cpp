/*
 * Installs the chip database, the monitor driver and the headers into a Keil folder and registers
 * the first two in TOOLS.INI. installIntoKeil first checks the folder layout and reads TOOLS.INI,
 * then copies the two binaries, writes the edited TOOLS.INI and finally writes the headers. A
 * maker's file that cannot be read is noted and the run goes on to end as Incomplete; a target
 * that cannot be written ends the run at once. Steps already done are not undone, so an early
 * return can leave copied files behind.
 */
#include "tools/keil/KeilInstall.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "support/AtomicFile.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"
#include "tools/keil/MakerFolder.h"
#include "tools/keil/ToolsIni.h"

namespace vor::keil {

namespace fs = std::filesystem;

namespace {

constexpr MessagePair kNoToolsIni{"There is no TOOLS.INI in the chosen folder !",
                                  "选择的目录下没有TOOLS.INI配置文件 !"};
constexpr MessagePair kNoC51{"There is no C51 folder in the chosen folder !",
                             "选择的目录下没有C51目录 !"};
constexpr MessagePair kNoUvx{"There is no UVx folder in the chosen folder !",
                             "选择的目录下没有UVx目录 !"};
constexpr MessagePair kNoDatabaseFile{
    "Cannot create the VOR.CDB file !\r\n(If Keil is running, close it and install again)",
    "无法创建VOR.CDB文件 !\r\n(若Keil正在运行,请退出后在重试安装)"};
constexpr MessagePair kNoDriverFile{
    "Cannot create the VOR emulator driver file !\r\n(If Keil is running, close it and install "
    "again)",
    "无法创建VOR的仿真驱动文件 !\r\n(若Keil正在运行,请退出后在重试安装)"};

// Adds the same tail to both languages: the path on a new line, then ": " and the reason if there
// is one.
OwnedMessage withPath(MessagePair m, const fs::path& path, const std::string& why = {}) {
  const std::string tail = "\r\n" + path.string() + (why.empty() ? "" : ": " + why);
  return {std::string(m.en) + tail, std::string(m.zh) + tail};
}

// An empty file is accepted here and gives an empty vector; only a failure to open or read returns
// false.
bool readBytes(const fs::path& path, std::vector<uint8_t>& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

// The child when it exists in any case, else the name as given (to be created).
fs::path childOrNew(const fs::path& dir, std::string_view name) {
  return findChild(dir, name).value_or(dir / name);
}

// The error_code overload makes an inaccessible path count as no directory instead of throwing.
bool isDir(const std::optional<fs::path>& path) {
  std::error_code error;
  return path && fs::is_directory(*path, error);
}

// Copies the maker's file to target; false with the problem noted when it cannot be written.
enum class Copy { Done, Missing, Failed };
// Missing means the source was not found or not readable, and the target is then left untouched
// because the bytes are read completely before the write. Failed means the target could not be
// written. Either way one problem is added to result, so callers need not report it again.
Copy copyMakerFile(const fs::path& makerFolder, KeilMakerFile file, const fs::path& target,
                   MessagePair failure, KeilInstallResult& result) {
  auto source = findMakerFile(makerFolder, file);
  std::vector<uint8_t> bytes;
  if (!source || !readBytes(*source, bytes)) {
    result.problems.push_back(missingMakerFile(makerFolder, file));
    return Copy::Missing;
  }
  AtomicWriteError error;
  if (!atomicWriteFile(target.string(), bytes, &error)) {
    result.problems.push_back(withPath(failure, target, error.message));
    return Copy::Failed;
  }
  return Copy::Done;
}

}  // namespace

KeilInstallResult installIntoKeil(const KeilInstallInputs& inputs) {
  KeilInstallResult result;
  fs::path k = inputs.keilFolder;
  // The C51 folder itself may have been chosen: TOOLS.INI is then one level up.
  auto ini = findChild(k, "tools.ini");
  if (!ini) {
    // A trailing slash needs one more step up, since parent_path merely removes the slash:
    // "/keil/C51" gives "/keil" at once, but "/keil/C51/" first gives "/keil/C51".
    k = k.has_filename() ? k.parent_path() : k.parent_path().parent_path();
    ini = findChild(k, "tools.ini");
  }
  if (!ini) {
    result.problems.push_back(withPath(kNoToolsIni, inputs.keilFolder));
    return result;
  }
  result.keilFolder = k;
  auto c51 = findChild(k, "c51");
  if (!isDir(c51)) {
    result.problems.push_back(withPath(kNoC51, k));
    return result;
  }
  std::optional<fs::path> uvDir;
  const char* databaseValue = nullptr;
  const std::pair<const char*, const char*> kUvFolders[] = {
      {"uv2", kDatabaseValueUv2}, {"uv3", kDatabaseValueUv3}, {"uv4", kDatabaseValueUv4}};
  // The first folder found wins, so an installation with both uv2 and uv4 is treated as uv2. A
  // plain file with such a name is passed over.
  for (const auto& [name, value] : kUvFolders) {
    if (auto found = findChild(k, name); isDir(found)) {
      uvDir = found;
      databaseValue = value;
      break;
    }
  }
  if (!uvDir) {
    result.problems.push_back(withPath(kNoUvx, k));
    return result;
  }

  std::vector<uint8_t> iniBytes;
  ToolsIni tools;
  if (!readBytes(*ini, iniBytes) || !tools.parse(iniBytes)) {
    result.problems.push_back(withPath(kNoToolsIni, *ini, "cannot be read"));
    return result;
  }
  bool missing = false;
  // Compares addresses, not text, which works because databaseValue was copied from these
  // constants above. uv3 and uv4 share a database file but register different values.
  const KeilMakerFile database =
      databaseValue == kDatabaseValueUv2 ? KeilMakerFile::DatabaseUv2 : KeilMakerFile::DatabaseUv3;
  switch (copyMakerFile(inputs.makerFolder, database, childOrNew(*uvDir, "vor.cdb"),
                        kNoDatabaseFile, result)) {
    case Copy::Failed:
      return result;
    case Copy::Missing:
      missing = true;
      break;
    case Copy::Done:
      // Registered only after the copy succeeded, so this run adds no entry for a file it did not
      // put in place.
      tools.registerValue("UV2", "CDB", databaseValue);
      break;
  }
  fs::path bin = childOrNew(*c51, "bin");
  std::error_code error;
  // The error is not checked here: if the folder cannot be created, writing the driver into it
  // fails and is reported then.
  fs::create_directories(bin, error);
  switch (copyMakerFile(inputs.makerFolder, KeilMakerFile::MonitorDriver,
                        childOrNew(bin, "vormon51.dll"), kNoDriverFile, result)) {
    case Copy::Failed:
      return result;
    case Copy::Missing:
      missing = true;
      break;
    case Copy::Done:
      tools.registerValue("C51", "TDRV", kDriverValue);
      break;
  }
  const std::vector<uint8_t> edited = tools.bytes();
  // TOOLS.INI is rewritten only if its bytes changed, and only after both copies, so a failed copy
  // leaves it as it was.
  if (edited != iniBytes) {
    AtomicWriteError writeError;
    if (!atomicWriteFile(ini->string(), edited, &writeError)) {
      result.problems.push_back(withPath(kNoToolsIni, *ini, writeError.message));
      return result;
    }
  }

  fs::path headers = childOrNew(childOrNew(*c51, "inc"), "VOR");
  result.headerFolder = headers;
  fs::create_directories(headers, error);
  std::string last;
  for (int i = 0; i < demo::kHeaderTextCount; ++i) {
    // A headerText function in the inputs takes the place of the archive as the source of the
    // texts.
    last = inputs.headerText ? inputs.headerText(i) : demo::headerFromArchive(i);
    const fs::path target = childOrNew(headers, demo::headerFileName(i));
    AtomicWriteError writeError;
    if (!atomicWriteFile(target.string(), last, &writeError)) {
      result.problems.push_back(
          {"Cannot write the header file " + target.string() + ": " + writeError.message,
           "无法写入头文件 " + target.string() + ": " + writeError.message});
      return result;
    }
  }
  // last still holds the text of the highest index, so the family header is a second copy of that
  // header. Reordering the header texts changes what it contains.
  const fs::path family = childOrNew(headers, demo::kFamilyHeaderName);
  AtomicWriteError writeError;
  if (!atomicWriteFile(family.string(), last, &writeError)) {
    result.problems.push_back(
        {"Cannot write the header file " + family.string() + ": " + writeError.message,
         "无法写入头文件 " + family.string() + ": " + writeError.message});
    return result;
  }
  result.outcome =
      missing ? KeilInstallResult::Outcome::Incomplete : KeilInstallResult::Outcome::Installed;
  return result;
}

// Picks the folder the dialog opens in. The drive of WINEPREFIX is tried before the one under the
// home folder, and the first drive that exists settles the result: its Keil folder if there is
// one, else the drive itself. The home folder, or "/" when HOME is not set, is the last resort.
fs::path keilFolderDialogStart() {
  const char* home = std::getenv("HOME");
  const fs::path homeDir = home != nullptr ? home : "/";
  const char* prefix = std::getenv("WINEPREFIX");
  std::vector<fs::path> drives;
  if (prefix != nullptr && *prefix != 0) drives.push_back(fs::path(prefix) / "drive_c");
  drives.push_back(homeDir / ".wine" / "drive_c");
  for (const fs::path& drive : drives) {
    std::error_code error;
    // increment(error) is used because ++ would throw on a read error; here an error just ends the
    // search of this drive.
    for (fs::directory_iterator it(drive, error), end; !error && it != end; it.increment(error)) {
      const std::string name = it->path().filename().string();
      // Matches by prefix in any case, so "Keil_v5" and "KEIL" both qualify. With several matches
      // the directory order decides, and that order is unspecified.
      if (name.size() >= 4 && equalsIgnoringCase(std::string_view(name).substr(0, 4), "keil") &&
          it->is_directory(error)) {
        return it->path();
      }
    }
    if (fs::is_directory(drive, error)) return drive;
  }
  return homeDir;
}

}  // namespace vor::keil
