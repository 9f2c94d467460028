#pragma once
// vorisp-sim --usb: the simulated USB writer with its chip, served in real time on a local
// socket to the stand-in libusb (usbsim/), which a program loads in place of the system's when
// VORISP_USB_SIM names the socket. The writer is attached while the simulator runs: it ending
// is the writer being pulled out, it starting again a new writer plugged in.
//
// Each handle that claims the interface plugs the chip in anew (its boot loader starts a session
// and has its status reply ready), as each open does on the in-process bus. Requests from a
// handle that does not hold the interface are stalled: the loader serves one session.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "sim/SimulatedChip.h"

namespace vor::sim {

// Faults of the writer, counted in each session (from the claim that plugs the chip in):
//   stall=N    the N-th request is stalled (the host sees a pipe error)
//   timeout=N  the N-th request never completes: the host's time-out passes
//   short=N    the N-th reply (0: the status reply) comes cut short
//   silent=N   from the N-th reply on, nothing is answered (reads time out)
//   vanish=N   at the N-th request the writer is pulled out: the simulator ends
//   deny       every open is refused for want of permission
struct UsbFaults {
  int stallAt = 0;
  int timeoutAt = 0;
  int shortReply = -1;
  int silentFrom = -1;
  int vanishAt = 0;
  bool denyOpen = false;

  // Empty with a message in error when text does not follow the syntax above (comma-separated).
  static std::optional<UsbFaults> parse(std::string_view text, std::string* error = nullptr);
};

class UsbSocketServer {
 public:
  // Listens at path; with an empty path, at a socket in a new private folder. A socket file left
  // by a simulator that has ended is replaced; anything else at path is left alone and refused.
  static std::unique_ptr<UsbSocketServer> open(const std::string& path, std::string* error);
  // Removes the socket (and the private folder).
  ~UsbSocketServer();
  UsbSocketServer(const UsbSocketServer&) = delete;
  UsbSocketServer& operator=(const UsbSocketServer&) = delete;

  const std::string& path() const { return path_; }

  // Serves the chip until stop is set or the writer vanishes (a fault). Returns 0, or an errno
  // when the socket failed.
  int run(SimulatedChip& chip, const UsbFaults& faults, const std::atomic<bool>& stop);
  // The writer was pulled out by the vanish fault.
  bool vanished() const { return vanished_; }

  struct Serving;  // what the connections share (defined with the server)

 private:
  UsbSocketServer(int fd, std::string path, std::string folder, unsigned long long inode)
      : fd_(fd), path_(std::move(path)), folder_(std::move(folder)), inode_(inode) {}
  void unlinkSocket();

  int fd_;
  std::string path_;
  std::string folder_;  // the private folder made for the socket, if any
  unsigned long long inode_;
  bool unlinked_ = false;
  bool vanished_ = false;
};

}  // namespace vor::sim
