#pragma once
// A pseudo-terminal for the UART helper's tests: the helper opens the slave by name, the test
// plays the device on the master. hangUp() closes the master, which makes the port vanish.
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vor::test {

struct PtyPair {
  int master = -1;
  int slave = -1;  // kept open so the slave stays while the port under test closes and reopens
  std::string name;

  PtyPair() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    // The slave's name from the master: openpty's name buffer has no stated size.
    if (const char* path = ptsname(master)) name = path;
    termios t{};
    tcgetattr(slave, &t);
    cfmakeraw(&t);
    tcsetattr(slave, TCSANOW, &t);
  }
  ~PtyPair() {
    hangUp();
    if (slave >= 0) ::close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0; }
  void hangUp() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  bool write(const std::vector<uint8_t>& bytes) const {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t k = ::write(master, bytes.data() + done, bytes.size() - done);
      if (k <= 0) return false;
      done += static_cast<size_t>(k);
    }
    return true;
  }
  // Writes what the pty takes within timeoutMs (a device streaming into a port nobody reads
  // must not block for good); false when it took nothing.
  bool offer(const std::vector<uint8_t>& bytes, int timeoutMs = 20) const {
    pollfd p{master, POLLOUT, 0};
    if (poll(&p, 1, timeoutMs) <= 0 || (p.revents & POLLOUT) == 0) return false;
    return ::write(master, bytes.data(), bytes.size()) > 0;
  }
  // Up to n bytes, giving up after timeoutMs without progress.
  std::vector<uint8_t> read(size_t n, int timeoutMs = 2000) const {
    std::vector<uint8_t> got;
    uint8_t buf[4096];
    while (got.size() < n) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, timeoutMs) <= 0) break;
      ssize_t k = ::read(master, buf, std::min(sizeof buf, n - got.size()));
      if (k <= 0) break;
      got.insert(got.end(), buf, buf + k);
    }
    return got;
  }
};

}  // namespace vor::test
