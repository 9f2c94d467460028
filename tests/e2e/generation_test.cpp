// The real programs over a pseudo-terminal, with a chip of another generation than the chosen
// model on the line.
#include <gtest/gtest.h>

#include <fstream>

#include "Process.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

std::string startSimulator(test::Process& sim) {
  std::string first = sim.readLine(5000ms);
  return first.rfind("PTY ", 0) == 0 ? first.substr(4) : std::string();
}

std::string codeFile() {
  std::string path = test::tempPath("line_faults_code.bin");
  std::ofstream(path, std::ios::binary) << std::string(2000, '\x33');
  return path;
}

// The oldest boot loaders ask to be confirmed; over a pty the status frame reaches a host that
// chose a newer model anyway. The tool names both models and exits as "wrong model".
TEST(CliGeneration, AChipOfAnotherGenerationIsNamed) {
  test::Process sim({VORISP_SIM_EXE, "--model", "M1-2K-E4K"});
  std::string pty = startSimulator(sim);
  ASSERT_FALSE(pty.empty());
  test::Process dl({"/bin/sh", "-c",
                    std::string("exec '") + VORISP_EXE + "' --timeout 10 download -p " + pty +
                        " -m M8-6K-E2K " + codeFile() + " 2>&1"});
  std::string out = dl.readAll(30000ms);
  EXPECT_EQ(dl.wait(5000ms), 4) << out;
  EXPECT_NE(out.find("  MCU type: M1-2K-E4K"), std::string::npos) << out;
  EXPECT_NE(out.find("MCU type is incorrect ."), std::string::npos) << out;
}

}  // namespace
}  // namespace vor
