// vorisp project save with the inputs of the extension pages, with the real vorisp (and
// vorisp-sim): what save takes, show gives back; a saved project numbers its chips as the same
// flags given to download do; and a bad value is refused as the download refuses it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "CliRun.h"
#include "Process.h"
#include "extensions/ExchangeRules.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"

namespace vor {
namespace {

using namespace std::chrono_literals;

using Outcome = test::CliOutcome;
using Args = std::vector<std::string>;

constexpr const char* kModel = "M8-6K-E2K";  // code 0x1800 bytes, the EEPROM after it
constexpr const char* kFirmware =
    "read=A15A,reply=DEADBEEF,reset=A25AC3,entry=1234567890ABCDEF,baud=9600";

Outcome vorisp(const Args& args) {
  return test::runCli(VORISP_EXE, args, test::tempPath("save_err.txt"));
}

std::string codeFile() {
  const std::string path = test::tempPath("save_code.bin");
  std::vector<char> code(700);
  for (size_t i = 0; i < code.size(); ++i) code[i] = static_cast<char>(i * 13 + 5);
  std::ofstream(path, std::ios::binary).write(code.data(), static_cast<std::streamsize>(700));
  return path;
}

Args join(Args a, const Args& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The object under a dotted path ("userExchange.line") of a one-line JSON text, or "".
std::string object(const std::string& json, const std::string& path) {
  std::string at = json;
  std::stringstream names(path);
  for (std::string name; std::getline(names, name, '.');) {
    const size_t start = at.find("\"" + name + "\":{");
    if (start == std::string::npos) return "";
    size_t i = at.find('{', start), depth = 0;
    const size_t open = i;
    for (; i < at.size(); ++i) {
      if (at[i] == '{') ++depth;
      if (at[i] == '}' && --depth == 0) break;
    }
    at = at.substr(open, i - open + 1);
  }
  return at;
}

// A flat field of an object: a string's text, or a number or literal as written.
std::string field(const std::string& json, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  auto at = json.find(quoted);
  if (at == std::string::npos) return "<missing>";
  at += quoted.size();
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

struct Expect {
  const char* object;  // dotted path of the object in show's JSON
  const char* key;
  std::string value;
};

// Each page's settings saved from flags, then shown: JSON fields, a line of the text form and,
// where the page form stores something other than the flag, what a download takes of it.
TEST(ProjectSave, EveryDownloadInputIsSavedAndShown) {
  struct Case {
    const char* name;
    const char* model;
    Args flags;
    std::vector<Expect> json;
    std::string text;
  };
  // A project's series is its file's name.
  const std::string project = test::tempPath("save_every.vor");
  const std::string series = std::filesystem::path(project).stem().string();
  const Case cases[] = {
      {"serial numbers in both areas",
       kModel,
       {"--serial", "17f0:4:dec", "--serial-value", "1234", "--serial-step", "3", "--eeprom-serial",
        "10:3:ascii", "--eeprom-serial-value", "0x2A"},
       {{"serialNumbers.code", "enabled", "true"},
        {"serialNumbers.code", "spec", "0x17F0:4:dec"},
        {"serialNumbers.code", "address", "6128"},
        {"serialNumbers.code", "value", "0x4D2"},
        {"serialNumbers.code", "increment", "0x3"},
        // The EEPROM field at its offset, as the page shows it; not with the code size added.
        {"serialNumbers.eeprom", "spec", "0x10:3:ascii"},
        {"serialNumbers.eeprom", "address", "16"},
        {"serialNumbers.eeprom", "value", "0x2A"},
        {"serialNumbers.eeprom", "increment", "0x1"},
        {"serialNumbers", "series", series}},
       "serial number, code area: on, 4 bytes at 17F0H, first number 1234 (0x4D2), step 3, "
       "format DEC"},
      {"a field alone starts at 0 with step 1",
       kModel,
       {"--serial", "100:2"},
       {{"serialNumbers.code", "spec", "0x100:2:hex"},
        {"serialNumbers.code", "value", "0x0"},
        {"serialNumbers.code", "increment", "0x1"},
        {"serialNumbers.eeprom", "enabled", "false"}},
       "serial series: " + series},
      {"RS485 at the next program and now",
       kModel,
       {"--rs485", "tx=P3.5:high,rx=P3.4:low", "--rs485-now"},
       {{"rs485", "enableAtNextProgram", "true"},
        {"rs485", "spec", "rx=P3.4:low,tx=P3.5:high"},
        {"rs485", "receivePin", "B4"},
        {"rs485", "programWithRs485", "true"}},
       "RX pin P3.4 (B4H) Low Enable, TX pin P3.5 (B5H) High Enable; program with RS485 now: on"},
      {"RS485 at the next program only",
       kModel,
       {"--rs485", "rx=P1.0:high,tx=P1.1:low"},
       {{"rs485", "spec", "rx=P1.0:high,tx=P1.1:low"}, {"rs485", "programWithRs485", "false"}},
       "program with RS485 now: off"},
      {"exchange into the code area",
       kModel,
       {"--exchange", "read=A15A,size=4,addr=1000,reset=A25AC3,baud=19200,parity=even,stop=2"},
       {{"userExchange", "enabled", "true"},
        {"userExchange", "area", "code"},
        {"userExchange", "firstAddress", "4096"},
        {"userExchange", "lastAddress", "4099"},
        {"userExchange", "size", "4"},
        {"userExchange", "readCommand", "A15A"},
        {"userExchange", "resetCommand", "A25AC3"},
        {"userExchange.line", "baud", "19200"},
        {"userExchange.line", "parity", "2"},
        {"userExchange.line", "stopBits", "2"}},
       "user exchange: on, 19200 baud, parity even, stop bits 2, 4 bytes at 1000H..1003H, read "
       "command: A1 5A, reset command: A2 5A C3"},
      // This model's EEPROM starts at 1800H of its address map: the page shows the last byte
      // from there, the flag gives the offset.
      {"exchange into an EEPROM with its own base",
       "M2-6K-E4K",
       {"--exchange", "size=2,addr=20,area=eeprom"},
       {{"userExchange", "area", "eeprom"},
        {"userExchange", "firstAddress", "32"},
        {"userExchange", "lastAddress", std::to_string(0x1800 + 0x21)},
        {"userExchange", "readCommand", ""}},
       "2 bytes at EEPROM offset 0020H..0021H, read command: none"},
      {"self-define command and reset sequence",
       kModel,
       {"--self-define", "1234AB,baud=4800,parity=odd", "--reset", "dtr:0,rts:1,wait:100,rts:0"},
       {{"customCommand", "enabled", "true"},
        {"customCommand", "command", "1234AB"},
        {"customCommand", "resetSequence", "dtr:0,rts:1,wait:100,rts:0"},
        {"customCommand.line", "baud", "4800"},
        {"customCommand.line", "parity", "1"}},
       "custom command: on, 4800 baud, parity odd, stop bits 1, 3 bytes: 12 34 AB"},
      {"a reset sequence alone",
       kModel,
       {"--reset", "rts-power"},
       {{"customCommand", "enabled", "false"}, {"customCommand", "resetSequence", "rts-power"}},
       "reset sequence: rts-power"},
      {"debug variables",
       kModel,
       {"--isp-frequency", "12000000", "--isp-baud-delay", "7", "--isp-7f-size", "3"},
       {{"debug", "ispFrequency", "12000000"},
        {"debug", "ispBaudDelay", "7"},
        {"debug", "isp7FSize", "3"}},
       "IspFrequency 12000000, IspBaudDelay 7, Isp7FSize 3"},
      {"none of them: the pages' defaults",
       kModel,
       {},
       {{"serialNumbers.code", "enabled", "false"},
        {"rs485", "enableAtNextProgram", "false"},
        {"userExchange", "enabled", "false"},
        {"customCommand", "enabled", "false"},
        {"customCommand", "resetSequence", ""},
        {"debug", "ispFrequency", "0"},
        {"debug", "isp7FSize", "1"}},
       "IspFrequency 0, IspBaudDelay 0, Isp7FSize 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(project.c_str());
    Outcome saved = vorisp(join({"project", "save", project, "-m", c.model, codeFile()}, c.flags));
    ASSERT_EQ(saved.status, 0) << saved.out << saved.err;
    Outcome shown = vorisp({"--json", "project", "show", project});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const Expect& e : c.json)
      EXPECT_EQ(field(object(shown.out, e.object), e.key), e.value) << e.object << "." << e.key;
    Outcome text = vorisp({"project", "show", project});
    EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
  }
  std::remove(project.c_str());
}

// What the stored page form of an exchange gives a download is what the flag gives it: the
// first byte at the offset in the image, where the EEPROM follows the code.
TEST(ProjectSave, TheStoredExchangeGivesTheDownloadTheFlagsAddress) {
  const ModelTable& table = ModelTable::shipped();
  struct Case {
    const char* model;
    const char* exchange;
    uint32_t imageAddress;  // in the download's image, code size included for the EEPROM
  } cases[] = {
      {kModel, "size=4,addr=17F0", 0x17F0},
      {kModel, "size=8,addr=7F8,area=eeprom", 0x1800 + 0x7F8},
      {"M2-6K-E4K", "size=1,addr=0,area=eeprom", 0x1800},
      {"M2-6K-E4K", "size=3,addr=FFD,area=eeprom", 0x1800 + 0xFFD},
  };
  const std::string project = test::tempPath("save_exchange.vor");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exchange);
    Outcome saved =
        vorisp({"project", "save", project, "-m", c.model, codeFile(), "--exchange", c.exchange});
    ASSERT_EQ(saved.status, 0) << saved.err;
    const ProjectReadResult r = loadProjectFile(project);
    ASSERT_TRUE(r.ok());
    const ModelRecord& model = *table.findByName(c.model);
    const UserExchangeRequest request =
        exchangeRequestOf(r.data.userExchange, exchangeLimitsOf(model));
    EXPECT_TRUE(request.enabled);
    EXPECT_EQ(request.imageAddress, c.imageAddress);
  }
  std::remove(project.c_str());
}

struct Simulator {
  Simulator(const std::vector<std::string>& watches, const std::string& firmware) {
    Args argv = {VORISP_SIM_EXE, "--model", kModel};
    for (const std::string& w : watches) argv.insert(argv.end(), {"--watch", w});
    if (!firmware.empty()) argv.insert(argv.end(), {"--user-firmware", firmware});
    process = std::make_unique<test::Process>(argv);
    std::string first = process->readLine(5000ms);
    if (first.rfind("PTY ", 0) == 0) pty = first.substr(4);
  }
  std::unique_ptr<test::Process> process;
  std::string pty;
};

// The watched bytes of every session that completed: "0x17F0: 00001234" per watch, in order.
std::vector<std::string> watched(const std::string& simOutput) {
  std::vector<std::string> out;
  std::istringstream in(simOutput);
  bool complete = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("session ", 0) == 0) complete = line.find(": complete") != std::string::npos;
    if (complete && line.rfind("  watch ", 0) == 0) out.push_back(line.substr(8));
  }
  return out;
}

// Two chips programmed from the flags, and two from a project saved with the same flags, each
// series new: both pairs hold the same numbers and data.
TEST(ProjectSave, ASavedProjectNumbersTheChipsAsItsFlagsDo) {
  struct Case {
    const char* name;
    Args flags;
    std::vector<std::string> watches;
    const char* firmware;
    std::vector<std::string> expected;  // both chips, every watch
  } cases[] = {
      {"both areas, with values and steps",
       {"--serial", "17f0:4:dec", "--serial-value", "1234", "--serial-step", "3", "--eeprom-serial",
        "10:2:hex", "--eeprom-serial-value", "0x100", "--eeprom-serial-step", "2"},
       {"17f0:4", "1810:2"},
       "",
       {"0x17F0: 00001234", "0x1810: 0100", "0x17F0: 00001237", "0x1810: 0102"}},
      {"the EEPROM alone, from 0",
       {"--eeprom-serial", "7fc:4:ascii"},
       {"1ffc:4"},
       "",
       {"0x1FFC: 30303030", "0x1FFC: 30303031"}},
      {"an exchange into the EEPROM beside a code number",
       {"--exchange", "read=A15A,size=4,addr=20,area=eeprom,reset=A25AC3,baud=9600", "--serial",
        "17f0:3:ascii", "--serial-value", "7"},
       {"1820:4", "17f0:3"},
       kFirmware,
       {"0x1820: DEADBEEF", "0x17F0: 303037", "0x1820: DEADBEEF", "0x17F0: 303038"}},
  };
  const std::string project = test::tempPath("save_numbers.vor");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove(project.c_str());
    Outcome saved = vorisp(join({"project", "save", project, "-m", kModel, codeFile()}, c.flags));
    ASSERT_EQ(saved.status, 0) << saved.err;
    std::vector<std::string> held[2];
    for (int way = 0; way < 2; ++way) {
      SCOPED_TRACE(way == 0 ? "download with the flags" : "download --project");
      const std::string state = test::tempPath("save_numbers.state");
      std::remove(state.c_str());
      Simulator sim(c.watches, c.firmware);
      ASSERT_FALSE(sim.pty.empty());
      for (int chip = 0; chip < 2; ++chip) {
        // A chip with the user's firmware hears it again once that runs after the session.
        if (chip > 0 && *c.firmware) std::this_thread::sleep_for(1000ms);
        const Args common = {"--timeout", "10", "download", "-p", sim.pty, "--serial-state", state};
        Outcome r =
            vorisp(way == 0 ? join(join(common, {"-m", kModel}), join(c.flags, {codeFile()}))
                            : join(common, {"--project", project}));
        ASSERT_EQ(r.status, 0) << r.out << r.err;
      }
      held[way] = watched(sim.process->readAll(2500ms));
      std::remove(state.c_str());
    }
    EXPECT_EQ(held[0], c.expected);
    EXPECT_EQ(held[1], held[0]);
  }
  std::remove(project.c_str());
}

// The line a run said about a refusal: the first on stderr that holds the text.
std::string lineWith(const std::string& err, const std::string& text) {
  std::istringstream in(err);
  for (std::string line; std::getline(in, line);)
    if (line.find(text) != std::string::npos) return line;
  return "<none in: " + err + ">";
}

TEST(ProjectSave, BadValuesAreRefusedAsTheDownloadRefusesThem) {
  struct Case {
    Args flags;
    const char* message;
    bool downloadTakesIt;  // the download has the option too: the same line
  } cases[] = {
      {{"--serial", "17f0:20"}, "--serial 17f0:20: expected ADDR:LEN[:hex|dec|ascii]", true},
      {{"--serial", "1800:1"}, "lies outside the code area of M8-6K-E2K", true},
      {{"--serial", "17f0:4", "--serial-step", "0"}, "every chip would get the same number", true},
      {{"--serial", "17f0:4", "--serial-value", "12a"},
       "--serial-value 12a: is not a number",
       true},
      {{"--eeprom-serial-value", "5"}, "--eeprom-serial-value 5: needs --eeprom-serial", true},
      {{"--eeprom-serial", "7ff:2"}, "lies outside the EEPROM of M8-6K-E2K", true},
      {{"--rs485", "rx=P9.9:low,tx=P3.5:high"},
       "--rs485 \"rx=P9.9:low\" is not rx=PIN:LEVEL",
       true},
      {{"--rs485-now"}, "--rs485-now needs --rs485", true},
      {{"--exchange", "read=A1,size=9,addr=0"}, "--exchange: size=9: expected 1 to 8", true},
      {{"--exchange", "size=4,addr=7FE,area=eeprom"}, "outside the EEPROM of M8-6K-E2K", true},
      {{"--self-define", "xyz"}, "--self-define: command=xyz", true},
      {{"--reset", "wait:20000"}, "the wait must be 1 to 10000 ms", true},
      {{"--freq", "nan"}, "--freq nan: the frequency must be a number of MHz", true},
      {{"--isp-frequency", "999999"},
       "--isp-frequency 999999: IspFrequency takes 0 or 1000000..100000000 (Hz)",
       false},
      {{"--isp-baud-delay", "5001"},
       "--isp-baud-delay 5001: IspBaudDelay takes 0..5000 (ms)",
       false},
      {{"--isp-7f-size", "0"}, "--isp-7f-size 0: Isp7FSize takes 1..8", false},
      {{"--isp-7f-size", "2x"}, "--isp-7f-size 2x: Isp7FSize takes 1..8", false},
  };
  const std::string project = test::tempPath("save_refused.vor");
  const std::string state = test::tempPath("save_refused.state");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove(project.c_str());
    Outcome saved = vorisp(join({"project", "save", project, "-m", kModel, codeFile()}, c.flags));
    EXPECT_EQ(saved.status, 2) << saved.out << saved.err;
    const std::string said = lineWith(saved.err, c.message);
    EXPECT_EQ(said.rfind("vorisp: ", 0), 0u) << said;
    EXPECT_FALSE(std::ifstream(project).good()) << "nothing is saved";
    if (!c.downloadTakesIt) continue;
    Outcome download = vorisp(
        join({"download", "-p", "/dev/null", "-m", kModel, "--serial-state", state, codeFile()},
             c.flags));
    EXPECT_EQ(download.status, 2) << download.err;
    EXPECT_EQ(lineWith(download.err, c.message), said);
  }
  std::remove(project.c_str());
  std::remove(state.c_str());
}

}  // namespace
}  // namespace vor
