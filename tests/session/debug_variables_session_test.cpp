// A project's debug variables reach the download only within the debug console's ranges.
#include <gtest/gtest.h>

#include "SessionHarness.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

std::vector<uint8_t> pattern(size_t n) {
  std::vector<uint8_t> b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 11 + 1);
  return b;
}

// A pause of a day before the baud change (0xFFFFFFFF ms would be 49 days) lost the chip.
TEST(DebugVariablesSession, AProjectsBaudDelayBeyondTheRangeDoesNotStallTheBaudSwitch) {
  test::SessionHarness h("M6d-2K-E8K-IAP-L", {6, 6, 4, 'C'});  // pauses before its baud change
  ProjectData p = newProjectFor(*h.model);
  p.code.bytes = pattern(500);
  p.debug.ispBaudDelay = 86400000;
  const ProjectReadResult r = readProject(writeProject(p));
  ASSERT_TRUE(r.ok());
  applyProjectToDownload(r.data, ModelTable::shipped(), *h.model, h.settings);
  const uint32_t start = h.target.clock.nowMs();
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_LT(h.target.clock.nowMs() - start, 60000u);
  EXPECT_TRUE(std::equal(p.code.bytes.begin(), p.code.bytes.end(), h.target.chip.flash().begin()));
}

}  // namespace
}  // namespace vor
