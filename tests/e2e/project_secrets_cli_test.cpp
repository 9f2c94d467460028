// `vorisp download --project` with a project that holds the secrets of the window's pages: the
// user key (with its update box), the encrypted-code flag, both passwords and the RS485 settings
// reach the chip as the window would send them, and none of the secrets shows in the output.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "ShellRun.h"
#include "extensions/Cipher.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";

std::string temp(const std::string& name) {
  return test::tempPath("project_secrets_" + name);
}

using Result = test::ShellOutcome;
using test::field;

// vorisp with each of args quoted, through a shell for both output streams in one.
Result run(const std::vector<std::string>& args) {
  std::string line = test::vorisp();
  for (const std::string& a : args) line += " '" + a + "'";
  return test::runShell(line);
}

struct Simulator : test::StateSimulator {
  Simulator() : test::StateSimulator(kModel, temp("state.json")) {}
};

std::string hexOf(const std::vector<uint8_t>& bytes, const char* sep = "") {
  std::string out;
  char b[4];
  for (uint8_t v : bytes) {
    std::snprintf(b, sizeof b, "%02X", v);
    out += b;
    out += sep;
  }
  return out;
}

// The text itself, or any four of its bytes in a row as the byte trace prints them.
bool showsSecret(const std::string& output, const std::vector<uint8_t>& secret) {
  if (output.find(std::string(secret.begin(), secret.end())) != std::string::npos) return true;
  for (size_t i = 0; i + 4 <= secret.size(); ++i) {
    const std::vector<uint8_t> four(secret.begin() + static_cast<std::ptrdiff_t>(i),
                                    secret.begin() + static_cast<std::ptrdiff_t>(i + 4));
    if (output.find(hexOf(four, " ")) != std::string::npos) return true;
  }
  return false;
}

TEST(ProjectSecretsCli, TheProjectsKeyPasswordsAndRs485ReachTheChip) {
  Simulator sim;
  ASSERT_FALSE(sim.pty.empty());
  const ModelRecord& row = *ModelTable::shipped().findByName(kModel);
  const std::optional<UserKey> key = createUserKey();
  ASSERT_TRUE(key);
  std::vector<uint8_t> plain(64);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 13 + 5);
  const std::string secret = "pr0ject-Secret";

  // The key is written first, then the code encrypted with it: the chip decrypts at once.
  ProjectData p = newProjectFor(row);
  p.code.bytes = encryptCode(*key, plain);
  p.encryption = {true, true, true, key->k};
  p.passwords = {"", secret};
  p.rs485 = {0xB4, 1, 0xB5, 0, true, false};
  const std::string locked = temp("locked.vor");
  ASSERT_FALSE(saveProjectGuarded(locked, p).has_value());
  // The same code as plain code, with the password the chip then asks for.
  ProjectData q = newProjectFor(row);
  q.code.bytes = plain;
  q.passwords = {secret, secret};
  const std::string unlocked = temp("unlocked.vor");
  ASSERT_FALSE(saveProjectGuarded(unlocked, q).has_value());

  std::string all;
  auto download = [&](const std::string& project) {
    Result r = run({"download", "--debug", "--json", "--project", project, "-p", sim.pty});
    all += r.output;
    return r;
  };
  Result r = download(locked);
  ASSERT_EQ(r.status, 0) << r.output;
  std::string state = sim.stateAfter(1);
  EXPECT_EQ(field(state, "hex").substr(0, 2 * plain.size()), hexOf(plain)) << state;
  EXPECT_EQ(field(state, "userKey"), "true");
  EXPECT_EQ(field(state, "required"), "true");
  // Block bytes 3, 4, 6, 7: receive level, receive pin, transmit level, transmit pin.
  EXPECT_EQ(field(state, "rs485"), "00B410B5");

  r = download(locked);  // no current password
  EXPECT_EQ(r.status, 1) << r.output;
  r = download(unlocked);
  EXPECT_EQ(r.status, 0) << r.output;
  state = sim.stateAfter(3);
  EXPECT_EQ(field(state, "hex").substr(0, 2 * plain.size()), hexOf(plain)) << state;
  EXPECT_NE(all.find("** ** ** **"), std::string::npos);  // the secret frames were traced
  EXPECT_FALSE(showsSecret(all, {secret.begin(), secret.end()})) << all;
  EXPECT_FALSE(showsSecret(all, {key->k.begin(), key->k.end()}));
  for (const std::string& f : {locked, unlocked}) std::remove(f.c_str());
}

}  // namespace
}  // namespace vor
