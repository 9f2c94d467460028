/*
 * Opens the archive supplied by embeddedArchiveData() and reads entries as text; failure gives an
 * empty string.
 */
#include "support/ResourceArchive.h"

namespace vor {

bool ResourceArchive::openEmbedded() {
  return open(embeddedArchiveData(), embeddedArchivePassword());
}

std::string ResourceArchive::loadText(std::string_view name) {
  ResourceArchive archive;
  if (!archive.openEmbedded()) return {};
  auto entry = archive.extract(name);
  if (!entry) return {};
  // Copied, because the span points into archive, which ends with this call.
  return std::string(entry->begin(), entry->end());
}

}  // namespace vor
