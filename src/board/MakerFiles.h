#pragma once
// The board maker's own files that operations on boards need: the board firmware, its loader
// and the family drivers. They are the maker's, not ours: the program ships none and takes
// them from a folder the user fills, checking each file's size and, where a SHA-256 list lies
// beside them, its digest.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "model/ModelRecord.h"
#include "support/DataFolder.h"
#include "support/MessagePair.h"

namespace vor {

enum class MakerFile {
  BoardFirmware,  // the board's firmware, stored wrapped; also the control chip's firmware
  BoardLoader,    // the loader that takes a firmware update
  DriverFirst,    // family drivers for off-line downloads, by chip generation
  DriverSecond,
  DriverThird,
  DriverEarlyTrim,
  DriverVariant4,
  DriverCurrent,
};

struct MakerFileSpec {
  MakerFile id;
  const char* name;  // the file name in the folder
  size_t maxSize;
  MessagePair what;
};

const MakerFileSpec& makerFileSpec(MakerFile id);
// The family driver an off-line download into a board needs for this model.
MakerFile boardDriverFor(const ModelRecord& model);

// The list of digests beside the files, in sha256sum's format.
constexpr const char* kMakerDigestList = "SHA256SUMS";

struct MakerFileResult {
  std::vector<uint8_t> bytes;
  std::optional<OwnedMessage> problem;  // what is wrong, naming the file and the folder

  explicit operator bool() const { return !problem; }
};
MakerFileResult loadMakerFile(const std::string& folder, MakerFile id);

}  // namespace vor
