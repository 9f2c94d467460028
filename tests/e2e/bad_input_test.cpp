// What the command line says and returns for bad input and a link that goes away.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

// Runs the real vorisp on damaged files, wrong arguments and a port that disappears, and checks
// the exit status together with the text the user sees. Input files are written under names that
// carry the process id, then vorisp() starts the program through a shell and collects its output
// before its status. Bad input is expected to end with status 2, a link lost during a download
// with status 1.
std::string tempFile(const std::string& name, const std::string& content) {
  std::string path = test::tempPath(name);
  std::ofstream(path, std::ios::binary) << content;
  return path;
}

struct Outcome {
  int status;
  std::string out;
};

// Runs vorisp with stderr folded into stdout.
Outcome vorisp(std::vector<std::string> args) {
  std::vector<std::string> argv = {"/bin/sh", "-c", ""};
  std::string cmd = std::string("exec '") + VORISP_EXE + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  // With exec the shell is replaced by vorisp, so the status that wait returns is vorisp's own.
  // The redirection puts error text into the one pipe that Process reads.
  argv[2] = cmd + " 2>&1";
  test::Process p(argv);
  // Read before waiting: a program that fills the pipe blocks until someone reads, and would then
  // never end within the wait.
  std::string out = p.readAll(20000ms);
  return {p.wait(5000ms), out};
}

TEST(CliBadInput, ClearMessageAndStatusTwo) {
  std::string damaged = tempFile("damaged.hex", ":0100000002FD\n:0100010002FD\n:00000001FF\n");
  std::string big = tempFile("big.bin", std::string(100000, '\x55'));
  std::string small = tempFile("small.bin", "\x02\x00\x03");
  std::string notSerial = tempFile("not_a_port", "x");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* says;
  };
  const Case cases[] = {
      {"damaged HEX",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", damaged},
       "damaged.hex:2:"},
      {"oversized", {"download", "-p", "/dev/null", "-m", "M8b-1K", big}, "more than M8b-1K takes"},
      {"missing file",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", "/nonexistent/x.hex"},
       "Open file \"/nonexistent/x.hex\" failed !"},
      {"unknown model", {"check", "-p", "/dev/null", "-m", "M8-6K-E3K"}, "nearest: M8-6K-E2K"},
      {"not a serial device",
       {"check", "-p", notSerial, "-m", "M8-6K-E2K"},
       "is not a serial device"},
      {"bad address",
       {"download", "-p", "/dev/null", "-m", "M8-6K-E2K", "--code-addr", "xyz", small},
       "hexadecimal"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Outcome o = vorisp(c.args);
    EXPECT_EQ(o.status, 2) << o.out;
    EXPECT_NE(o.out.find(c.says), std::string::npos) << o.out;
  }
}

TEST(CliBadInput, BrokenModelTableNamesFileLineAndColumn) {
  std::string dir = test::tempPath("table/");
  std::filesystem::create_directories(dir);
  std::ofstream(dir + "models.csv")
      << "flags,name,magic,altMagic,codeSize,eepromSize,eepromBase,flashSpan,reservedTail,subCode\n"
      << "0x090BAF,My-Chip,0xF4ZZ,0,8192,0,0,0x10000,7,0\n";
  std::filesystem::copy_file(std::string(VOR_SOURCE_DIR) + "/data/families.csv",
                             dir + "families.csv",
                             std::filesystem::copy_options::overwrite_existing);
  Outcome o = vorisp({"models", "--table", dir});
  EXPECT_EQ(o.status, 2) << o.out;
  EXPECT_NE(o.out.find("models.csv:2:"), std::string::npos) << o.out;
}

// The simulator ends in the middle of a slow download: the tool reports a failure in time.
TEST(CliBadInput, PortVanishingMidDownloadFails) {
  test::Process sim({VORISP_SIM_EXE, "--model", "M8-62K-IAP", "--pace"});
  std::string first = sim.readLine(5000ms);
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  std::string pty = first.substr(4);
  std::string code = tempFile("long.bin", std::string(60000, '\x5A'));
  std::string cmd = std::string("exec '") + VORISP_EXE + "' --timeout 10 download -p " + pty +
                    " -m M8-62K-IAP --max-baud 9600 " + code + " 2>&1";
  test::Process dl({"/bin/sh", "-c", cmd});
  // At 9600 baud a byte takes at least 10 bits, so 60000 bytes need more than 62 seconds. Three
  // seconds in, the transfer cannot have finished, which keeps the kill ahead of the end of the
  // download.
  std::this_thread::sleep_for(3000ms);
  sim.signal(SIGKILL);
  // The limit of 30 seconds bounds how long the tool may take to notice the loss; a tool still
  // running after that fails the status check, since wait then returns -1.
  std::string out = dl.readAll(30000ms);
  int status = dl.wait(5000ms);
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(out.find("Download failed : the serial port was lost !"), std::string::npos) << out;
  EXPECT_EQ(out.find("Complete !"), std::string::npos) << out;
}

}  // namespace
}  // namespace vor
