// Release programs made by the real vorisp: `--check` shows what `project show` shows of the
// project, the release opens as its project, a damaged or cut-off release is refused, every
// release gets its own identifier, and a release run offscreen (--download-now --exit) against
// vorisp-sim programs the chip with the project's code and the next serial number.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "CliRun.h"
#include "Process.h"
#include "UsbSim.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

// The simulator is started as this model and the project is made for it, so the release and the
// chip it programs agree.
constexpr const char* kModel = "M8-6K-E2K";

using Outcome = test::CliOutcome;
using test::slurp;

// The process id keeps test programs running at the same time apart; within one process the same
// name gives the same path.
std::string tempPath(const std::string& name) {
  return ::testing::TempDir() + std::to_string(getpid()) + "_release_" + name;
}

void spill(const std::string& path, const std::string& bytes) {
  // The temporary stream closes at the end of this statement, so all bytes are written out before
  // the mode changes. The execute bits matter because the copies are started as programs.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  ::chmod(path.c_str(), 0755);
}

std::vector<uint8_t> pattern(size_t n, unsigned seed) {
  std::vector<uint8_t> v(n);
  // i * 29 alone repeats every 256 bytes; the i >> 7 term breaks that. With seed 3, byte 0 is 3
  // and byte 256 is 5, so data shifted by a 256-byte block does not match.
  for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(i * 29 + seed + (i >> 7));
  return v;
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  std::string out;
  char buf[4];
  for (uint8_t b : bytes) {
    std::snprintf(buf, sizeof buf, "%02X", b);
    out += buf;
  }
  return out;
}

Outcome run(const std::string& exe, const std::vector<std::string>& args,
            const std::string& env = "") {
  return test::runCli(exe, args, tempPath("stderr.txt"), env);
}

Outcome vorisp(const std::vector<std::string>& args) {
  return run(VORISP_EXE, args);
}

// What project show says of the project, without its first line (which names the file).
std::string projectPart(const std::string& shown) {
  const size_t from = shown.find('\n') + 1;
  // Only the release's own output is expected to have this section; without it the text is taken
  // to its end, which lets both outputs be compared.
  const size_t to = shown.find("Release:");
  return shown.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Gives the label and the rest of its line, or an empty string without the label. Two empty
// results would be equal, so the caller also checks that the first is not empty.
std::string releaseId(const std::string& checked) {
  const size_t at = checked.find("release id");
  return at == std::string::npos ? "" : checked.substr(at, checked.find('\n', at) - at);
}

// Every test starts from a freshly saved project and a release built from it. GoogleTest calls
// TearDown even after a skip or a failed SetUp, and removing an absent file does no harm.
struct ReleaseCli : ::testing::Test {
  const ModelRecord& row = *ModelTable::shipped().findByName(kModel);
  std::string project = tempPath("p.vor");
  std::string tool = tempPath("tool");
  ProjectData data;

  void SetUp() override {
#ifndef VOR_HAVE_RELEASE_PROGRAM
    GTEST_SKIP() << "built without the window, so without the release program";
#endif
    data = newProjectFor(row);
    data.code.bytes = pattern(2500, 3);
    data.eeprom.bytes = pattern(100, 4);
    data.frequencyHz = 22118400;
    // Start 1000, step 5, four bytes at code address 0x100. The 0 after the width gives binary
    // bytes, so 1000 lands as 00 00 03 E8.
    data.serialNumbers.code = {true, {1000, 0}, {5, 0}, 4, 0, 0x100};
    ASSERT_FALSE(saveProject(project, data).has_value());
    Outcome made =
        vorisp({"release", project, "-o", tool, "--title", "Field Tool", "--color", "00FF00"});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    EXPECT_NE(made.out.find("Release project \"" + tool + "\" OK !"), std::string::npos);
  }
  void TearDown() override {
    std::remove(project.c_str());
    std::remove(tool.c_str());
  }
};

TEST_F(ReleaseCli, CheckShowsTheProjectAndOpensAsIt) {
  struct stat st {};
  ASSERT_EQ(::stat(tool.c_str(), &st), 0);
  EXPECT_TRUE(st.st_mode & S_IXUSR);
  Outcome checked = run(tool, {"--check"});
  ASSERT_EQ(checked.status, 0) << checked.err;
  Outcome shown = vorisp({"project", "show", project});
  ASSERT_EQ(shown.status, 0);
  EXPECT_EQ(projectPart(checked.out), projectPart(shown.out));
  EXPECT_NE(checked.out.find("model: M8-6K-E2K"), std::string::npos);
  EXPECT_NE(checked.out.find("title            Field Tool"), std::string::npos) << checked.out;
  EXPECT_NE(checked.out.find("increment color  #00FF00"), std::string::npos);
  EXPECT_NE(checked.out.find("target model     M8-6K-E2K"), std::string::npos);

  // The main program reads the release as its project.
  const ProjectReadResult r = loadProjectFile(tool);
  ASSERT_TRUE(r.ok()) << r.error->reason.en;
  EXPECT_EQ(r.data.code.bytes, data.code.bytes);
  EXPECT_EQ(r.data.eeprom.bytes, data.eeprom.bytes);
  EXPECT_EQ(r.data.frequencyHz, data.frequencyHz);
  EXPECT_TRUE(r.data.serialNumbers == data.serialNumbers);

  // Another release of the same project has another identifier.
  const std::string second = tempPath("tool2");
  ASSERT_EQ(vorisp({"release", project, "-o", second}).status, 0);
  const std::string a = releaseId(checked.out), b = releaseId(run(second, {"--check"}).out);
  EXPECT_FALSE(a.empty());
  EXPECT_NE(a, b);
  std::remove(second.c_str());
}

TEST_F(ReleaseCli, DamagedOrCutReleasesAreRefused) {
  const std::string good = slurp(tool);
  std::string flipped = good;
  // XOR with a nonzero mask changes the byte whatever its value, and the length stays the same, so
  // size alone cannot give this damage away.
  flipped[good.size() - 200] = static_cast<char>(flipped[good.size() - 200] ^ 0x40);
  const std::string copy = tempPath("damaged");
  for (const auto& [what, bytes] :
       {std::pair{"flipped", flipped}, std::pair{"cut", good.substr(0, good.size() - 30)}}) {
    spill(copy, bytes);
    Outcome checked = run(copy, {"--check"});
    EXPECT_EQ(checked.status, 2) << what;
    // The release reads its project out of its own executable, so its message names that path,
    // while vorisp names the file it was given.
    EXPECT_NE(checked.err.find("Open project file \"/proc/self/exe\" failed !"), std::string::npos)
        << what << ": " << checked.err;
    Outcome shown = vorisp({"project", "show", copy});
    EXPECT_EQ(shown.status, 2) << what;
    EXPECT_NE(shown.err.find("Open project file \"" + copy + "\" failed !"), std::string::npos)
        << what << ": " << shown.err;
  }
  std::remove(copy.c_str());
}

TEST_F(ReleaseCli, OffscreenReleaseProgramsTheChipWithTheNextSerialNumber) {
  const std::string state = tempPath("chip.json");
  const std::string serials = tempPath("serials");
  // Removed once, outside the loop: the first run then starts at the project's 1000 and the second
  // continues from the saved count.
  std::remove(serials.c_str());
  for (const char* expected : {"000003E8", "000003ED"}) {  // 1000, then 1000 + 5
    SCOPED_TRACE(expected);
    // A file left from the previous round would satisfy the wait below at once and show the old
    // chip's number.
    std::remove(state.c_str());
    test::Process sim({VORISP_SIM_EXE, "--model", kModel, "--state", state});
    const std::string first = sim.readLine(5000ms);
    ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
    Outcome r =
        run(tool, {"-p", first.substr(4), "--download-now", "--exit", "--serial-state", serials},
            "QT_QPA_PLATFORM=offscreen");
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("Complete !"), std::string::npos) << r.out;
    std::string json;
    // Polls for up to five seconds, as the simulator may write its state after the release has
    // exited. On a timeout the next assertion fails and prints what was read.
    for (int i = 0; i < 50 && json.find("\"options\"") == std::string::npos; ++i) {
      std::this_thread::sleep_for(100ms);
      json = slurp(state);
    }
    const size_t code = json.find("\"code\":{");
    ASSERT_NE(code, std::string::npos) << json;
    // Searching from the code object on skips any earlier "hex" entry; 7 is the length of the
    // searched text.
    const size_t hexAt = json.find("\"hex\":\"", code) + 7;
    const std::string hex = json.substr(hexAt, json.find('"', hexAt) - hexAt);
    std::vector<uint8_t> want = data.code.bytes;
    // Two digits per byte, so 5000 here; the slices below rely on this length.
    ASSERT_EQ(hex.size(), want.size() * 2);
    EXPECT_EQ(hex.substr(0, 0x100 * 2), hexOf({want.begin(), want.begin() + 0x100}));
    // Byte 0x100 starts at digit 0x200, and four bytes take eight digits. The slices on either
    // side show that the number replaced only its own field.
    EXPECT_EQ(hex.substr(0x100 * 2, 8), expected);
    EXPECT_EQ(hex.substr(0x104 * 2), hexOf({want.begin() + 0x104, want.end()}));
  }
  // The next number was saved before use.
  EXPECT_NE(slurp(serials).find("code.next=1010"), std::string::npos) << slurp(serials);
  std::remove(state.c_str());
  std::remove(serials.c_str());
  std::remove((serials + ".lock").c_str());
}

// A release finds the stand-in for libusb beside itself, as vorisp does in the build tree, and
// programs the chip of a USB writer.
TEST_F(ReleaseCli, AReleaseProgramsTheChipOfAUsbWriter) {
  namespace fs = std::filesystem;
  const fs::path folder = tempPath("usb");
  fs::create_directories(folder);
  const fs::path release = folder / "tool";
  fs::copy_file(tool, release);
  fs::copy_file(fs::read_symlink("/proc/self/exe").parent_path() / "libvorisp-usbsim.so",
                folder / "libvorisp-usbsim.so");
  test::UsbWriter writer(kModel);
  ASSERT_FALSE(writer.socket.empty()) << writer.output();
  Outcome r =
      run(release,
          {"-p", "USB1", "--download-now", "--exit", "--serial-state", tempPath("usb_serials")},
          "QT_QPA_PLATFORM=offscreen " + test::usbSimEnv({writer.socket}));
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Complete !"), std::string::npos) << r.out;
  const std::string json = writer.stateJson();
  const size_t code = json.find("\"code\":{");
  ASSERT_NE(code, std::string::npos) << json;
  const size_t hexAt = json.find("\"hex\":\"", code) + 7;
  EXPECT_EQ(json.substr(hexAt, 0x100 * 2),
            hexOf({data.code.bytes.begin(), data.code.bytes.begin() + 0x100}));
  EXPECT_EQ(json.substr(hexAt + 0x100 * 2, 8), "000003E8");  // the first serial number
  fs::remove_all(folder);
  for (const char* end : {"", ".lock"}) std::remove((tempPath("usb_serials") + end).c_str());
}

}  // namespace
}  // namespace vor
