// The offline board commands and a download through a board, with the real vorisp against
// vorisp-sim's simulated board (and the chip in its socket) over a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "CliRun.h"
#include "Process.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "project/ProjectSettings.h"
#include "support/Sha256.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Runs vorisp against a simulator process and judges the result from two sides: the exit status
// and printed text, and, where the effect on the board or chip matters, the JSON state the
// simulator writes. A test starts a BoardSimulator, makes sure it announced a pseudo-terminal, and
// hands that name to vorisp(). stateAfter() then waits for the numbered session to appear in the
// state file, because the simulator is a separate process and may write later than vorisp ends.
// Folders with made-up maker files take the place of the real ones.
constexpr const char* kModel = "M8-60K-E2K";

std::string tempPath(const std::string& name) {
  return test::testTempPath("board", name);
}

// Owns one simulator for the length of a test; the Process member kills it when the object goes
// away. An empty board leaves out --board, so the chip itself answers on the line. The member
// order matters: state must be set before process, whose initializer uses the path.
struct BoardSimulator {
  explicit BoardSimulator(const std::string& board, std::vector<std::string> extra = {},
                          const std::string& model = kModel)
      : state(tempPath("state.json")), process([&] {
          // A state file left by an earlier simulator with the same path would already hold
          // "sessions":1, and stateAfter would return the old content. The test that loops over
          // models depends on this, as each round uses the same name.
          fs::remove(state);
          std::vector<std::string> argv = {VORISP_SIM_EXE, "--model", model, "--state", state};
          if (!board.empty()) {
            argv.push_back("--board");
            argv.push_back(board);
          }
          argv.insert(argv.end(), extra.begin(), extra.end());
          return argv;
        }()) {
    std::string first = process.readLine(5000ms);
    // Without the PTY line within five seconds the name stays empty, which each test checks before
    // it goes on.
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  // The state after the board's session number n, once it is written.
  std::string stateAfter(int session) {
    // The comma closes the number, so waiting for session 1 is not satisfied by 10 or 12.
    const std::string mark = "\"sessions\":" + std::to_string(session) + ",";
    // 300 tries 10 ms apart give the simulator about three seconds. After that the last content is
    // returned as it is, so the caller's check fails and can print it.
    for (int i = 0; i < 300; ++i) {
      std::string s = test::slurp(state);
      if (s.find(mark) != std::string::npos) return s;
      std::this_thread::sleep_for(10ms);
    }
    return test::slurp(state);
  }
  std::string state;
  test::Process process;
  std::string pty;
};

// Two upper-case digits per byte, high half first, to match the simulator's text exactly: 0xA7
// becomes "A7".
std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char* d = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += d[b >> 4];
    s += d[b & 15];
  }
  return s;
}

// The pattern repeats every 251 bytes, which does not line up with blocks of 128 or 256, so a
// block stored at the wrong place changes the content. Values stay within 0..250, so no byte looks
// like erased flash (0xFF).
std::vector<uint8_t> sampleCode(size_t n) {
  std::vector<uint8_t> code(n);
  for (size_t i = 0; i < n; ++i) code[i] = static_cast<uint8_t>((i * 13) % 251);
  return code;
}

std::string writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  // The temporary stream is closed at the end of this statement, so the file is complete when its
  // path is handed on.
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

test::CliOutcome vorisp(const std::vector<std::string>& args) {
  // The time-out is put ahead of the subcommand in args, so it applies to every call made through
  // this helper.
  std::vector<std::string> all = {"--timeout", "10"};
  all.insert(all.end(), args.begin(), args.end());
  return test::runCli(VORISP_EXE, all, tempPath("stderr"));
}

// A maker folder holding our own stand-in for the family driver (the maker's is not ours).
std::string makerFolderWithDriver() {
  std::string dir = tempPath("maker");
  // Emptied first, so that the folder holds the driver file and nothing from an earlier run.
  fs::remove_all(dir);
  fs::create_directories(dir);
  writeFile(dir + "/board-driver-current.bin", sampleCode(5000));
  return dir;
}

TEST(BoardCli, DownloadThroughTheBoardReachesTheChipWithTheBoardCommandsInOrder) {
  BoardSimulator sim("B3-5V,flash=512K");
  ASSERT_FALSE(sim.pty.empty());
  std::vector<uint8_t> code = sampleCode(3000);
  test::CliOutcome r =
      vorisp({"download", "-p", sim.pty, "-m", kModel, writeFile(tempPath("code.bin"), code)});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("  Board Type: B3-5V\n  Board version: 1.31\n  Have 512KB external Flash"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Re-Checking target MCU ... \n  MCU type: M8-60K-E2K"), std::string::npos);
  EXPECT_NE(r.out.find("  Complete !"), std::string::npos);
  std::string state = sim.stateAfter(1);
  // The text covers the list from its opening to its closing bracket, so an extra, missing or
  // swapped command fails the test. The link rate is set twice, once after the target starts and
  // once more before its power goes off.
  EXPECT_NE(state.find("\"commands\":[\"fast-link\",\"continue\",\"link-baud\",\"result-state-0\","
                       "\"voltage\",\"power-on\",\"start-target\",\"link-baud\",\"power-off\","
                       "\"result-state-1\",\"end-online\",\"release\"]"),
            std::string::npos)
      << state;
  // The closing quote is part of the search: the recorded content has to end with the last of the
  // 3000 bytes, not merely begin with them.
  EXPECT_NE(state.find("\"hex\":\"" + hexOf(code) + "\""), std::string::npos)
      << "the chip behind the board does not hold the code";
}

// A project's board settings hold for an on-line download through a board: with the target
// kept powered the board gets no power-off, but the supply again after the end of the session.
TEST(BoardCli, ProjectKeepsTheTargetPoweredAfterAnOnLineDownload) {
  BoardSimulator sim("B3-5V");
  ASSERT_FALSE(sim.pty.empty());
  ProjectData project;
  project.code.bytes = sampleCode(1000);
  project.board.keepPowerOnline = true;
  project.board.svccVoltage = kSvcc5V;
  const std::string path = tempPath("p.vor");
  ASSERT_FALSE(saveProject(path, project));
  test::CliOutcome r = vorisp({"download", "-p", sim.pty, "--project", path});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string state = sim.stateAfter(1);
  // The commands are matched as direct neighbours: result-state-1 right after the second link-baud
  // leaves no room for the power-off that the plain download has there. The added power-on must
  // come after end-online and before release.
  EXPECT_NE(state.find("\"start-target\",\"link-baud\",\"result-state-1\",\"end-online\","
                       "\"power-on\",\"release\"]"),
            std::string::npos)
      << state;
}

// Each protocol generation behind the board: the frame widths, the baud confirmations of the
// older boot loaders and the rates the board sets.
TEST(BoardCli, DownloadThroughTheBoardForEachGeneration) {
  for (const char* model :
       {"M6c-2K-IAP-L", "M6a-4K-IAP-L", "M8a-3K", "M8-44K-IAP-F", "M8d-8K-IAP"}) {
    SCOPED_TRACE(model);
    BoardSimulator sim("B2-5V", {}, model);
    ASSERT_FALSE(sim.pty.empty());
    std::vector<uint8_t> code = sampleCode(1500);
    test::CliOutcome r =
        vorisp({"download", "-p", sim.pty, "-m", model, writeFile(tempPath("code.bin"), code)});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("  Board Type: B2-5V"), std::string::npos) << r.out;
    // Here the quote after the digits is left out, so the 1500 bytes have to stand at the start of
    // the content while more may follow.
    EXPECT_NE(sim.stateAfter(1).find("\"hex\":\"" + hexOf(code)), std::string::npos);
  }
}

TEST(BoardCli, OffLineImageThenTheBoardProgramsTwoChipsWithConsecutiveSerials) {
  BoardSimulator sim("B3-5V,flash=512K", {"--board-offline-run", "2"});
  ASSERT_FALSE(sim.pty.empty());
  const std::string maker = makerFolderWithDriver();
  ProjectData project;
  project.modelKey = kDefaultModelKey;  // M8-60K-E2K
  project.code.bytes = sampleCode(2000);
  // A counter that starts at 0x0102, goes up by 1 and takes 2 bytes at 0x1000. It lies well above
  // the 2000 bytes of code, so the two can be checked apart.
  project.serialNumbers.code = {true, Uint128{0x0102, 0}, Uint128{1, 0}, 2, 0, 0x1000};
  project.board.handshakeTimeout = 7;
  const std::string path = tempPath("p.vor");
  ASSERT_FALSE(saveProject(path, project));

  test::CliOutcome r =
      vorisp({"board", "load", "-p", sim.pty, "--project", path, "--maker-folder", maker});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Checking download board ... "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Prepare for download ...  OK !"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Downloading user code ... OK !"), std::string::npos);
  EXPECT_NE(r.out.find("  Complete !"), std::string::npos);

  std::string state = sim.stateAfter(1);
  // Size and hash together show that the driver from the maker folder arrived whole; the content
  // is the pattern makerFolderWithDriver wrote.
  EXPECT_NE(state.find("\"driver\":{\"size\":5000,\"sha256\":\"" + sha256Hex(sampleCode(5000))),
            std::string::npos)
      << state;
  // The project's 7 is recorded in tenths, so 70 is expected.
  EXPECT_NE(state.find("\"handshakeTimeoutTenths\":70"), std::string::npos);
  // Two chips, numbered one after the other; the board keeps the next number. The data
  // reaches to the end of the serial field.
  EXPECT_NE(state.find("\"offlineRuns\":[{\"serial1\":\"0102\",\"serial2\":\"\",\"dataLength\":"
                       "4098},{\"serial1\":\"0103\""),
            std::string::npos)
      << state;
  // After 0x0102 and 0x0103 were given out, the stored counter stands at 0x0104, written as 32
  // digits for the 128-bit value.
  EXPECT_NE(state.find("\"serial1\":{\"address\":4096,\"length\":2,\"format\":0,\"value\":"
                       "\"00000000000000000000000000000104\"}"),
            std::string::npos);
  // The chip in the socket holds the code and, at 0x1000, the last number.
  const size_t code = state.find("\"code\":{");
  ASSERT_NE(code, std::string::npos);
  // The search starts at the "code" object so that hex text standing earlier in the state is not
  // taken by mistake. The 7 skips the characters of "hex":" up to the first digit.
  const size_t hex = state.find("\"hex\":\"", code) + 7;
  EXPECT_EQ(state.substr(hex, 4000), hexOf(sampleCode(2000)));
  // Two digits stand for one byte, so address 0x1000 is found at digit 8192, and the 2-byte serial
  // number takes four digits.
  EXPECT_EQ(state.substr(hex + 2 * 0x1000, 4), "0103");

  // Cleaning leaves no image in the board.
  r = vorisp({"board", "clean", "-p", sim.pty});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Cleaning user data ... OK !"), std::string::npos) << r.out;
  // The same simulator is still running and counts on, so the cleaning is its session 2.
  state = sim.stateAfter(2);
  EXPECT_NE(state.find("\"image\":{\"size\":0,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"erase\",\"restart\""), std::string::npos);
}

// With the chip ID and reset block written at the end of the code area, an off-line image
// refuses a serial field or an exchange reply there, as an on-line download does, before the
// board is touched.
TEST(BoardCli, OffLineFieldsOverTheChipIdAreRefusedAsOnLine) {
  const ModelRecord& row = *ModelTable::shipped().findByName(kModel);
  struct Case {
    const char* what;
    bool serial;
  };
  for (const Case& c : {Case{"serial field", true}, Case{"exchange reply", false}}) {
    SCOPED_TRACE(c.what);
    BoardSimulator sim("B3-5V,flash=512K");
    ASSERT_FALSE(sim.pty.empty());
    ProjectData project = newProjectFor(row);
    project.code.bytes = sampleCode(2000);
    project.options[15] |= 0x02;  // the download writes the chip ID and the reset block
    if (c.serial) {
      project.serialNumbers.code = {true, Uint128{1, 0}, Uint128{1, 0}, 4, 0, row.codeSize - 24};
    } else {
      project.userExchange.enabled = true;
      project.userExchange.readCommand = {0x01};
      project.userExchange.size = 4;
      project.userExchange.address = row.codeSize - 1;  // its last byte, as the page shows it
    }
    const std::string path = tempPath("overlap.vor");
    ASSERT_FALSE(saveProject(path, project));
    const test::CliOutcome r = vorisp({"board", "load", "-p", sim.pty, "--project", path,
                                       "--maker-folder", makerFolderWithDriver()});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE((r.out + r.err).find("overlaps the"), std::string::npos) << r.out << r.err;
    EXPECT_EQ(r.out.find("Checking download board"), std::string::npos) << r.out;
  }
}

// The board numbers its chips itself: every number of the block it is given must fit the field,
// not only the first.
TEST(BoardCli, ABlockOfNumbersThatOutgrowsItsFieldIsRefused) {
  BoardSimulator sim("B3-5V,flash=512K");
  ASSERT_FALSE(sim.pty.empty());
  ProjectData project;
  project.modelKey = kDefaultModelKey;  // M8-60K-E2K
  project.code.bytes = sampleCode(2000);
  project.serialNumbers.code = {true, Uint128{9990, 0}, Uint128{1, 0}, 2, 1, 0x1000};  // DEC
  const std::string path = tempPath("block.vor");
  ASSERT_FALSE(saveProject(path, project));
  const std::string maker = makerFolderWithDriver();
  test::CliOutcome r = vorisp({"board", "load", "-p", sim.pty, "--project", path, "--maker-folder",
                               maker, "--chips", "20"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE((r.out + r.err)
                .find("20 chips would reach a number that does not fit: serial number "
                      "10009"),
            std::string::npos)
      << r.out << r.err;
  // Ten numbers fit: 9990..9999.
  r = vorisp({"board", "load", "-p", sim.pty, "--project", path, "--maker-folder", maker, "--chips",
              "10"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
}

// Four bytes of the secret in a row, as the byte trace would print them.
bool traceShows(const std::string& out, const std::vector<uint8_t>& secret) {
  static const char* d = "0123456789ABCDEF";
  for (size_t i = 0; i + 4 <= secret.size(); ++i) {
    std::string run;
    for (size_t k = i; k < i + 4; ++k) {
      run += d[secret[k] >> 4];
      run += d[secret[k] & 15];
      run += ' ';
    }
    if (out.find(run) != std::string::npos) return true;
  }
  return false;
}

// The byte trace of an off-line image shows its blocks, but neither password nor the user key,
// as the on-line trace hides what it sends of them.
TEST(BoardCli, TheTraceOfAnOffLineImageHidesThePasswordsAndTheKey) {
  BoardSimulator sim("B3-5V,flash=512K");
  ASSERT_FALSE(sim.pty.empty());
  ProjectData project;
  project.modelKey = kDefaultModelKey;  // M8-60K-E2K
  project.code.bytes = sampleCode(2000);
  project.passwords = {"Now-Secret-1", "Next-Secret-2"};
  project.encryption.keyPresent = project.encryption.updateKey = true;
  for (size_t i = 0; i < project.encryption.key.size(); ++i)
    project.encryption.key[i] = static_cast<uint8_t>(i * 7 + 3);
  const std::string path = tempPath("secrets.vor");
  ASSERT_FALSE(saveProject(path, project));

  test::CliOutcome r = vorisp({"--debug", "board", "load", "-p", sim.pty, "--project", path,
                               "--maker-folder", makerFolderWithDriver()});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("OUT("), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("** ** ** ** ** ** ** ** ** ** ** ** ** ** ** ** "), std::string::npos);
  const std::string all = r.out + r.err;
  for (const std::string& p : {project.passwords.current, project.passwords.next}) {
    EXPECT_EQ(all.find(p), std::string::npos);
    EXPECT_FALSE(traceShows(all, {p.begin(), p.end()})) << p;
  }
  EXPECT_FALSE(traceShows(all, {project.encryption.key.begin(), project.encryption.key.end()}));
  // The board holds them all the same.
  EXPECT_NE(sim.stateAfter(1).find("\"passwordLength\":12"), std::string::npos);
}

TEST(BoardCli, MissingMakerFileIsNamedBeforeTheBoardIsTouched) {
  BoardSimulator sim("B3-5V");
  ASSERT_FALSE(sim.pty.empty());
  std::string empty = tempPath("empty-maker");
  fs::create_directories(empty);
  test::CliOutcome r = vorisp({"board", "load", "-p", sim.pty, "-m", kModel, "--maker-folder",
                               empty, writeFile(tempPath("code.bin"), sampleCode(100))});
  // Status 2 marks this as a problem with the input, unlike the connect failure further down,
  // which gives 1. The message has to name both the file and the folder searched, and the absent
  // "Checking download board" line shows that the check comes first.
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("\"board-driver-current.bin\""), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(empty), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("Checking download board"), std::string::npos) << r.out;
  // Identification needs none of the maker's files.
  r = vorisp({"board", "info", "-p", sim.pty, "--maker-folder", empty});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("  Board Type: B3-5V\n  Board version: 1.31\n  No external Flash"),
            std::string::npos)
      << r.out;
}

TEST(BoardCli, OffLineImageBeyondTheBoardsOwnFlashIsRefused) {
  BoardSimulator sim("B3-5V");
  ASSERT_FALSE(sim.pty.empty());
  test::CliOutcome r =
      vorisp({"board", "load", "-p", sim.pty, "-m", kModel, "--maker-folder",
              makerFolderWithDriver(), writeFile(tempPath("code.bin"), sampleCode(43009))});
  EXPECT_NE(r.status, 0);
  EXPECT_NE(
      r.out.find("The program has exceeded the capacity of 42KB, please add external flash !"),
      std::string::npos)
      << r.out << r.err;
  // The refusal has to come before the download is prepared.
  EXPECT_EQ(r.out.find("Prepare for download"), std::string::npos);
}

TEST(BoardCli, ChipAnsweringInsteadOfABoardIsAConnectFailure) {
  // A boot loader of the middle generation, whose status frame carries 0x50.
  BoardSimulator chip("", {}, "M6a-4K-E4K-L");
  ASSERT_FALSE(chip.pty.empty());
  test::CliOutcome r = vorisp({"board", "info", "-p", chip.pty});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_NE(r.out.find("  Connect fail !\n  Please check P3.2/P3.3 switch to download mode !"),
            std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vor

namespace vor {
namespace {

// Our own stand-ins for the maker's board firmware and loader (the maker's are not ours).
std::string makerFolderWithFirmware() {
  std::string dir = tempPath("maker-fw");
  fs::remove_all(dir);
  fs::create_directories(dir);
  // The two files differ in length and in pattern, so one taken for the other would be noticed;
  // the loader's 1500 bytes are looked for in the state after the update.
  std::vector<uint8_t> firmware(6000), loader(1500);
  for (size_t i = 0; i < firmware.size(); ++i) firmware[i] = static_cast<uint8_t>(i * 7 + 3);
  for (size_t i = 0; i < loader.size(); ++i) loader[i] = static_cast<uint8_t>(i * 5 + 1);
  writeFile(dir + "/board-firmware.bin", firmware);
  writeFile(dir + "/board-loader.bin", loader);
  return dir;
}

TEST(BoardCli, OlderBoardFirmwareIsReplacedWhenTheUserSaysYes) {
  BoardSimulator sim("B3-5V,fw=1.14");  // V = 270
  ASSERT_FALSE(sim.pty.empty());
  const std::string maker = makerFolderWithFirmware();
  test::CliOutcome r = vorisp({"board", "info", "-p", sim.pty, "--maker-folder", maker});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // Without --update-firmware the older board is only identified: the command still succeeds and
  // nothing is upgraded.
  EXPECT_EQ(r.out.find("Upgrading firmware"), std::string::npos) << r.out;

  r = vorisp({"board", "info", "-p", sim.pty, "--maker-folder", maker, "--update-firmware"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Firmware in the board is not the latest version, whether to update "
                       "automatically ?"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("Upgrading firmware automatically, DO NOT PLUG OUT USB CABLE ... OK !"),
            std::string::npos);
  EXPECT_NE(r.out.find("Completed !\n\nReconnect download board ... \n  Board Type: B3-5V\n  "
                       "Board version: 1.31"),
            std::string::npos)
      << r.out;
  // Session 1 belongs to the first info call. The second call reconnects after the upgrade, so the
  // state is complete only once session 3 is recorded.
  std::string state = sim.stateAfter(3);
  EXPECT_NE(state.find("\"loader\":{\"size\":1500,"), std::string::npos) << state;
  EXPECT_NE(state.find("\"firmware\":{\"size\":8048,"), std::string::npos) << state;
  // The number is the major version times 256 plus the minor one: 1.31 gives 256 + 31 = 287, just
  // as the 1.14 at the start gives 270.
  EXPECT_NE(state.find("\"version\":287"), std::string::npos);
}

TEST(BoardCli, ControlChipIsMadeOnTheChipDirectly) {
  const std::string maker = makerFolderWithFirmware();
  BoardSimulator chip("", {}, "M8-60K-E2K");
  ASSERT_FALSE(chip.pty.empty());
  test::CliOutcome r =
      vorisp({"board", "control-chip", "-p", chip.pty, "--variant", "5v", "--maker-folder", maker});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Programming user code ... OK !"), std::string::npos) << r.out;
  // Both streams are joined because the test requires the notice to appear but not on which of the
  // two.
  EXPECT_NE((r.out + r.err).find("Please re-power-on for B3/B2"), std::string::npos);
  // Through a board the chip cannot be reached for this.
  BoardSimulator board("B3-5V");
  ASSERT_FALSE(board.pty.empty());
  r = vorisp(
      {"board", "control-chip", "-p", board.pty, "--variant", "5v", "--maker-folder", maker});
  // The same command with the same files must fail here, which leaves the board on the line as the
  // only difference.
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.out.find("Please connect P3.2/P3.3 to GND and try again !"), std::string::npos)
      << r.out;
}

}  // namespace
}  // namespace vor
