#pragma once
// A simulated USB writer for the end-to-end tests: `vorisp-sim --usb` on a socket, which the
// programs reach through the stand-in for libusb when VORISP_USB_SIM names it.
#include <signal.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "CliRun.h"
#include "Process.h"
#include "UsbFamilies.h"
#include "model/ModelTable.h"
#include "support/Sha256.h"

namespace vor::test {

using namespace std::chrono_literals;

struct UsbWriter {
  // The chip of model behind a writer at socket (a new one in a private folder when empty);
  // extra goes to the simulator as it is.
  explicit UsbWriter(const std::string& model, std::vector<std::string> extra = {},
                     const std::string& at = {})
      : state(tempPath("usb_state_" + std::to_string(++count()) + ".json")) {
    std::remove(state.c_str());
    std::vector<std::string> argv = {VORISP_SIM_EXE, "--usb", "--model", model, "--state", state};
    if (!at.empty()) argv.insert(argv.end(), {"--socket", at});
    argv.insert(argv.end(), extra.begin(), extra.end());
    process = std::make_unique<Process>(argv);
    const std::string first = process->readLine(5000ms);
    if (first.rfind("USB-SIM ", 0) == 0) socket = first.substr(8);
  }
  // Ends the simulator as Ctrl-C does, so that it removes its socket and folder.
  ~UsbWriter() {
    if (!ended) end();
    std::remove(state.c_str());
  }

  // Pulls the writer out: the simulator ends as on Ctrl-C and removes its socket.
  int end() {
    process->signal(SIGTERM);
    return waitForEnd();
  }
  // The simulator's exit status once it has ended by itself (-1 when it did not, in time).
  int waitForEnd(std::chrono::milliseconds limit = 5000ms) {
    ended = true;
    return process->wait(limit);
  }
  // The simulator's output so far (its session lines), waiting at most wait for more.
  std::string output(std::chrono::milliseconds wait = 300ms) {
    seen += process->readAll(wait);
    return seen;
  }
  std::string stateJson() const { return slurp(state); }

  static int& count() {
    static int n = 0;
    return n;
  }

  std::unique_ptr<Process> process;
  std::string socket, state, seen;
  bool ended = false;
};

// The environment that shows the programs these writers, in this order.
inline std::string usbSimEnv(const std::vector<std::string>& sockets) {
  std::string list;
  for (const std::string& s : sockets) list += (list.empty() ? "" : ":") + s;
  return "VORISP_USB_SIM='" + list + "'";
}

// The digest the simulator's state file gives for the written part of an area: the bytes up to
// the last one that is not erased.
inline std::string writtenDigest(std::vector<uint8_t> bytes) {
  while (!bytes.empty() && bytes.back() == 0xFF) bytes.pop_back();
  return sha256Hex(bytes);
}

}  // namespace vor::test
