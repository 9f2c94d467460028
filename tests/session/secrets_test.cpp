// Encrypted downloads, the user key and the download passwords against the simulated chip, and
// that none of these secrets shows in the log or the byte trace.
#include <gtest/gtest.h>

#include <cstdio>

#include "SessionHarness.h"
#include "extensions/Cipher.h"
#include "extensions/Rs485Pins.h"

namespace vor {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr const char* kDecryptingModel = "M8-6K-E2K";  // protocol variant 3

Bytes pattern(size_t n) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 13 + 5);
  return b;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::string hexRun(std::span<const uint8_t> bytes) {
  std::string out;
  for (uint8_t b : bytes) {
    char h[4];
    std::snprintf(h, sizeof h, "%02X ", b);
    out += h;
  }
  return out;
}

// Any run of four secret bytes in a row, as the trace would print them.
bool showsSecret(const std::string& log, std::span<const uint8_t> secret) {
  for (size_t i = 0; i + 4 <= secret.size(); ++i)
    if (contains(log, hexRun(secret.subspan(i, 4)))) return true;
  return false;
}

UserKey key() {
  std::optional<UserKey> k = createUserKey();
  EXPECT_TRUE(k);
  return k.value_or(UserKey{});
}

bool flashHolds(const sim::SimulatedChip& chip, const Bytes& code) {
  return std::equal(code.begin(), code.end(), chip.flash().begin());
}

TEST(EncryptedSession, ChipDecryptsWithTheKeySentBeforeTheCode) {
  test::SessionHarness h(kDecryptingModel, {7, 2, 5, 'T'});
  UserKey k = key();
  const Bytes plain = pattern(700);
  h.settings.codeImage = encryptCode(k, plain);
  h.settings.encryptedCode = true;
  h.settings.writeUserKey = true;
  h.settings.userKey = k.k;
  h.settings.debugMode = true;
  h.settings.keepLogInDebug = true;
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_TRUE(h.target.chip.allErrors().empty());
  ASSERT_TRUE(h.target.chip.userKey());
  EXPECT_EQ(h.target.chip.userKey()->p, k.p);
  EXPECT_TRUE(flashHolds(h.target.chip, plain));
  // The key went out in four frames, each shown with its key bytes and checksum hidden.
  EXPECT_FALSE(showsSecret(h.log.text, k.k)) << h.log.text;
  EXPECT_TRUE(contains(h.log.text, "26 00 00 5A A5 ** ** "));

  // A later download of the next encrypted version needs no key: the chip keeps it.
  const Bytes update = pattern(300);
  h.settings.codeImage = encryptCode(k, update);
  h.settings.writeUserKey = false;
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_TRUE(flashHolds(h.target.chip, update));
}

TEST(EncryptedSession, WrongKeyGivesOtherCodeAndNoClaimOfIt) {
  test::SessionHarness h(kDecryptingModel, {7, 2, 5, 'T'});
  UserKey inChip = key(), other = key();
  ASSERT_TRUE(h.target.chip.presetUserKey(inChip.k));
  const Bytes plain = pattern(500);
  h.settings.codeImage = encryptCode(other, plain);
  h.settings.encryptedCode = true;
  // The chip cannot tell a wrong key: it programs what it decrypted, as a real one would.
  EXPECT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_FALSE(flashHolds(h.target.chip, plain));
  EXPECT_TRUE(flashHolds(h.target.chip, decryptCode(inChip, h.settings.codeImage)));
  for (const char* claim : {"verif", "Verif", "decrypted", "key OK"})
    EXPECT_FALSE(contains(h.log.text, claim)) << claim;
}

// These chips would write the encrypted image as plain code: refused before the port opens.
TEST(EncryptedSession, RefusedWhereTheChipWouldNotDecrypt) {
  for (const char* model : {"M6a-4K-IAP-L", "M8a-3K", "M8-44K-IAP-F"}) {
    SCOPED_TRACE(model);
    test::SessionHarness h(
        model, sim::FirmwareVersion::defaultFor(ModelTable::shipped().findByName(model)->family()));
    h.target.chip.presetFlash(0, Bytes{1, 2, 3});
    h.settings.codeImage = pattern(200);
    h.settings.encryptedCode = true;
    EXPECT_EQ(h.run(Operation::Download), StepResult::FailureReported);
    EXPECT_TRUE(contains(h.log.text, "This MCU cannot decrypt code while it is programmed"))
        << h.log.text;
    EXPECT_EQ(h.report.cause, FailureCause::Refused);
    EXPECT_TRUE(h.target.chip.sessions().empty() && !h.target.chip.inSession());
    EXPECT_EQ(h.target.chip.flash()[0], 1);
    // Checking the chip is still possible.
    EXPECT_EQ(h.run(Operation::CheckOnly), StepResult::CheckOnlyDone) << h.log.text;
  }
}

TEST(PasswordSession, SetThenRequiredThenLockedAfterFiveWrongOnes) {
  test::SessionHarness h(kDecryptingModel, {7, 2, 5, 'T'});
  const std::string secret = "Sesame-7-Secret";
  const Bytes secretBytes(secret.begin(), secret.end());
  h.settings.codeImage = pattern(400);
  h.settings.debugMode = true;
  h.settings.keepLogInDebug = true;
  h.settings.newPassword = secret;
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_TRUE(h.target.chip.passwordRequired());
  EXPECT_TRUE(contains(h.log.text, "Need check user password next download"));
  std::string all = h.log.text;

  h.settings.newPassword.clear();
  EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);  // none given
  EXPECT_TRUE(contains(h.log.text, "\r\nUser password error !\r\n"));
  h.settings.downloadPassword = secret;
  h.settings.newPassword = secret;
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  all += h.log.text;

  h.settings.downloadPassword = "not it";
  for (int attempt = 1; attempt <= 5; ++attempt) {  // the right one reset the count
    EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
    EXPECT_TRUE(contains(h.log.text, "\r\nUser password error !\r\n"));
  }
  EXPECT_TRUE(h.target.chip.locked());
  h.settings.downloadPassword = secret;
  EXPECT_EQ(h.run(Operation::Download), StepResult::WrongAnswer);
  EXPECT_TRUE(contains(h.log.text, "\r\nMCU is locked !\r\n"));
  all += h.log.text;
  EXPECT_FALSE(contains(all, secret));
  EXPECT_FALSE(showsSecret(all, secretBytes)) << all;
}

TEST(Rs485Session, OptionsCarryThePinsAndTheDownloadPausesForTheConverter) {
  test::SessionHarness h(kDecryptingModel, {7, 2, 5, 'T'});
  Rs485Control r;
  r.enableAtNextProgram = true;
  r.receivePin = 0xB4;
  r.receiveLevel = 1;
  r.transmitLevel = 0;
  applyRs485(r, h.settings.options);
  h.settings.codeImage = pattern(100);
  ASSERT_EQ(h.run(Operation::Download), StepResult::Success) << h.log.text;
  EXPECT_EQ(h.target.chip.options().rs485, (std::array<uint8_t, 4>{0x00, 0xB4, 0x10, 0xB2}));
  EXPECT_TRUE(contains(h.log.text, "Use IO control 485 at next download")) << h.log.text;
  uint32_t plain = h.target.clock.nowMs();

  test::SessionHarness via485(kDecryptingModel, {7, 2, 5, 'T'});
  via485.settings.codeImage = pattern(100);
  via485.settings.rs485Download = true;
  via485.settings.debug.isp485Delay = 40;
  ASSERT_EQ(via485.run(Operation::Download), StepResult::Success) << via485.log.text;
  EXPECT_GT(via485.target.clock.nowMs(), plain + 40);
}

}  // namespace
}  // namespace vor
