// The debug console's ranges. The console lives with the window but needs no widgets, so its
// logic is compiled in here and tested without Qt.
#include <gtest/gtest.h>

#include "app/DebugConsole.cpp"
#include "project/ProjectFile.h"
#include "project/ProjectRecords.h"

namespace vor {
namespace {

// Feeds SET lines to runDebugCommand and checks the limits of five debug variables from both sides
// where a row exists for it. Each case starts from fresh variables with known values, runs one
// line, and compares the variables with a copy taken before. A refused line must name the range
// and leave the five fields alone; an accepted one must print an arrow and no word of a range.
TEST(DebugConsoleRanges, ValuesOutsideTheRangeAreRefusedAndNamed) {
  struct Case {
    const char* line;
    const char* says;  // empty: accepted
  };
  const Case cases[] = {
      {"SET Isp485Delay AS -1", "Isp485Delay : -1 is outside 0..5000 (ms), nothing changed\r\n"},
      {"SET IspBaudDelay AS -1", "IspBaudDelay : -1 is outside 0..5000 (ms), nothing changed\r\n"},
      {"SET IspBaudDelay AS 0xFFFFFFFF", "IspBaudDelay : 4294967295 is outside 0..5000 (ms)"},
      {"SET IspBaudDelay AS 5001", "is outside 0..5000 (ms)"},
      {"SET IspBaudDelay AS 5000", ""},
      {"SET Isp485Delay AS 0", ""},
      {"SET IspComStopBit AS 3", "IspComStopBit : 3 is outside 0..2"},
      {"SET IspComStopBit AS 2", ""},
      {"SET Isp7FSize AS 0", "Isp7FSize : 0 is outside 1..8"},
      {"SET Isp7FSize AS 9", "Isp7FSize : 9 is outside 1..8"},
      {"SET Isp7FSize AS 8", ""},
      {"SET IspFrequency AS 0", ""},
      {"SET IspFrequency AS 999999",
       "IspFrequency : 999999 is outside 0 or 1000000..100000000 (Hz)"},
      {"SET IspFrequency AS 100000001", "is outside 0 or 1000000..100000000 (Hz)"},
      {"SET IspFrequency AS 24000000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DebugVariables vars = resetDebugVariables();
    // The presets differ from every value the refused lines try to set, so a refused value that
    // was stored anyway would show up as a change.
    vars.isp485Delay = 7;
    vars.ispBaudDelay = 7;
    vars.ispComStopBit = 1;
    vars.isp7FSize = 3;
    vars.ispFrequency = 11059200;
    const DebugVariables before = vars;
    const std::string out = runDebugCommand(c.line, vars);
    const bool changed =
        vars.isp485Delay != before.isp485Delay || vars.ispBaudDelay != before.ispBaudDelay ||
        vars.ispComStopBit != before.ispComStopBit || vars.isp7FSize != before.isp7FSize ||
        vars.ispFrequency != before.ispFrequency;
    // An empty text marks an accepted line. There only the output is checked, not the stored
    // value; the comparison with the copy serves the refused lines.
    if (*c.says == '\0') {
      EXPECT_NE(out.find(" -> "), std::string::npos) << out;
      EXPECT_EQ(out.find("outside"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find(c.says), std::string::npos) << out;
      EXPECT_FALSE(changed);
    }
  }
}

// The console and a project file draw the same line: what the console refuses, a project cannot
// bring in either.
TEST(DebugConsoleRanges, AProjectTakesExactlyTheValuesTheConsoleTakes) {
  const std::pair<const char*, uint8_t> stored[] = {{"IspFrequency", record::kDebugFrequency},
                                                    {"IspBaudDelay", record::kDebugBaudDelay},
                                                    {"Isp7FSize", record::kDebug7FSize}};
  const int64_t values[] = {-1,   0,      1,       2,         8,         9,         5000,
                            5001, 999999, 1000000, 100000000, 100000001, 0xFFFFFFFF};
  for (const auto& [name, type] : stored) {
    for (int64_t value : values) {
      SCOPED_TRACE(testing::Message() << name << " " << value);
      DebugVariables console = resetDebugVariables();
      const std::string out =
          runDebugCommand(std::string("SET ") + name + " AS " + std::to_string(value), console);
      const bool consoleTakes = out.find(" -> ") != std::string::npos;

      std::vector<uint8_t> stream(kProjectMagic.begin(), kProjectMagic.end());
      std::vector<uint8_t> data;
      appendLe32(data, static_cast<uint32_t>(value));
      appendProjectRecord(stream, type, data);
      appendProjectRecord(stream, record::kEnd, {});
      const ProjectReadResult r = readProject(stream);
      ASSERT_TRUE(r.ok());
      EXPECT_EQ(r.notes.empty(), consoleTakes);
      // Taken or not, both end with the same value.
      EXPECT_EQ(r.data.debug.ispFrequency, console.ispFrequency);
      EXPECT_EQ(r.data.debug.ispBaudDelay, console.ispBaudDelay);
      EXPECT_EQ(r.data.debug.isp7FSize, console.isp7FSize);
    }
  }
}

}  // namespace
}  // namespace vor
