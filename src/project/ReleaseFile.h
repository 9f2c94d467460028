#pragma once
// Release programs: the release program (an ELF file) with the project's record stream appended,
// wrapped with the data step and zero-padded to a multiple of 4, and a trailer at the very end:
//   offset 0   8 bytes  length of the appended stream, little-endian
//   offset 8  64 bytes  SHA-256 of the appended stream, lower-case hex
//   offset 72  8 bytes  the magic "VORREL01"
// The program finds its project through the trailer in its own file, the project reader in a
// chosen one. Files are only ever read as data here: never run, mapped or loaded.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "model/ModelTable.h"
#include "project/ProjectData.h"
#include "project/ProjectFile.h"
#include "project/ReleaseBlock.h"
#include "support/MessagePair.h"

namespace vor {

inline constexpr size_t kReleaseTrailerSize = 80;
inline constexpr std::array<uint8_t, 8> kReleaseMagic = {'V', 'O', 'R', 'R', 'E', 'L', '0', '1'};

std::array<uint8_t, kReleaseTrailerSize> releaseTrailer(std::span<const uint8_t> payload);

enum class ReleaseStatus : uint8_t {
  Absent,   // no trailer and no program: an ordinary file
  Found,    // payload holds the checked stream
  Damaged,  // a program without a trailer, or a trailer that does not fit its stream
};

struct ReleaseLookup {
  ReleaseStatus status = ReleaseStatus::Absent;
  std::vector<uint8_t> payload;  // the appended bytes, still wrapped
  OwnedMessage reason;           // why a release is damaged
};

// Whether the regular file at path ends in the trailer's magic: a release, whatever its name
// (the rest of the trailer is checked when it is read). Anything else, or no file, is none.
bool hasReleaseTrailer(const std::string& path);

// The appended stream of a release held whole in memory.
ReleaseLookup findReleasePayload(std::span<const uint8_t> file);
// The same read from an open regular file of size bytes: only the trailer and the stream are
// read (a release is larger than any project file).
ReleaseLookup readReleasePayload(int fd, uint64_t size);

// The record stream inside a payload (unwrapped; the zero padding is left, the reader stops
// at the end record).
std::vector<uint8_t> releaseStream(std::span<const uint8_t> payload);

// The appended bytes for a project and its block: the record stream with record 252, padded
// and wrapped.
std::vector<uint8_t> releasePayload(const ProjectData& project, const ReleaseBlock& block,
                                    const ModelTable& models = ModelTable::shipped(),
                                    uint32_t savedAt = 0);

struct ReleaseFailure {
  OwnedMessage message;  // "Release project \"path\" failed !\r\n"
  std::string detail;    // the failed step and what the system said
};

// Writes program + payload + trailer to a temporary name beside path, makes it executable
// (for its owner only when the project holds a password or the user key), flushes it and
// renames it over path. Nothing is left behind on failure.
std::optional<ReleaseFailure> writeRelease(const std::string& path,
                                           std::span<const uint8_t> program,
                                           const ProjectData& project, const ReleaseBlock& block,
                                           const ModelTable& models = ModelTable::shipped());

OwnedMessage releaseFailedMessage(const std::string& path);
OwnedMessage releaseDoneMessage(const std::string& path);

// A release whose trailer and block check out, read from path: the project and its block. A
// file without a block fails as a damaged release.
struct ReleaseReading {
  ProjectReadResult project;
  std::optional<ReleaseBlock> block;
};
ReleaseReading loadRelease(const std::string& path,
                           const ModelTable& models = ModelTable::shipped());

}  // namespace vor
