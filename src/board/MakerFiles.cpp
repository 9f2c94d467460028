#include "board/MakerFiles.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "support/Format.h"
#include "support/Sha256.h"

namespace vor {

namespace {

constexpr size_t kFirmwareMax = 16 * 1024;
constexpr size_t kLoaderMax = 2 * 1024;
constexpr size_t kDriverMax = 64 * 1024;

constexpr std::array<MakerFileSpec, 8> kFiles = {{
    {MakerFile::BoardFirmware,
     "board-firmware.bin",
     kFirmwareMax,
     {"the board firmware", "下载板固件"}},
    {MakerFile::BoardLoader,
     "board-loader.bin",
     kLoaderMax,
     {"the board firmware loader", "下载板固件装载程序"}},
    {MakerFile::DriverFirst,
     "board-driver-first.bin",
     kDriverMax,
     {"the board driver for families 0 to 5, 16 and 17", "0 到 5, 16 和 17 系列的下载板驱动"}},
    {MakerFile::DriverSecond,
     "board-driver-second.bin",
     kDriverMax,
     {"the board driver for families 6, 7, 18 and 19", "6, 7, 18 和 19 系列的下载板驱动"}},
    {MakerFile::DriverThird,
     "board-driver-third.bin",
     kDriverMax,
     {"the board driver for families 8 to 13 and 20 to 25",
      "8 到 13 和 20 到 25 系列的下载板驱动"}},
    {MakerFile::DriverEarlyTrim,
     "board-driver-early-trim.bin",
     kDriverMax,
     {"the board driver for families 32 and 33", "32 和 33 系列的下载板驱动"}},
    {MakerFile::DriverVariant4,
     "board-driver-variant4.bin",
     kDriverMax,
     {"the board driver for the chips without trimming", "不需要调频芯片的下载板驱动"}},
    {MakerFile::DriverCurrent,
     "board-driver-current.bin",
     kDriverMax,
     {"the board driver for families 34 and above", "34 及以上系列的下载板驱动"}},
}};

constexpr MessagePair kMissing{
    "The board maker's file \"%s\" (%s) is not in %s : copy it there from the maker's package "
    "(this program ships none)\r\n",
    "下载板厂家的文件 \"%s\" (%s) 不在 %s 中 : 请从厂家的软件包中复制到此 (本程序不附带)\r\n"};
// The Chinese texts from here on name the folder before the file, so the arguments are passed in a
// different order for each language. Changing a text means checking its own call.
constexpr MessagePair kBadSize{
    "The board maker's file \"%s\" in %s has %zu bytes ; %s has 1 to %zu\r\n",
    "%s 中的下载板厂家文件 \"%s\" 有 %zu 字节 ; %s 应为 1 到 %zu 字节\r\n"};
constexpr MessagePair kNotListed{
    "The board maker's file \"%s\" in %s is not in its SHA256SUMS list\r\n",
    "%s 中的下载板厂家文件 \"%s\" 不在 SHA256SUMS 列表中\r\n"};
constexpr MessagePair kWrongDigest{
    "The board maker's file \"%s\" in %s does not match its SHA-256 in SHA256SUMS : it is "
    "damaged or another file\r\n",
    "%s 中的下载板厂家文件 \"%s\" 与 SHA256SUMS 中的 SHA-256 不符 : 文件已损坏或不是原文件\r\n"};

OwnedMessage missing(const MakerFileSpec& s, const std::string& folder) {
  // The description goes through a std::string because %s needs a terminated C string.
  return {formatPrintf(kMissing.en, s.name, std::string(s.what.en).c_str(), folder.c_str()),
          formatPrintf(kMissing.zh, s.name, std::string(s.what.zh).c_str(), folder.c_str())};
}

// The digest the list gives the file, lower-case; empty when the list does not name it.
std::string listedDigest(const std::string& list, const std::string& name) {
  std::istringstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    // A list saved with CRLF line ends would otherwise leave a carriage return on the name, and no
    // name would match.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    constexpr size_t kHexLength = 64;
    // 64 digits, a separator and at least one more character make 66; shorter lines, blank ones
    // included, cannot be entries.
    if (line.size() < kHexLength + 2) continue;
    std::string file = line.substr(kHexLength + 1);
    // sha256sum puts a mode mark, a space or an asterisk, between the separator and the name. One
    // such character is dropped, so a name directly after the separator is accepted too.
    if (!file.empty() && (file[0] == '*' || file[0] == ' ')) file.erase(0, 1);
    if (file != name) continue;
    std::string digest = line.substr(0, kHexLength);
    // The caller compares exact characters, so upper-case digits in the list are folded here. The
    // cast to unsigned char is needed because tolower is undefined for negative values. If a name
    // is listed twice, its first line counts.
    for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return digest;
  }
  return {};
}

}  // namespace

const MakerFileSpec& makerFileSpec(MakerFile id) {
  // The function returns a reference and has to return some row, so an id without one gets the
  // first, the board firmware.
  for (const MakerFileSpec& s : kFiles)
    if (s.id == id) return s;
  return kFiles[0];
}

MakerFile boardDriverFor(const ModelRecord& model) {
  switch (model.traits().boardDriver) {
    case BoardDriverGroup::First:
      return MakerFile::DriverFirst;
    case BoardDriverGroup::Second:
      return MakerFile::DriverSecond;
    case BoardDriverGroup::Third:
      return MakerFile::DriverThird;
    case BoardDriverGroup::EarlyTrim:
      if (model.protocolVariant() == 2) return MakerFile::DriverEarlyTrim;
      break;
    case BoardDriverGroup::Current:
      break;
  }
  return model.protocolVariant() == 4 ? MakerFile::DriverVariant4 : MakerFile::DriverCurrent;
}

MakerFileResult loadMakerFile(const std::string& folder, MakerFile id) {
  namespace fs = std::filesystem;
  const MakerFileSpec& spec = makerFileSpec(id);
  MakerFileResult result;
  const fs::path path = fs::path(folder) / spec.name;
  std::error_code ec;
  // The error_code overload does not throw; a path that cannot be queried counts as a missing
  // file.
  if (!fs::is_regular_file(path, ec)) {
    result.problem = missing(spec, folder);
    return result;
  }
  std::ifstream in(path, std::ios::binary);
  result.bytes.assign(std::istreambuf_iterator<char>(in), {});
  // The iterators read the stream's buffer directly, so this tests whether the file could be
  // opened. One that exists but cannot be opened gets the same message as a missing one.
  if (!in.good() && !in.eof()) {
    result.problem = missing(spec, folder);
    return result;
  }
  const size_t size = result.bytes.size();
  // The limit itself is allowed: a loader of 2048 bytes passes, one of 2049 is refused.
  if (size == 0 || size > spec.maxSize) {
    result.problem = OwnedMessage{formatPrintf(kBadSize.en, spec.name, folder.c_str(), size,
                                               std::string(spec.what.en).c_str(), spec.maxSize),
                                  formatPrintf(kBadSize.zh, folder.c_str(), spec.name, size,
                                               std::string(spec.what.zh).c_str(), spec.maxSize)};
    return result;
  }
  const fs::path listPath = fs::path(folder) / kMakerDigestList;
  if (fs::is_regular_file(listPath, ec)) {
    std::ifstream listIn(listPath, std::ios::binary);
    std::string list{std::istreambuf_iterator<char>(listIn), {}};
    // Once a list is present it must name the file. An empty result covers both an absent name and
    // a list that could not be read, and either is a problem.
    std::string expected = listedDigest(list, spec.name);
    if (expected.empty())
      result.problem = OwnedMessage{formatPrintf(kNotListed.en, spec.name, folder.c_str()),
                                    formatPrintf(kNotListed.zh, folder.c_str(), spec.name)};
    else if (expected != sha256Hex(result.bytes))
      result.problem = OwnedMessage{formatPrintf(kWrongDigest.en, spec.name, folder.c_str()),
                                    formatPrintf(kWrongDigest.zh, folder.c_str(), spec.name)};
  }
  // Bytes that fail the list check are dropped, so the caller gets the problem without the
  // content.
  if (result.problem) result.bytes.clear();
  return result;
}

}  // namespace vor
