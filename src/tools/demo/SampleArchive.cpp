/*
 * Reads demo texts, headers and whole entries from the program's archive. Demo texts and headers
 * open the archive anew on each call, and a failure to open it or to find the entry comes back as
 * empty text.
 */
#include "tools/demo/SampleArchive.h"

#include "support/ResourceArchive.h"
#include "tools/demo/HeaderText.h"
#include "tools/package/PinText.h"

namespace vor::demo {

DemoTexts demoTextsFromArchive(uint32_t value) {
  ResourceArchive archive;
  if (!archive.openEmbedded()) return {};
  auto entry = archive.extract(kDemoEntry);
  return entry ? readDemoTexts(*entry, value) : DemoTexts{};
}

std::string headerFromArchive(int text) {
  ResourceArchive archive;
  if (!archive.openEmbedded()) return {};
  auto entry = archive.extract(kHeaderEntry);
  // A negative index is refused here because the cast to unsigned would make it a huge one.
  if (!entry || text < 0) return {};
  return vor::package::indexedText(*entry, static_cast<unsigned>(text)).value_or(std::string());
}

std::string entryFromArchive(std::string_view entry) {
  return ResourceArchive::loadText(entry);
}

}  // namespace vor::demo
