// Programming an emulator chip (operation 6): the monitor image goes as it is with the special
// program command, the option bytes mark the chip as an emulator, and without an image nothing
// reaches the chip.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "SessionHarness.h"
#include "extensions/Cipher.h"
#include "tools/keil/IceImage.h"

namespace vor {
namespace {

namespace fs = std::filesystem;

// Runs emulator-chip programming sessions against a simulated chip and judges them by step result,
// log text and flash content. The first test writes two wrapped monitor files with the helper
// below, has buildIceImage combine them, and passes the result to the session as specialImage. The
// other two cover a missing image and firmware that is too old.
void writeWrapped(const fs::path& path, const std::vector<uint8_t>& plain) {
  const std::vector<uint8_t> wrapped = wrap(plain, kDataStep);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(wrapped.data()),
             static_cast<std::streamsize>(wrapped.size()));
}

TEST(EmulatorChip, TheMonitorImageFromTheMakerFolderIsProgrammedAsItIs) {
  // The process ID in the folder name keeps test processes running at the same time from sharing
  // files.
  const fs::path maker =
      fs::temp_directory_path() / ("vor-ice-session-" + std::to_string(::getpid()));
  fs::create_directories(maker);
  writeWrapped(maker / "ice-monitor-base.bin", std::vector<uint8_t>(0x800, 0x5A));
  writeWrapped(maker / "ice-monitor-e000.bin", std::vector<uint8_t>(0x800, 0xA5));
  const keil::IceImage ice = keil::buildIceImage(maker, 0xF449);
  // Removed before the first assertion, since a failing ASSERT returns at once and would leave the
  // folder behind.
  fs::remove_all(maker);
  ASSERT_TRUE(ice.missing.empty());

  test::SessionHarness h("M8-60K-E2K", {7, 2, 5, 'T'});
  h.settings.specialImage = ice.wrapped;
  ASSERT_EQ(h.run(Operation::ProgramEmulatorChip), StepResult::Success) << h.log.text;
  const auto& chip = h.target.chip;
  // std::equal below is bounded only by the image, so a shorter flash would be read past its end.
  ASSERT_GE(chip.flash().size(), ice.wrapped.size());
  // Compares with the wrapped bytes, not the 0x5A and 0xA5 fill.
  EXPECT_TRUE(std::equal(ice.wrapped.begin(), ice.wrapped.end(), chip.flash().begin()));
  EXPECT_TRUE(chip.options().emulatorMark);
  for (const auto& e : chip.allErrors()) ADD_FAILURE() << "chip saw: " << e.text;
}

TEST(EmulatorChip, WithoutAMonitorImageNothingIsWritten) {
  test::SessionHarness h("M8-60K-E2K", {7, 2, 5, 'T'});
  h.settings.codeImage = std::vector<uint8_t>(512, 0x12);  // the user's code must not go instead
  EXPECT_EQ(h.run(Operation::ProgramEmulatorChip), StepResult::FailureReported);
  EXPECT_NE(h.log.text.find("no emulator monitor image"), std::string::npos) << h.log.text;
  EXPECT_NE(h.target.chip.flash()[0], 0x12);
}

TEST(EmulatorChip, FirmwareBefore713IsRefused) {
  test::SessionHarness h("M8-60K-E2K", {7, 1, 2, 'Q'});
  // An image is supplied so that its absence cannot be what stops the session.
  h.settings.specialImage = std::vector<uint8_t>(0x100, 0x33);
  EXPECT_NE(h.run(Operation::ProgramEmulatorChip), StepResult::Success);
  EXPECT_NE(h.log.text.find("too old for this function"), std::string::npos) << h.log.text;
}

}  // namespace
}  // namespace vor
