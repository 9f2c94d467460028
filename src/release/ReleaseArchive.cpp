// The archive holding the release program, packed at build time from vorisp-release.
#include "project/ReleaseProgram.h"
#include "support/ResourceArchive.h"

#ifdef VOR_HAS_RELEASE_PROGRAM
extern "C" const unsigned char vor_release_archive[];
extern "C" const unsigned long vor_release_archive_size;
#endif

namespace vor {

std::vector<uint8_t> releaseProgram() {
#ifdef VOR_HAS_RELEASE_PROGRAM
  ResourceArchive archive;
  const std::span<const uint8_t> zip{vor_release_archive,
                                     static_cast<size_t>(vor_release_archive_size)};
  if (!archive.open(zip, embeddedArchivePassword())) return {};
  auto entry = archive.extract("res17.bin");
  if (entry) return {entry->begin(), entry->end()};
#endif
  return {};
}

}  // namespace vor
