// The demo images the program carries download through the real vorisp to the real vorisp-sim,
// as the "Download" button of the demo page hands them to a download.
#include <gtest/gtest.h>

#include <fstream>

#include "Process.h"
#include "tools/demo/DemoTable.h"
#include "tools/demo/SampleArchive.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

TEST(DemoImages, DownloadToTheSimulatedChip) {
  test::Process sim({VORISP_SIM_EXE, "--model", "M8-60K-E2K"});
  const std::string first = sim.readLine(5000ms);
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  const std::string pty = first.substr(4);
  for (uint32_t value : {demo::demoRows().front().number, demo::demoRows().back().number + 1}) {
    SCOPED_TRACE(value);
    const std::string path = test::tempPath("demo_") + std::to_string(value) + ".ihx";
    std::ofstream(path) << demo::demoTextsFromArchive(value).imageHex;
    test::Process dl(
        {VORISP_EXE, "--timeout", "10", "download", "-p", pty, "-m", "M8-60K-E2K", path});
    const std::string out = dl.readAll(30000ms);
    EXPECT_EQ(dl.wait(5000ms), 0) << out;
    EXPECT_NE(out.find("Programming user code ... OK !"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace vor
