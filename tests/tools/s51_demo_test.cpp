// Every demo image the archive carries starts on s51: after a few thousand instructions the
// registers hold what the demo's start sets up. Every header compiles with SDCC.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tools/S51Harness.h"
#include "tools/demo/DemoTable.h"
#include "tools/demo/HeaderText.h"
#include "tools/demo/SampleArchive.h"

namespace vor::demo {
namespace {

namespace fs = std::filesystem;

// One demo, named as in the demo table, with the registers to read and the values they must hold.
struct DemoStart {
  const char* source;
  std::map<int, int> sfrs;  // address → value after kSteps instructions
};

// The expected values are a snapshot after this many instructions. Another count may catch a timer
// flag or port pin in a different state, so check kStarts again when changing it.
constexpr int kSteps = 3000;

// TMOD 0x89, TCON 0x88, IE 0xA8, SCON 0x98, TH1 0x8D, P1 0x90, AUXR 0x8E, BRT 0x9C, T2L 0xD7,
// T2H 0xD6, T2CON 0xC8, RCAP2H 0xCB.
const DemoStart kStarts[] = {
    {"m8/blink", {{0x89, 0x01}, {0x90, 0xFE}}},
    {"m8/uart_echo", {{0x98, 0x50}, {0x89, 0x20}, {0x8D, 0xFD}, {0x88, 0xC0}}},  // TR1, TF1
    {"m8/timer0_interrupt", {{0x89, 0x01}, {0xA8, 0x82}, {0x88, 0x10}}},
    {"m8/int0", {{0xA8, 0x81}, {0x88, 0x01}, {0x90, 0xFF}}},
    {"m8/idle_wakeup", {{0x89, 0x01}, {0x88, 0x10}}},  // IE: EA is off while the count is read
    {"m8/uart_timer2", {{0x98, 0x50}, {0x8E, 0x15}, {0xD7, 0xE8}, {0xD6, 0xFF}}},
    {"m6a/uart_brt", {{0x98, 0x50}, {0x8E, 0x11}, {0x9C, 0xFD}}},
    {"m1/timer2_reload", {{0xC8, 0x04}, {0xCB, 0xDC}, {0xA8, 0xA0}}},
};

// Owns a directory for one run and deletes it with its contents on leaving scope. Do not copy it:
// both objects would name the same directory, and the first destroyed would remove it.
class TempDir {
 public:
  TempDir() {
    // The process id separates test processes running side by side, the counter the directories
    // within one process.
    path_ = fs::temp_directory_path() /
            ("vor-demo-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempDir() {
    // The overload with an error code does not throw on a failed removal; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  fs::path path_;
};

// Writes the image and a command file, lets s51 step through the program and print the registers,
// and returns its output. Only the addresses in sfrs are used here; the caller compares the
// values. A failed command gives an empty string.
std::string runOnS51(const std::string& imageHex, const std::map<int, int>& sfrs) {
  TempDir dir;
  std::ofstream(dir.path() / "demo.ihx") << imageHex;
  std::string get = "get sfr";
  for (const auto& [address, value] : sfrs) get += " " + std::to_string(address);
  std::ofstream(dir.path() / "commands")
      << "file \"" << (dir.path() / "demo.ihx").string() << "\"\nstep " << kSteps << "\n"
      << get << "\nquit\n";
  // Input comes from /dev/null, so s51 cannot wait at a prompt. The file names are relative to the
  // directory entered first.
  const std::string command =
      "cd '" + dir.path().string() + "' && s51 -t 8052 -b -C commands </dev/null >s51.out 2>&1";
  if (std::system(command.c_str()) != 0) return {};
  return s51::readFile(dir.path() / "s51.out");
}

// A demo added to the table without start values fails here, even where s51 is not installed.
TEST(DemoImages, EveryDemoInTheTableHasAStartCheck) {
  for (const DemoRow& row : demoRows()) {
    bool found = false;
    for (const DemoStart& start : kStarts) found = found || std::string(start.source) == row.source;
    EXPECT_TRUE(found) << row.source;
  }
}

class DemoImageStarts : public ::testing::TestWithParam<std::tuple<DemoStart, int>> {};

TEST_P(DemoImageStarts, OnS51) {
  if (!s51::available()) GTEST_SKIP() << "s51 not installed";
  const auto& [start, variant] = GetParam();
  const DemoRow* row = nullptr;
  for (const DemoRow& r : demoRows()) {
    if (std::string(r.source) == start.source) row = &r;
  }
  ASSERT_NE(row, nullptr);
  // The two builds of a demo have consecutive numbers: the row's own number is the assembly build,
  // the next one the C build.
  const DemoTexts texts = demoTextsFromArchive(row->number + static_cast<uint32_t>(variant));
  ASSERT_FALSE(texts.imageHex.empty());
  const std::string out = runOnS51(texts.imageHex, start.sfrs);
  // Cutting the output here keeps the step report away from the register parser. The empty output
  // of a failed run also stops at this check.
  const size_t at = out.find("get sfr");
  ASSERT_NE(at, std::string::npos) << out;
  const std::map<int, int> values = s51::sfrValues(out.substr(at));
  for (const auto& [address, value] : start.sfrs) {
    ASSERT_TRUE(values.contains(address)) << out;
    EXPECT_EQ(values.at(address), value) << "SFR 0x" << std::hex << address << "\n" << out;
  }
}

INSTANTIATE_TEST_SUITE_P(AsmAndC, DemoImageStarts,
                         ::testing::Combine(::testing::ValuesIn(kStarts), ::testing::Values(0, 1)),
                         [](const auto& p) {
                           // Test names may hold only letters, digits and underscores, so
                           // "m8/blink" with variant 0 becomes "m8_blink_asm".
                           std::string name = std::get<0>(p.param).source;
                           for (char& c : name) c = c == '/' ? '_' : c;
                           return name + (std::get<1>(p.param) == 0 ? "_asm" : "_c");
                         });

TEST(Headers, EveryHeaderCompilesWithSdcc) {
  if (!s51::available()) GTEST_SKIP() << "SDCC not installed";
  for (int i = 0; i < kHeaderTextCount; ++i) {
    // A fresh directory per header, so a header that relies on another one of the set fails to
    // compile.
    TempDir dir;
    std::ofstream(dir.path() / headerFileName(i)) << headerFromArchive(i);
    // The small program uses the interrupt macro, a port bit, whole registers and control bits, so
    // a missing definition of one of these stops the compiler. It is compiled but not linked.
    std::ofstream(dir.path() / "use.c")
        << "#include \"" << headerFileName(i) << "\"\n"
        << "void isr(void) VOR_INTERRUPT(VOR_TIMER0_VECTOR) { P1_0 = !P1_0; }\n"
        << "void main(void) { TMOD = 1; TR0 = 1; ET0 = 1; EA = 1; for (;;) P1 = P3; }\n";
    const std::string command =
        "cd '" + dir.path().string() + "' && sdcc -mmcs51 -c use.c >build.log 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << headerFileName(i) << "\n"
                                               << s51::readFile(dir.path() / "build.log");
  }
}

}  // namespace
}  // namespace vor::demo
