// vorisp against simulated USB writers, through the real libusb code of platform/UsbDevice and
// the stand-in for libusb: listing, checking and downloading each USB family, a gang with a
// serial port, the doctor, the writer's faults, and writers pulled out and plugged in again.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "TestBytes.h"
#include "UsbSim.h"

namespace vor {
namespace {

using namespace std::chrono_literals;
using test::CliOutcome;
using test::randomBytes;
using test::UsbWriter;

using Bytes = std::vector<uint8_t>;

std::string temp(const std::string& name) {
  return test::tempPath("usb_" + name);
}

CliOutcome vorisp(const std::vector<std::string>& args, const std::vector<std::string>& sockets) {
  return test::runCli(VORISP_EXE, args, temp("stderr.txt"), test::usbSimEnv(sockets));
}

std::string writeFile(const std::string& name, const Bytes& bytes) {
  const std::string path = temp(name);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
  return path;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The digest of an area ("code", "eeprom") in a state file.
std::string digestIn(const std::string& json, const std::string& area) {
  const auto at = json.find("\"" + area + "\":{");
  if (at == std::string::npos) return {};
  const std::string tag = "\"sha256\":\"";
  const auto from = json.find(tag, at);
  if (from == std::string::npos) return {};
  return json.substr(from + tag.size(), 64);
}

// The writers `vorisp ports` lists, by their "USBn" and the label.
std::vector<std::string> listedWriters(const std::vector<std::string>& sockets) {
  const CliOutcome r = vorisp({"ports"}, sockets);
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> writers;
  std::istringstream in(r.out);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("USB", 0) == 0) writers.push_back(line);
  return writers;
}

// --- each USB family, checked and downloaded ---

// By name, which the test's name and its parameter show.
std::vector<std::string> usbFamilyModels() {
  std::vector<std::string> names;
  for (const ModelRecord* m : test::oneModelPerUsbFamily()) names.push_back(m->name);
  return names;
}

class UsbFamily : public ::testing::TestWithParam<std::string> {};

TEST_P(UsbFamily, ChecksAndDownloads) {
  const std::string model = GetParam();
  const ModelRecord& m = *ModelTable::shipped().findByName(model);
  UsbWriter writer(model);
  ASSERT_FALSE(writer.socket.empty()) << writer.output();

  const CliOutcome check = vorisp({"check", "-p", "USB1", "-m", model}, {writer.socket});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_TRUE(has(check.out, "MCU type: " + model)) << check.out;
  EXPECT_TRUE(has(check.out, "Current H/W Option:")) << check.out;

  const Bytes code = randomBytes(std::min<size_t>(m.codeSize - 512, 3000), m.family());
  const Bytes eeprom = randomBytes(std::min<size_t>(m.eepromSize, 600), m.family() + 100);
  std::vector<std::string> args = {
      "--json", "download", "-p", "USB1", "-m", model, writeFile("code.bin", code)};
  if (!eeprom.empty()) args.insert(args.end(), {"--eeprom", writeFile("eeprom.bin", eeprom)});
  const CliOutcome r = vorisp(args, {writer.socket});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "  Complete !")) << r.err;  // --json: the log on stderr
  EXPECT_TRUE(has(r.out, "\"result\":\"success\"")) << r.out;

  // The chip holds what was sent, and its boot loader saw no error in either session.
  const std::string state = writer.stateJson();
  EXPECT_EQ(digestIn(state, "code"), test::writtenDigest(code)) << state;
  if (!eeprom.empty()) {
    EXPECT_EQ(digestIn(state, "eeprom"), test::writtenDigest(eeprom));
  }
  EXPECT_TRUE(has(state, "\"complete\":true")) << state;
  const std::string sessions = writer.output();
  EXPECT_TRUE(has(sessions, "session 2: complete")) << sessions;
  EXPECT_FALSE(has(sessions, "error:")) << sessions;
}

INSTANTIATE_TEST_SUITE_P(EveryFamily, UsbFamily, ::testing::ValuesIn(usbFamilyModels()),
                         [](const ::testing::TestParamInfo<std::string>& model) {
                           std::string name = model.param;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

// The line's per-chip data reaches a chip behind a USB writer too.
TEST(UsbSimCli, ChipDataGoesThroughTheWriter) {
  const std::string model = test::oneModelPerUsbFamily().front()->name;
  UsbWriter writer(model, {"--watch", "1000:4"});
  ASSERT_FALSE(writer.socket.empty()) << writer.output();
  const std::string program = temp("chip_data.sh");
  std::ofstream(program) << "echo \"code 0x1000 CAFEF00D\"\n";
  const CliOutcome r = vorisp({"download", "-p", "USB1", "-m", model, "--chip-data",
                               "sh " + program, writeFile("code.bin", randomBytes(512, 1))},
                              {writer.socket});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const std::string sessions = writer.output();
  EXPECT_TRUE(has(sessions, "watch 0x1000: CAFEF00D")) << sessions;
}

// --- listing ---

TEST(UsbSimCli, PortsListTheWritersAttachedInSocketOrder) {
  UsbWriter first("M8b-20K"), second("M8-6K-E2K");
  ASSERT_FALSE(first.socket.empty());
  ASSERT_FALSE(second.socket.empty());
  const std::string absent = temp("nobody.sock");
  const std::vector<std::string> all = {absent, first.socket, second.socket};

  EXPECT_EQ(listedWriters(all),
            (std::vector<std::string>{"USB1  VOR USB Writer (USB1)  [564f:5212]",
                                      "USB2  VOR USB Writer (USB2)  [564f:5212]"}));
  const CliOutcome json = vorisp({"--json", "ports"}, all);
  EXPECT_TRUE(has(json.out, "{\"path\":\"USB2\",\"name\":\"VOR USB Writer (USB2)\"")) << json.out;
  // "USBn" is the n-th writer attached: the second socket's chip answers on USB2.
  const CliOutcome two = vorisp({"check", "-p", "USB2", "-m", "M8-6K-E2K"}, all);
  EXPECT_EQ(two.status, 0) << two.out << two.err;
  EXPECT_TRUE(has(two.out, "MCU type: M8-6K-E2K")) << two.out;

  // Without the setting the stand-in is not loaded, and no writer shows here.
  const CliOutcome plain = test::runCli(VORISP_EXE, {"ports"}, temp("plain.txt"));
  EXPECT_FALSE(has(plain.out, "VOR USB Writer")) << plain.out;
}

// --- a gang with a serial port ---

TEST(UsbSimCli, AGangMixesTheWriterWithASerialPort) {
  const std::string model = "M8b-20K";
  UsbWriter writer(model);
  ASSERT_FALSE(writer.socket.empty());
  const std::string serialState = temp("serial_state.json");
  test::Process serial({VORISP_SIM_EXE, "--model", model, "--state", serialState});
  const std::string first = serial.readLine(5000ms);
  ASSERT_EQ(first.rfind("PTY ", 0), 0u) << first;
  const std::string pty = first.substr(4);

  const Bytes code = randomBytes(2500, 77);
  const CliOutcome r = vorisp({"--timeout", "20", "download", "-p", "USB1", "-p", pty, "-m", model,
                               writeFile("gang.bin", code)},
                              {writer.socket});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "2 of 2 ports succeeded")) << r.out;
  EXPECT_TRUE(has(r.out, "USB1: ")) << r.out;
  EXPECT_TRUE(has(r.out, pty + ": ")) << r.out;
  EXPECT_EQ(digestIn(writer.stateJson(), "code"), test::writtenDigest(code));
  // The serial chip writes its state once the line has been quiet a moment.
  std::string state;
  for (int i = 0; i < 50 && digestIn(state, "code").empty(); ++i) {
    std::this_thread::sleep_for(100ms);
    state = test::slurp(serialState);
  }
  EXPECT_EQ(digestIn(state, "code"), test::writtenDigest(code)) << state;
  std::remove(serialState.c_str());
}

// --- the doctor ---

TEST(UsbSimCli, DoctorReportsTheWriterAndOneItMayNotOpen) {
  UsbWriter open("M8b-20K"), denied("M8b-20K", {"--usb-faults", "deny"});
  ASSERT_FALSE(open.socket.empty());
  ASSERT_FALSE(denied.socket.empty());
  const CliOutcome r = vorisp({"doctor"}, {open.socket, denied.socket});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(has(r.out, "ok       VOR USB Writer USB1: can be opened")) << r.out;
  EXPECT_TRUE(has(r.out, "PROBLEM  VOR USB Writer USB2: no permission to open it")) << r.out;
  EXPECT_TRUE(has(r.out, "vorisp doctor --udev-rule | sudo tee")) << r.out;
}

// --- the writer's faults ---

// Each fault ends as the serial link's do: a clear failure with its cause, nothing false (no
// "Complete", no answer code the chip never sent), the end request still sent where the writer
// is still there, and no busy loop while waiting.
TEST(UsbSimCli, FaultsEndAsClearFailures) {
  struct Case {
    const char* fault;
    int status;
    const char* line;   // on stderr
    const char* cause;  // in the JSON
    bool writerStays;
  };
  const Case cases[] = {
      // Requests: 1 prepare, 2 password, 3 erase, 4.. program blocks; replies: 0 the status.
      {"stall=3", 1, "vorisp: erase: wrong answer\n", "wrong-answer", true},
      {"timeout=4", 1, "vorisp: programming: no answer within the time-out", "timeout", true},
      {"short=0", 1, "vorisp: handshake: wrong answer\n", "wrong-answer", true},
      {"short=5", 1, "vorisp: programming: wrong answer\n", "wrong-answer", true},
      {"silent=1", 1, "vorisp: erase: no answer within the time-out", "timeout", true},
      {"vanish=5", 1, "vorisp: programming: the USB writer was pulled out", "port-lost", false},
      {"deny", 5, "vorisp: opening the port: No permission to open the VOR USB Writer USB1",
       "port-open", true},
  };
  const std::string code = writeFile("fault.bin", randomBytes(2000, 5));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fault);
    UsbWriter writer("M8b-20K", {"--usb-faults", c.fault});
    ASSERT_FALSE(writer.socket.empty());
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    const auto started = std::chrono::steady_clock::now();
    const CliOutcome r =
        vorisp({"--json", "download", "-p", "USB1", "-m", "M8b-20K", code}, {writer.socket});
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    getrusage(RUSAGE_CHILDREN, &after);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_TRUE(has(r.err, c.line)) << r.err;
    EXPECT_TRUE(has(r.out, std::string("\"cause\":\"") + c.cause + "\"")) << r.out;
    EXPECT_FALSE(has(r.out, "Complete !")) << r.out;
    EXPECT_FALSE(has(r.out, "(code 0x")) << r.out;
    EXPECT_LT(wall, 10.0);
    const double cpu = static_cast<double>(after.ru_utime.tv_sec - before.ru_utime.tv_sec) +
                       static_cast<double>(after.ru_stime.tv_sec - before.ru_stime.tv_sec) +
                       static_cast<double>(after.ru_utime.tv_usec - before.ru_utime.tv_usec +
                                           after.ru_stime.tv_usec - before.ru_stime.tv_usec) /
                           1e6;
    EXPECT_LT(cpu, 0.2 + wall * 0.1) << "vorisp kept a CPU busy while it waited";

    const std::string sessions = writer.output();
    if (c.writerStays) {
      // The writer is still attached and serves the next program; what the chip saw of the
      // failed session ended cleanly.
      EXPECT_EQ(listedWriters({writer.socket}).size(), 1u);
      EXPECT_FALSE(has(sessions, "error:")) << sessions;
    } else {
      EXPECT_TRUE(has(sessions, "writer pulled out at request 5")) << sessions;
      EXPECT_EQ(writer.waitForEnd(), 0);
      EXPECT_TRUE(listedWriters({writer.socket}).empty());
      struct stat info {};
      EXPECT_NE(::stat(writer.socket.c_str(), &info), 0) << "the socket stayed";
    }
  }
}

// --- pulled out and plugged in again ---

TEST(UsbSimCli, AWriterPulledOutAndPluggedInAgain) {
  const std::string socket = temp("hotplug.sock");
  const std::string code = writeFile("hotplug.bin", randomBytes(1500, 9));
  const std::vector<std::string> download = {"download", "-p", "USB1", "-m", "M8b-20K", code};

  // Nothing plugged in: nothing listed, and USB1 cannot be opened.
  EXPECT_TRUE(listedWriters({socket}).empty());
  CliOutcome r = vorisp(download, {socket});
  EXPECT_EQ(r.status, 5) << r.out << r.err;
  EXPECT_TRUE(has(r.err, "No VOR USB Writer USB1 is attached.")) << r.err;

  for (int plug = 1; plug <= 2; ++plug) {
    SCOPED_TRACE("plugged in " + std::to_string(plug) + " times");
    UsbWriter writer("M8b-20K", {}, socket);
    ASSERT_EQ(writer.socket, socket);
    EXPECT_EQ(listedWriters({socket}).size(), 1u);
    r = vorisp(download, {socket});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // A writer plugged in anew starts from its first session.
    EXPECT_TRUE(has(writer.output(), "session 1: complete")) << writer.output();
    EXPECT_EQ(writer.end(), 0);
    EXPECT_TRUE(listedWriters({socket}).empty());
    r = vorisp(download, {socket});
    EXPECT_EQ(r.status, 5) << r.out << r.err;
  }

  // A simulator killed outright leaves its socket; the next one at the path takes it over.
  {
    UsbWriter killed("M8b-20K", {}, socket);
    ASSERT_EQ(killed.socket, socket);
    killed.process->signal(SIGKILL);
    killed.waitForEnd();
  }
  struct stat info {};
  ASSERT_EQ(::stat(socket.c_str(), &info), 0);
  EXPECT_TRUE(listedWriters({socket}).empty());
  UsbWriter again("M8b-20K", {}, socket);
  ASSERT_EQ(again.socket, socket) << again.output();
  EXPECT_EQ(vorisp(download, {socket}).status, 0);
  again.end();

  // Anything else at the path is the user's, and is left alone.
  const std::string file = temp("not-a-socket");
  std::ofstream(file) << "keep me";
  UsbWriter refused("M8b-20K", {}, file);
  EXPECT_TRUE(refused.socket.empty());
  EXPECT_EQ(refused.waitForEnd(), 5);
  EXPECT_EQ(test::slurp(file), "keep me");
  std::remove(file.c_str());
}

}  // namespace
}  // namespace vor
