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

// The oldest boot loaders answer the handshake with 0x80 and enter their session only once the
// host has confirmed it: a check confirms before it ends, and a chip that refuses the
// confirmation is not reported as identified.
TEST(CheckSession, TheConfirmationComesBeforeTheCheckEnds) {
  struct Case {
    const char* name;
    sim::FirmwareVersion firmware;
    const char* faults;
    StepResult result;
  };
  const Case cases[] = {
      {"confirmed", {6, 6, 4, 'C'}, "", StepResult::CheckOnlyDone},
      {"confirmed, then the newer frames of 7.2", {7, 2, 5, 'T'}, "", StepResult::CheckOnlyDone},
      {"refused", {6, 6, 4, 'C'}, "refuse=1", StepResult::WrongAnswer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sim::ChipConfig config;
    config.faults = *sim::FaultSpec::parse(c.faults);
    test::SessionHarness h("M1-2K-E4K", c.firmware, config);
    ASSERT_EQ(h.model->protocolVariant(), 0);
    EXPECT_EQ(h.run(Operation::CheckOnly), c.result) << h.log.text;
    h.target.clock.advance(5000);  // the chip closes what the host left open
    h.target.chip.advance(h.target.clock.nowMs());
    const auto& sessions = h.target.chip.sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const bool identified = c.result == StepResult::CheckOnlyDone;
    EXPECT_EQ(sessions[0].reached,
              identified ? sim::SessionStep::Identified : sim::SessionStep::None);
    EXPECT_TRUE(sessions[0].errors.empty()) << sessions[0].errors.front().text;
    EXPECT_EQ(h.log.text.find("Complete !") != std::string::npos, identified) << h.log.text;
    EXPECT_EQ(h.log.text.find("Download failed !") != std::string::npos, !identified);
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
