#pragma once
// The stand-in's side of one socket to a simulated writer: requests out, their replies in, each
// wait with a limit. A reply that comes after its request was given up on is dropped by its
// number, so a slow simulator never answers the wrong request.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "usbsim/UsbSimWire.h"

namespace vor::usbsim {

class Connection {
 public:
  // A connection to the simulator listening at path; none when nobody does (within waitMs).
  static std::unique_ptr<Connection> open(const std::string& path, int waitMs);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends head (its magic and number filled in here) with out after it, and waits for the reply
  // up to waitMs (negative: no limit). Returns the reply's status with its data in in; kTimeout
  // when none came in time; kNoDevice once the simulator has gone, and from then on.
  int32_t call(RequestHead head, std::span<const uint8_t> out, std::vector<uint8_t>* in,
               int waitMs);

 private:
  explicit Connection(int fd) : fd_(fd) {}
  int32_t send(const std::vector<uint8_t>& bytes, int waitMs);

  int fd_;
  uint32_t seq_ = 0;
  bool lost_ = false;
};

// The identity of the writer at path; none when no simulator answers there.
std::optional<Identity> describe(const std::string& path, int waitMs);

}  // namespace vor::usbsim
