// Projects on the command line, with the real vorisp (and vorisp-sim for downloads): a project
// saved with flags shows the same values, damaged projects are refused with the open-failure
// message, and a download from a project leaves the chip with its code, EEPROM and options.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "options/OptionItems.h"
#include "options/OptionModel.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

using Outcome = test::CliOutcome;
using test::slurp;

// Named after this process: other test runs may share the folder.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_project_" + name;
}

// The stream is a temporary, destroyed at the end of its statement, so the bytes are flushed and
// the file is closed before the path is returned and a child process opens it. A failed write is
// not reported here.
std::string writeFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::string path = tempPath(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

// Each byte is (i * 29 + seed + i / 128) mod 256. The multiplier alone would repeat every 256
// bytes; the i >> 7 term shifts each repeat by 2, so a block stored 256 bytes off is noticed. With
// seed 1, v[0] is 1, v[128] is 130 and v[256] is 3, not 1 again.
std::vector<uint8_t> pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 29 + seed + (i >> 7));
  return v;
}

// Two upper-case digits per byte with no separator, the form the tests compare with the
// simulator's state file: {0x0A, 0xFF} gives "0AFF".
std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

// Every run is handed the same stderr path, so runs within one test process have to follow one
// another.
Outcome vorisp(const std::vector<std::string>& args) {
  return test::runCli(VORISP_EXE, args, tempPath("stderr.txt"));
}

// The text of a JSON string field, or "" (enough for the flat values these tests read).
std::string field(const std::string& json, const std::string& key) {
  // The match needs the key's quotes and a colon directly after them, as in one-line JSON without
  // spaces. The first hit wins at whatever depth it lies, so callers cut the text to start at the
  // wanted object when a key such as "sha256" occurs in several.
  const std::string quoted = "\"" + key + "\":";
  auto at = json.find(quoted);
  if (at == std::string::npos) return "";
  at += quoted.size();
  // A string value ends at the next quote, escaped or not. Anything else is returned as written,
  // up to the comma or closing brace: "size":3000, gives 3000.
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

// The value show gives an option item.
std::string itemValue(const std::string& json, const std::string& key) {
  // This relies on "key" being the first member of an item's object, with its "value" after it:
  // the search for the value starts at that brace and takes the first one found.
  auto at = json.find("{\"key\":\"" + key + "\"");
  return at == std::string::npos ? "" : field(json.substr(at), "value");
}

constexpr const char* kModel = "M8-6K-E2K";

TEST(ProjectCli, SaveWithFlagsThenShowGivesTheSameValues) {
  const auto code = pattern(3000, 1);
  const auto eeprom = pattern(200, 2);
  const std::string codeFile = writeFile("code.bin", code);
  const std::string eepromFile = writeFile("eeprom.bin", eeprom);
  const std::string password = writeFile("password.txt", {'s', '3', 'c', 'r', '3', 't', '\n'});
  const std::string project = tempPath("saved.vor");
  // A leftover file could bring its own permission bits into the mode check below, so the save has
  // to create the file itself.
  std::remove(project.c_str());

  // --freq is in MHz, so 24 must come back as 24000000 Hz, while --eeprom-addr is hexadecimal: 10
  // means offset 16.
  Outcome saved =
      vorisp({"project", "save", project, "-m", kModel, codeFile, "--eeprom", eepromFile,
              "--eeprom-addr", "10", "--freq", "24", "--option", "wdt-prescaler=16", "--option",
              "osc-high-gain=off", "--password-file", password});
  ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
  // It holds a password: only its owner may read it.
  struct stat st {};
  ASSERT_EQ(::stat(project.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries and leaves the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  Outcome shown = vorisp({"--json", "project", "show", project});
  ASSERT_EQ(shown.status, 0) << shown.err;
  const std::string& j = shown.out;
  EXPECT_EQ(field(j, "model"), kModel);
  EXPECT_EQ(field(j, "frequencyHz"), "24000000");
  EXPECT_EQ(itemValue(j, "wdt-prescaler"), "16");
  EXPECT_EQ(itemValue(j, "osc-high-gain"), "off");
  // The EEPROM file went to offset 10H of the EEPROM area.
  std::vector<uint8_t> shiftedEeprom(0x10, 0xFF);
  // The gap before the data reads as erased bytes: 16 of 0xFF and then the 200 given make the 216
  // bytes that show must report.
  shiftedEeprom.insert(shiftedEeprom.end(), eeprom.begin(), eeprom.end());
  // Cutting at the object's name picks the right digest of the two. If the object were absent,
  // substr would throw on npos and the test would fail. The digests are only compared with the
  // text form further down; the contents are checked byte by byte through loadProjectFile.
  const std::string codeDigest = field(j.substr(j.find("\"code\":{")), "sha256");
  const std::string eepromDigest = field(j.substr(j.find("\"eeprom\":{")), "sha256");
  EXPECT_EQ(field(j.substr(j.find("\"code\":{")), "size"), "3000");
  EXPECT_EQ(field(j.substr(j.find("\"eeprom\":{")), "size"), std::to_string(shiftedEeprom.size()));
  // The single --password-file fills both the current and the next password.
  EXPECT_EQ(field(j, "currentPassword"), "set");
  EXPECT_EQ(field(j, "nextPassword"), "set");
  EXPECT_EQ(j.find("s3cr3t"), std::string::npos) << "a password is never shown";

  // The project itself holds what was given, the password without its line end.
  const ProjectReadResult r = loadProjectFile(project);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.data.code.bytes, code);
  EXPECT_EQ(r.data.eeprom.bytes, shiftedEeprom);
  EXPECT_TRUE(r.data.passwords.current == "s3cr3t");
  EXPECT_TRUE(r.data.passwords.next == "s3cr3t");

  // The text form names the same things and no secret either.
  Outcome text = vorisp({"project", "show", project});
  ASSERT_EQ(text.status, 0);
  EXPECT_NE(text.out.find("model: M8-6K-E2K"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("24 MHz (24000000 Hz)"), std::string::npos);
  EXPECT_NE(text.out.find("code: 3000 bytes, SHA-256 " + codeDigest), std::string::npos);
  EXPECT_NE(text.out.find(eepromDigest), std::string::npos);
  EXPECT_NE(text.out.find("current password: set; next password: set"), std::string::npos);
  EXPECT_EQ(text.out.find("s3cr3t"), std::string::npos);
  std::remove(project.c_str());
}

// Each kind of damage must give exit status 2, the common message with the path in it, and its own
// reason, from download and show alike.
TEST(ProjectCli, DamagedProjectsAreRefusedWithTheOpenFailureMessage) {
  ProjectData p = newProjectFor(*ModelTable::shipped().findByName(kModel));
  p.code.bytes = pattern(600, 3);
  const std::vector<uint8_t> good = writeProject(p);
  std::vector<uint8_t> flipped = good;
  // Flipping one bit keeps the file's length and its end record, so only the check byte can give
  // this damage away.
  flipped[42] ^= 0x01;                                           // a byte of the model record
  const std::vector<uint8_t> cut(good.begin(), good.end() - 8);  // no end record
  struct Case {
    const char* name;
    std::string path;
    const char* reason;
  };
  // Building the table writes the files. The last case gets a path only, so nothing exists there
  // when vorisp opens it.
  const Case cases[] = {
      {"flipped byte", writeFile("flipped.vor", flipped), "fails its check byte"},
      {"truncated", writeFile("cut.vor", cut), "without the end record"},
      {"not a project", writeFile("notes.vor", {'h', 'i', '\n'}), "not a project file"},
      {"missing", tempPath("missing.vor"), "cannot be read"},
  };
  const std::string sink = writeFile("unused.bin", {1});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string message = "vorisp: Open project file \"" + c.path + "\" failed !";
    // The download's port is /dev/null, where no chip can answer, so the expected failure has to
    // come from the project itself.
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"download", "--project", c.path, "-p", "/dev/null"}, {"project", "show", c.path}}) {
      Outcome r = vorisp(args);
      EXPECT_EQ(r.status, 2) << args[0];
      EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
      EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    }
  }
}

TEST(ProjectCli, ADownloadNeedsAModelAndData) {
  Outcome noModel = vorisp({"download", "-p", "/dev/null", writeFile("x.bin", {1})});
  EXPECT_EQ(noModel.status, 2);
  EXPECT_NE(noModel.err.find("-m/--model is required"), std::string::npos) << noModel.err;
  Outcome noCode = vorisp({"download", "-p", "/dev/null", "-m", kModel});
  EXPECT_EQ(noCode.status, 2);
  EXPECT_NE(noCode.err.find("CODEFILE is required"), std::string::npos) << noCode.err;
  // A project whose model this program does not know needs -m.
  const std::string text = "VER: 1.2\r\nMCU_Type: NO-SUCH-CHIP\r\nEND\r\n0102\r\n";
  // The text must get past the open checks, as the expected refusal is about the model's name and
  // not about a damaged file.
  Outcome unknown =
      vorisp({"download", "--project", writeFile("unknown.vor", {text.begin(), text.end()}), "-p",
              "/dev/null"});
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.err.find("the project names no model this program knows"), std::string::npos)
      << unknown.err;
  // A project whose data the model named instead cannot hold.
  ProjectData big = newProjectFor(*ModelTable::shipped().findByName("M8-60K-E2K"));
  // 20000 bytes fit the 60K model the project is made for, but not the 0x1800 (6144) bytes of code
  // in the model that -m puts in its place.
  big.code.bytes = pattern(20000, 4);
  const std::string bigProject = tempPath("big.vor");
  // saveProject returns a value only on failure, so an empty result means the file was written.
  ASSERT_FALSE(saveProject(bigProject, big).has_value());
  Outcome tooBig = vorisp({"download", "--project", bigProject, "-m", kModel, "-p", "/dev/null"});
  EXPECT_EQ(tooBig.status, 2);
  EXPECT_NE(tooBig.err.find("the files hold more than M8-6K-E2K takes"), std::string::npos)
      << tooBig.err;
}

// The simulator announces its terminal on its first output line as "PTY " and a path. If no such
// line comes within five seconds, pty stays empty, which tests must check before passing it to -p.
struct Simulator {
  explicit Simulator(const std::string& state)
      : process({VORISP_SIM_EXE, "--model", kModel, "--state", state}) {
    std::string first = process.readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  test::Process process;
  std::string pty;
};

// The chip's state after a session: its record once the simulator has written it.
std::string chipState(const std::string& path) {
  std::string json;
  // Polls for up to 50 x 100 ms, five seconds in all, until the options appear. On a timeout it
  // returns whatever was read last, so a caller can't take the record for granted.
  for (int i = 0; i < 50 && json.find("\"options\"") == std::string::npos; ++i) {
    std::this_thread::sleep_for(100ms);
    json = slurp(path);
  }
  return json;
}

// The bytes stand as one hex string, two digits each, so byte 3 is at characters 6 and 7. A
// missing object or missing digits make substr or stoul throw, which fails the test.
uint8_t chipOptionByte(const std::string& state, size_t byte) {
  const std::string hex = field(state.substr(state.find("\"options\":{")), "bytes");
  return static_cast<uint8_t>(std::stoul(hex.substr(2 * byte, 2), nullptr, 16));
}

// A project made without the command line's help: the model and everything from the project,
// with --option on top of the project's options (not the chip's).
TEST(ProjectCli, DownloadFromAProjectProgramsItsCodeEepromAndOptions) {
  const ModelRecord& row = *ModelTable::shipped().findByName(kModel);
  const OptionModel m = optionModelOf(row);
  const OptionItem* prescaler = findItem(m, "wdt-prescaler");
  const OptionItem* gain = findItem(m, "osc-high-gain");
  ASSERT_TRUE(prescaler && gain);
  ProjectData p = newProjectFor(row);
  setItemValue(*prescaler, 3, p.options);  // 16
  // Stored value 0 is what the command line calls off; the second case below expects 1 after
  // osc-high-gain=on.
  setItemValue(*gain, 0, p.options);
  p.code.bytes = pattern(2500, 5);
  p.eeprom.bytes = pattern(300, 6);
  const std::string project = tempPath("download.vor");
  ASSERT_FALSE(saveProject(project, p).has_value());

  const auto otherCode = pattern(1200, 7);
  const std::string otherFile = writeFile("other.bin", otherCode);
  struct Case {
    const char* name;
    std::vector<std::string> extra;
    int gain;
    // A reference, so the vectors named in the table must outlive it and stay unchanged while the
    // cases run.
    const std::vector<uint8_t>& code;
  };
  const Case cases[] = {
      {"as saved", {}, 0, p.code.bytes},
      {"--option on top", {"--option", "osc-high-gain=on"}, 1, p.code.bytes},
      {"CODEFILE instead of the project's code", {otherFile}, 0, otherCode},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string state = tempPath("state.json");
    // chipState returns as soon as it sees options in the file, so a record left by the previous
    // case would be taken for this one's.
    std::remove(state.c_str());
    Simulator sim(state);
    ASSERT_FALSE(sim.pty.empty());
    std::vector<std::string> args = {"--timeout", "10", "download", "--project",
                                     project,     "-p", sim.pty};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Outcome r = vorisp(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  Complete !"), std::string::npos);
    const std::string json = chipState(state);
    ASSERT_NE(json.find("\"options\""), std::string::npos) << json;
    // Comparing the whole string also fixes the length: 2500 bytes must give exactly 5000 digits,
    // with no padding. The EEPROM comes from the project in every case, even when CODEFILE
    // replaces the code.
    EXPECT_EQ(field(json.substr(json.find("\"code\":{")), "hex"), hexOf(c.code));
    EXPECT_EQ(field(json.substr(json.find("\"eeprom\":{")), "hex"), hexOf(p.eeprom.bytes));
    HardwareOptions expected = p.options;
    setItemValue(*gain, c.gain, expected);
    for (const OptionItem* item : {prescaler, gain}) {
      const auto b = static_cast<size_t>(item->byte);
      // Only the item's own bits are compared, since the rest of the byte may belong to other
      // options.
      EXPECT_EQ(chipOptionByte(json, b) & item->mask, expected[b] & item->mask) << item->key;
    }
    std::remove(state.c_str());
  }
  std::remove(project.c_str());
}

// A project of a family whose option bytes mean other things, downloaded into another chip with
// -m: the chip keeps its own options (as a plain download leaves them), and the log says why.
TEST(ProjectCli, AnotherFamilysOptionsNeverReachTheChip) {
  const ModelTable& table = ModelTable::shipped();
  const ModelRecord& row = *table.findByName(kModel);
  const ModelRecord* other = nullptr;
  for (const ModelRecord& r : table.rows()) {
    const auto layout = layoutOf(optionModelOf(r));
    // Takes the first row that has a layout and whose layout differs from this chip's; the !other
    // test keeps later rows from replacing it.
    if (!other && layout && layout != layoutOf(optionModelOf(row))) other = &r;
  }
  ASSERT_NE(other, nullptr);
  ProjectData p = newProjectFor(*other);
  for (size_t b = 0; b < HardwareOptions::kPanelBytes; ++b) p.options[b] = 0x00;  // all bits set
  p.code.bytes = pattern(1000, 9);
  const std::string project = tempPath("other-family.vor");
  ASSERT_FALSE(saveProject(project, p).has_value());
  const std::string code = writeFile("plain.bin", p.code.bytes);

  std::string options[2];
  // Run 0 downloads the project and run 1 a plain file with the same code. The second shows what
  // the chip holds when no project is involved, so equal option bytes mean the project's zeros did
  // not get through.
  for (int i = 0; i < 2; ++i) {
    const std::string state = tempPath("other-state.json");
    // Both runs use the same path. Without this, run 1 could read run 0's record and the final
    // comparison would hold whatever the chip did.
    std::remove(state.c_str());
    Simulator sim(state);
    ASSERT_FALSE(sim.pty.empty());
    std::vector<std::string> args = {"--timeout", "10", "download", "-p", sim.pty, "-m", kModel};
    if (i == 0)
      args.insert(args.end(), {"--project", project});
    else
      args.push_back(code);
    Outcome r = vorisp(args);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    if (i == 0) {
      EXPECT_NE(r.out.find("the chip's own options are kept"), std::string::npos) << r.out;
    }
    const std::string json = chipState(state);
    // The space after each decimal number keeps the bytes apart: 1, 23 and 12, 3 would otherwise
    // both read 123.
    for (size_t b = 0; b < 8; ++b) options[i] += std::to_string(chipOptionByte(json, b)) + " ";
    std::remove(state.c_str());
  }
  EXPECT_EQ(options[0], options[1]);
  std::remove(project.c_str());
}

}  // namespace
}  // namespace vor
