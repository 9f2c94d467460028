/*
 * Smoke tests that run a check on five models with their families' default firmware, then one
 * 3000-byte download, printing the session logs to standard output.
 */
#include <gtest/gtest.h>

#include "SessionHarness.h"

namespace vor {
namespace {

TEST(CheckSession, SmokeAcrossFamilies) {
  for (const char* name : {"M8-6K-E2K", "M1-2K-E4K", "M6a-4K-IAP-L", "M8d-8K-IAP", "M1-16K"}) {
    SCOPED_TRACE(name);
    // The family is needed to choose the firmware, so the name must exist in the table.
    const ModelRecord* m = ModelTable::shipped().findByName(name);
    test::SessionHarness h(name, sim::FirmwareVersion::defaultFor(m->family()));
    EXPECT_EQ(h.run(Operation::CheckOnly), StepResult::CheckOnlyDone) << h.log.text;
    std::cout << h.log.text << "\n-----\n";
  }
}

TEST(DownloadSession, SmokeFamily36) {
  test::SessionHarness h("M8-6K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage.assign(3000, 0x5A);
  StepResult r = h.run(Operation::Download);
  std::cout << h.log.text << "\n";
  EXPECT_EQ(r, StepResult::Success);
}

}  // namespace
}  // namespace vor
