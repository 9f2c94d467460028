// Keys, encrypted downloads, passwords and RS485 settings end to end: the real vorisp against
// vorisp-sim, whose state file tells what the chip holds after each session. Every run's whole
// output (log, --debug trace, --json) is searched for the secrets it used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <thread>

#include "ShellRun.h"
#include "extensions/Cipher.h"
#include "extensions/KeyFiles.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

constexpr const char* kModel = "M8-6K-E2K";

std::string temp(const std::string& name) {
  return test::tempPath("secrets_") + name;
}

using test::field;
using test::slurp;
using test::vorisp;
using test::writeFile;
using Result = test::ShellOutcome;
using test::runShell;

struct Simulator : test::StateSimulator {
  explicit Simulator(const std::string& stateName)
      : test::StateSimulator(kModel, temp(stateName)) {}
  std::string download(const std::string& args) {
    return vorisp() + "download -p " + pty + " -m " + kModel + " " + args;
  }
};

std::string hexOf(const std::string& bytes, const char* sep = "") {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
    out += sep;
  }
  return out;
}

// Any four secret bytes in a row, as the trace prints them, or the text itself.
bool showsSecret(const std::string& output, const std::string& secret) {
  if (output.find(secret) != std::string::npos) return true;
  for (size_t i = 0; i + 4 <= secret.size(); ++i)
    if (output.find(hexOf(secret.substr(i, 4), " ")) != std::string::npos) return true;
  return false;
}

TEST(KeyCli, NewKeysArePermutationsForTheOwnerOnlyAndDiffer) {
  const std::string a = temp("a.k"), b = temp("b.k");
  std::remove(a.c_str());
  std::remove(b.c_str());
  Result first = runShell(vorisp() + "key new " + a), second = runShell(vorisp() + "key new " + b);
  ASSERT_EQ(first.status, 0) << first.output;
  ASSERT_EQ(second.status, 0) << second.output;
  std::string ka = slurp(a), kb = slurp(b);
  EXPECT_FALSE(showsSecret(first.output, ka));
  ASSERT_EQ(ka.size(), 256u);
  EXPECT_NE(ka, kb);
  std::optional<UserKey> key = loadKeyFile(a);
  ASSERT_TRUE(key);
  EXPECT_TRUE(isPermutation(key->p));
  struct stat st {};
  ASSERT_EQ(::stat(a.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // A key that chips may hold already is not replaced by accident.
  Result again = runShell(vorisp() + "key new " + a);
  EXPECT_EQ(again.status, 2) << again.output;
  EXPECT_EQ(slurp(a), ka);
  EXPECT_EQ(runShell(vorisp() + "key new --force " + a).status, 0);
  EXPECT_NE(slurp(a), ka);
}

TEST(KeyCli, EncryptedDownloadLeavesThePlainCodeAndAWrongKeyDoesNot) {
  Simulator sim("enc.json");
  ASSERT_FALSE(sim.pty.empty());
  const std::string right = temp("right.k"), wrong = temp("wrong.k");
  for (const std::string& k : {right, wrong}) {
    std::remove(k.c_str());
    ASSERT_EQ(runShell(vorisp() + "key new " + k).status, 0);
  }
  // A HEX source is encrypted as its binary image.
  const std::string hex = temp("plain.hex"), enc = temp("enc.bin"), encWrong = temp("encw.bin");
  writeFile(hex, ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n");
  const std::string plainHex = "000102030405060708090A0B0C0D0E0F";
  ASSERT_EQ(runShell(vorisp() + "key encode --key " + right + " " + hex + " -o " + enc).status, 0);
  ASSERT_EQ(slurp(enc).size(), 16u);

  Result r =
      runShell(sim.download("--debug --json --key " + right + " --update-key --encrypted " + enc));
  ASSERT_EQ(r.status, 0) << r.output;
  std::string state = sim.stateAfter(1);
  EXPECT_EQ(field(state, "hex").substr(0, 32), plainHex) << state;
  EXPECT_EQ(field(state, "userKey"), "true");
  EXPECT_FALSE(showsSecret(r.output, slurp(right))) << r.output;

  // The chip keeps its key; code encrypted with another one comes out as other bytes, and the
  // tool claims nothing about them.
  ASSERT_EQ(runShell(vorisp() + "key encode --key " + wrong + " " + hex + " -o " + encWrong).status,
            0);
  r = runShell(sim.download("--json --encrypted " + encWrong));
  EXPECT_EQ(r.status, 0) << r.output;
  state = sim.stateAfter(2);
  EXPECT_NE(field(state, "hex").substr(0, 32), plainHex) << state;
  EXPECT_EQ(r.output.find("verif"), std::string::npos);
}

TEST(PasswordCli, SetThenRequiredThenLockedAndNeverShown) {
  Simulator sim("pw.json");
  ASSERT_FALSE(sim.pty.empty());
  const std::string secret = "Tr0ub4dor&3x";
  const std::string file = temp("pw.txt"), bad = temp("bad.txt"), code = temp("code.bin");
  writeFile(file, secret + "\n");  // as echo writes it
  writeFile(bad, "guess");
  writeFile(code, std::string(300, '\x5A'));
  std::string all;
  auto step = [&](const std::string& args) {
    Result r = runShell(args);
    all += r.output;
    return r;
  };
  // Set from standard input, as a script would pass it without a file on disk.
  Result r = step("printf '%s' '" + secret + "' | " +
                  sim.download("--debug --json --new-password-file - " + code));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(field(sim.stateAfter(1), "required"), "true");

  r = step(sim.download("--json " + code));
  EXPECT_EQ(r.status, 1) << r.output;
  EXPECT_NE(r.output.find("User password error !"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\"cause\":\"wrong-password\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("vorisp: erase: wrong download password (the chip allows five wrong "
                          "passwords, then locks itself"),
            std::string::npos)
      << r.output;
  r = step(sim.download("--debug --json --password-file " + file + " " + code));
  EXPECT_EQ(r.status, 0) << r.output;
  for (int attempt = 1; attempt <= 5; ++attempt)
    step(sim.download("--password-file " + bad + " " + code));
  r = step(sim.download("--debug --json --password-file " + file + " " + code));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("MCU is locked !"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\"cause\":\"locked\""), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("\"answerCode\":15"), std::string::npos) << r.output;
  EXPECT_EQ(field(sim.stateAfter(9), "locked"), "true");
  EXPECT_FALSE(showsSecret(all, secret)) << all;
  EXPECT_EQ(slurp(sim.state).find(secret), std::string::npos);
}

TEST(Rs485Cli, PinsAndLevelsReachTheChip) {
  Simulator sim("rs485.json");
  ASSERT_FALSE(sim.pty.empty());
  const std::string code = temp("code485.bin");
  writeFile(code, std::string(100, '\x11'));
  Result r = runShell(sim.download("--rs485 rx=P3.4:low,tx=P3.5:high " + code));
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Use IO control 485 at next download"), std::string::npos) << r.output;
  // Block bytes 3, 4, 6, 7: receive level, receive pin, transmit level, transmit pin.
  EXPECT_EQ(field(sim.stateAfter(1), "rs485"), "00B410B5");
}

TEST(SecretsCli, BadInputIsRefusedBeforeAnythingIsSent) {
  const std::string code = temp("bad_code.bin"), shortKey = temp("short.k"),
                    longPw = temp("long.txt");
  writeFile(code, std::string(64, '\x01'));
  writeFile(shortKey, std::string(255, '\x01'));
  writeFile(longPw, std::string(64, 'p'));
  const std::string base = vorisp() + "download -p /dev/null -m " + kModel + " ";
  struct Case {
    std::string args, says;
  };
  for (const Case& c : {Case{"--update-key " + code, "--update-key needs --key"},
                        Case{"--key " + shortKey + " " + code, "not a key file"},
                        Case{"--password-file " + longPw + " " + code, "at most 63"},
                        Case{"--password-file - --new-password-file - " + code, "standard input"},
                        Case{"--rs485 rx=P3.4:low " + code, "is not rx=PIN:LEVEL"},
                        Case{"--rs485-now " + code, "--rs485-now needs"}}) {
    SCOPED_TRACE(c.args);
    Result r = runShell(base + c.args);
    EXPECT_EQ(r.status, 2) << r.output;
    EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
  }
  // A chip that would write the encrypted image as plain code: refused before the port opens.
  Simulator sim("refused.json");
  ASSERT_FALSE(sim.pty.empty());
  Result r = runShell(vorisp() + "download -p " + sim.pty + " -m M6a-4K-IAP-L --encrypted " + code);
  EXPECT_EQ(r.status, 2) << r.output;  // a refusal, as for any input the chip cannot take
  EXPECT_NE(r.output.find("cannot decrypt code while it is programmed"), std::string::npos)
      << r.output;
}

}  // namespace
}  // namespace vor
