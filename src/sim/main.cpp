// vorisp-sim: a simulated target chip's boot loader on a pseudo-terminal.
#include <CLI/CLI.hpp>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "model/ModelTable.h"
#include "sim/BoardMain.h"
#include "sim/ChipState.h"
#include "sim/PtyTransport.h"
#include "sim/SimulatedChip.h"
#include "sim/UsbSocketServer.h"

namespace {

// Set by the signal handler and polled by whichever run loop is serving, which gets it by const
// reference. A lock-free atomic is one of the few things a handler may write to, so the handler
// does nothing else.
std::atomic<bool> gStop{false};
void onSignal(int) {
  gStop = true;
}

// Only shown as the option's description. The text itself is read by FaultSpec::parse, so a change
// to the syntax has to be made in both places.
const char* kFaultHelp =
    "Inject faults: comma-separated NAME=VALUE items, e.g. \"noise=0.05,drop=0.01,seed=7\".\n"
    "  noise=P    per answer, 1..4 random bytes go out in front of it\n"
    "  corrupt=P  per answer, one byte of the answer frame is damaged\n"
    "  drop=P     per answer, the answer is not sent\n"
    "  dropat=N   the N-th answer (1: the first the chip sends) is not sent, once\n"
    "  repeat=P   per program block of the older protocols, the chip asks for it again\n"
    "  hang=P     per received command, the chip stops answering until the session ends\n"
    "  refuse=P   per confirmation the oldest boot loaders ask for, the chip refuses it\n"
    "  seed=N     the generator's seed (default 1)\n"
    "P is a probability from 0 to 1.";

// The same items are described above UsbFaults, whose parse reads them; keep the two lists in
// step.
const char* kUsbFaultHelp =
    "With --usb, faults of the writer: comma-separated items, counted in each session, e.g.\n"
    "\"stall=5\" or \"short=0\".\n"
    "  stall=N    the N-th request is stalled (the host sees a pipe error)\n"
    "  timeout=N  the N-th request never completes: the host's time-out passes\n"
    "  short=N    the N-th reply (0: the status reply) comes cut short\n"
    "  silent=N   from the N-th reply on, nothing is answered\n"
    "  vanish=N   at the N-th request the writer is pulled out and the simulator ends\n"
    "  deny       opening the writer is refused for want of permission";

}  // namespace

// Works in stages: declare the options, parse them, check each value, open one transport, build
// the chip, then serve until stopped. The statuses main chooses itself are 0 for a normal end, 1
// when serving fails, 2 for a bad option value and 5 when the terminal or socket cannot be opened.
// The board simulator's result is passed on as it is.
int main(int argc, char** argv) {
  using namespace vor;
  using namespace vor::sim;
  CLI::App app{
      "vorisp-sim: a simulated target chip's boot loader on a pseudo-terminal.\n"
      "Prints \"PTY /dev/pts/N\" on the first line, then serves one download session after\n"
      "another until it is ended (Ctrl-C); the chip reboots into its boot loader shortly\n"
      "after each session.\n"
      "With --usb the chip is a VOR USB Writer instead: it prints \"USB-SIM SOCKET\" on the\n"
      "first line, and a program started with VORISP_USB_SIM=SOCKET (several joined by \":\")\n"
      "sees the writer through the stand-in for libusb that comes with it. Ending the\n"
      "simulator pulls the writer out; starting it again plugs a writer in."};
  // The options are bound to these variables by reference and fill them during parse, so they must
  // live in main's scope. An empty string means the option was not given, which the checks further
  // down rely on.
  std::string modelName, firmwareText, faultsText, statePath;
  uint32_t clockHz = 0;
  uint64_t seed = 1;
  bool pace = false;
  app.add_option("--model", modelName, "Chip model name (default: the default model)");
  app.add_option(
      "--firmware", firmwareText,
      "Boot-loader firmware, major.minor[.third]letter, e.g. 7.2.5T (default: per family)");
  app.add_option("--clock", clockHz,
                 "Crystal or external clock in Hz; on chips that can choose, selects the external "
                 "clock (default: internal oscillator, 11.0592 MHz crystal on older families)");
  app.add_flag("--pace", pace,
               "Take real time: wire time of every byte at the current rate, flash write and "
               "erase times");
  app.add_option("--faults", faultsText, kFaultHelp);
  app.add_option("--state", statePath,
                 "Write a JSON record of the chip to FILE after every session");
  std::vector<std::string> watchTexts;
  app.add_option("--watch", watchTexts,
                 "After every session print the bytes at ADDR:LEN (ADDR hexadecimal in the "
                 "download image: the flash, from the code size on the EEPROM; LEN 1..256) on a "
                 "line \"  watch 0xADDR: HEX\" and in the state file's \"watch\" array; "
                 "repeatable, e.g. a serial number's field");
  app.add_option("--seed", seed, "Seed of this chip's oscillator spread and ID (default 1)");
  std::string userFirmwareText;
  app.add_option(
      "--user-firmware", userFirmwareText,
      "The chip runs the user's firmware, not its boot loader: comma-separated NAME=VALUE items "
      "\"read=HEX,reply=HEX,reset=HEX,entry=HEX[,baud=9600,parity=none|odd|even|mark|space,"
      "stop=1|1.5|2]\". The firmware answers the read command with the reply bytes; the reset "
      "command (after an exchange) or the entry command (a self-define command) makes it jump "
      "into the boot loader, which listens for 1 s and then starts the firmware again; the chip "
      "runs it again after every session. Bytes at another rate reach it as garbage");
  std::string boardSpec;
  int boardOfflineRuns = 0;
  app.add_option(
      "--board", boardSpec,
      "Put the chip in the socket of an offline board: TYPE[,fw=MAJOR.MINOR,flash=SIZE], "
      "e.g. \"B3-5V,fw=1.31,flash=512K\" (version bytes: V = MAJOR x 256 + MINOR; "
      "flash 0, 64K, 128K, 256K or 512K); --state then records the board");
  app.add_option("--board-offline-run", boardOfflineRuns,
                 "With --board: after each off-line image it stores, the board programs the chip "
                 "in its socket N times by itself, advancing the image's serial numbers (the chip "
                 "is left holding what the image gives it; the board's own ISP session with the "
                 "chip is not simulated)")
      ->check(CLI::Range(0, 1000));
  // The flag has to be added before --socket and --usb-faults, because needs() looks the other
  // option up by name and throws when it does not exist yet.
  bool usb = false;
  std::string socketPath, usbFaultsText;
  app.add_flag("--usb", usb, "Serve the chip's USB boot loader as a VOR USB Writer on a socket");
  app.add_option("--socket", socketPath,
                 "With --usb: the socket's path (default: a new one in a private folder); one "
                 "left by a simulator that has ended is replaced")
      ->needs("--usb");
  app.add_option("--usb-faults", usbFaultsText, kUsbFaultHelp)->needs("--usb");
  // Runs after both options are added, since get_option throws on an unknown name, and this is
  // outside the try below. The board branch returns before any USB setup, so the two could not
  // work together.
  app.get_option("--board")->excludes("--usb");
  app.get_option("--user-firmware")->excludes("--usb");
  app.set_version_flag("--version", std::string("vorisp-sim ") + VOR_VERSION);
  // The documented statuses: 0 for --help and --version, 2 for a bad command line (never the
  // parser library's own codes).
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // exit() prints the help, version or error text and returns 0 for the first two. Its other
    // codes, such as the one for --board-offline-run 2000 being out of range, all become 2.
    return app.exit(e) == 0 ? 0 : 2;
  }

  const ModelTable& table = ModelTable::shipped();
  const ModelRecord* model =
      modelName.empty() ? table.findByKey(kDefaultModelKey) : table.findByName(modelName);
  if (!model) {
    std::cerr << "vorisp-sim: unknown model \"" << modelName << "\" (see: vorisp models)\n";
    return 2;
  }
  // The default depends on the family, so the model must be known first; --firmware then replaces
  // it.
  FirmwareVersion firmware = FirmwareVersion::defaultFor(model->family());
  if (!firmwareText.empty()) {
    auto parsed = FirmwareVersion::parse(firmwareText);
    if (!parsed) {
      std::cerr << "vorisp-sim: --firmware \"" << firmwareText
                << "\" is not major.minor[.third]letter (e.g. 7.2.5T)\n";
      return 2;
    }
    firmware = *parsed;
  }
  std::vector<WatchRange> watches;
  // The first bad range ends the program here, before a terminal or socket exists.
  for (const std::string& w : watchTexts) {
    WatchRange range;
    if (!parseWatchRange(w, range)) {
      std::cerr << "vorisp-sim: --watch \"" << w << "\" is not ADDR:LEN (e.g. 1ffc:4)\n";
      return 2;
    }
    watches.push_back(range);
  }
  ChipConfig config;
  // This seed belongs to the chip. A seed=N inside --faults is parsed separately into
  // config.faults, so either can be changed alone.
  config.seed = seed;
  config.clockHz = clockHz;
  if (pace) config.timing = ChipTiming::paced();
  // Shared by the parsers and the transport opening below. Each failure prints it and returns at
  // once, so a reason cannot be mixed up with a later one.
  std::string why;
  auto faults = FaultSpec::parse(faultsText, &why);
  if (!faults) {
    std::cerr << "vorisp-sim: --faults: " << why << "\n";
    return 2;
  }
  config.faults = *faults;
  if (!userFirmwareText.empty()) {
    auto spec = UserFirmwareSpec::parse(userFirmwareText, &why);
    if (!spec) {
      std::cerr << "vorisp-sim: --user-firmware: " << why << "\n";
      return 2;
    }
    // Stays unset without the option; the start-up line tests it to say what the chip is running.
    config.userFirmware = *spec;
  }

  if (!boardSpec.empty())
    return runBoardSimulator(boardSpec, boardOfflineRuns, *model, firmware, config, statePath);
  // Parsed even without --usb, when the text is empty because the option needs that flag. The
  // result is therefore always present when run is called.
  std::optional<UsbFaults> usbFaults = UsbFaults::parse(usbFaultsText, &why);
  if (!usbFaults) {
    std::cerr << "vorisp-sim: --usb-faults: " << why << "\n";
    return 2;
  }
  // 0x72 is version 7.2 as the message gives it, and the check applies to a family's default
  // firmware as well as to one given with --firmware.
  if (usb && !firmware.atLeast(0x72)) {
    std::cerr << "vorisp-sim: --usb: the USB boot loader came with firmware 7.2; "
              << firmware.toString() << " has none\n";
    return 2;
  }
  // One of the two is opened, and from here on a non-null server means USB mode. Opening comes
  // after the option checks, so a rejected command line leaves no socket behind.
  std::unique_ptr<PtyTransport> pty;
  std::unique_ptr<UsbSocketServer> server;
  if (usb)
    server = UsbSocketServer::open(socketPath, &why);
  else
    pty = PtyTransport::open(&why);
  // The pointer for the unused mode is always null, so both being null means the chosen one failed
  // to open.
  if (!pty && !server) {
    std::cerr << "vorisp-sim: " << why << "\n";
    return 5;
  }
  SimulatedChip chip(*model, firmware, config);
  // Captures by reference: watches, statePath and pace are declared before the chip and so outlive
  // it.
  chip.setSessionEndHandler([&](const SimulatedChip& c, const SessionRecord& s) {
    // The index counts from 0, so the first session prints as 1.
    std::printf("session %d: %s, %u blocks, %zu errors", s.index + 1, sessionStepName(s.reached),
                s.blocksWritten, s.errors.size());
    if (!s.faults.empty()) std::printf(", %zu faults injected", s.faults.size());
    // The empty check is needed before back(), as a session may end with no rate recorded.
    if (!s.bauds.empty()) std::printf(", last rate %.0f baud", s.bauds.back().chipBaud);
    if (pace) {
      std::printf(", %.1f ms from first to last byte (line and chip busy %.1f ms)",
                  s.timing.durationMs(), s.timing.minimumMs);
    }
    std::printf("\n");
    for (const auto& e : s.errors) std::printf("  error: %s\n", e.text.c_str());
    for (const WatchRange& w : watches)
      std::printf("  watch 0x%04X: %s\n", w.address, watchedHex(c, w).c_str());
    // Output to a pipe is block-buffered, so without the flush a program reading it would not see
    // the session until much later.
    std::fflush(stdout);
    if (!statePath.empty()) {
      std::string err;
      // A failed write is reported, but the simulator goes on serving.
      if (!writeFileAtomically(statePath, chipStateJson(c, s, watches), &err)) {
        std::fprintf(stderr, "vorisp-sim: state file: %s\n", err.c_str());
      }
    }
  });

  // Installed before the address is printed, since a program that reads it may send a signal
  // straight away.
  std::signal(SIGINT, onSignal);
  std::signal(SIGTERM, onSignal);
  // Writing to a peer that has closed then fails with EPIPE instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  if (server)
    std::printf("USB-SIM %s\n", server->path().c_str());
  else
    std::printf("PTY %s\n", pty->slavePath().c_str());
  std::printf("chip %s, firmware %s%s%s%s\n", model->name.c_str(), firmware.toString().c_str(),
              server ? ", USB writer" : "", pace ? ", paced" : "",
              config.userFirmware ? ", running the user's firmware" : "");
  // Must come before run, which blocks: a reader waiting for the address would otherwise hang.
  std::fflush(stdout);
  // Both loops return 0 or an errno, which strerror turns into text below. A writer pulled out by
  // the vanish fault ends the USB loop too.
  int rc = server ? server->run(chip, *usbFaults, gStop) : pty->run(chip, gStop);
  if (rc != 0) {
    std::fprintf(stderr, "vorisp-sim: %s failed: %s\n", server ? "socket" : "pseudo-terminal",
                 std::strerror(rc));
    return 1;
  }
  // Leaving main destroys the server, which removes its socket and private folder.
  return 0;
}
