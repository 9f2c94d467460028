#include "sim/PtyTransport.h"

#include <sys/ioctl.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/prctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/SerialPort.h"
#include "sim/BoardSim.h"

namespace vor::sim {

namespace {
constexpr double kLinePollMs = 2;  // how soon a change of the host's rate is noticed
}

std::unique_ptr<PtyTransport> PtyTransport::open(std::string* error) {
  int master = -1, slave = -1;
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  raw.c_cflag |= CLOCAL | CREAD;
  if (::openpty(&master, &slave, name, &raw, nullptr) != 0) {
    if (error) *error = std::string("cannot open a pseudo-terminal: ") + std::strerror(errno);
    return nullptr;
  }
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  return std::unique_ptr<PtyTransport>(new PtyTransport(master, slave, name));
}

PtyTransport::~PtyTransport() {
  ::close(master_);
  ::close(slave_);
}

// What the pty serves: the host side of a chip or of a board.
class PtyTransport::Peer {
 public:
  virtual ~Peer() = default;
  virtual void setHostLine(const UartLine& line, double nowMs) = 0;
  virtual void fromHost(std::span<const uint8_t> bytes, double nowMs) = 0;
  virtual std::vector<uint8_t> toHost(double nowMs) = 0;
  virtual std::optional<double> nextEventAt() const = 0;
  // Grows when a session is over: the host has closed its port (or died) by then.
  virtual size_t sessionsEnded() = 0;
};

namespace {

template <class Target>
class PeerOf : public PtyTransport::Peer {
 public:
  explicit PeerOf(Target& target) : target_(target) {}
  void setHostLine(const UartLine& line, double nowMs) override {
    target_.setHostLine(line, nowMs);
  }
  void fromHost(std::span<const uint8_t> bytes, double nowMs) override {
    target_.fromHost(bytes, nowMs);
  }
  std::vector<uint8_t> toHost(double nowMs) override { return target_.toHost(nowMs); }
  std::optional<double> nextEventAt() const override { return target_.nextEventAt(); }
  size_t sessionsEnded() override;

 private:
  Target& target_;
  size_t ended_ = 0;
};

template <>
size_t PeerOf<SimulatedChip>::sessionsEnded() {
  return target_.sessions().size();
}

// A board counts a session when it starts; it is over once the board listens again.
template <>
size_t PeerOf<SimulatedBoard>::sessionsEnded() {
  if (!target_.inSession()) ended_ = static_cast<size_t>(target_.sessions());
  return ended_;
}

}  // namespace

int PtyTransport::run(SimulatedChip& chip, const std::atomic<bool>& stop) {
  PeerOf<SimulatedChip> peer(chip);
  return serve(peer, stop);
}

int PtyTransport::run(SimulatedBoard& board, const std::atomic<bool>& stop) {
  PeerOf<SimulatedBoard> peer(board);
  return serve(peer, stop);
}

int PtyTransport::serve(Peer& peer, const std::atomic<bool>& stop) {
  // A paced chip times its answers to the microsecond; the default timer slack (50 us) would
  // add to every wake-up.
  ::prctl(PR_SET_TIMERSLACK, 1000UL);
  const auto origin = std::chrono::steady_clock::now();
  auto nowMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
        .count();
  };
  std::vector<uint8_t> unsent;
  uint8_t buf[4096];
  size_t sessionsEnded = peer.sessionsEnded();
  while (!stop.load()) {
    double now = nowMs();
    // A host killed in a session cannot clear its exclusive use of the tty, and since this end
    // keeps the slave open the tty is never closed for good, which would clear it: the next host
    // would find the port busy for ever. Once a session is over the host has closed its port (or
    // died), so exclusivity is dropped here.
    if (peer.sessionsEnded() != sessionsEnded) {
      sessionsEnded = peer.sessionsEnded();
      ::ioctl(slave_, TIOCNXCL);
    }
    // The host's rate first: bytes read below were sent at it.
    if (auto line = readLineSettings(slave_)) {
      peer.setHostLine({static_cast<double>(line->baud), std::nullopt, line->stopBitCode}, now);
    }
    for (;;) {
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) {
        peer.fromHost({buf, static_cast<size_t>(n)}, now);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO && errno != EINTR) {
        return errno;
      }
      break;
    }
    auto out = peer.toHost(now);
    unsent.insert(unsent.end(), out.begin(), out.end());
    while (!unsent.empty()) {
      ssize_t n = ::write(master_, unsent.data(), unsent.size());
      if (n > 0) {
        unsent.erase(unsent.begin(), unsent.begin() + n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return errno;
      break;  // the host is not reading: try again next round
    }
    // Sleep until the next byte or event is due, the host writes, or it is time to look at the
    // host's rate again.
    double waitMs = kLinePollMs;
    if (auto next = peer.nextEventAt()) waitMs = std::clamp(*next - nowMs(), 0.0, waitMs);
    auto ns = static_cast<long>(waitMs * 1e6);
    timespec timeout{ns / 1000000000L, ns % 1000000000L};
    pollfd p{master_, POLLIN, 0};
    ::ppoll(&p, 1, &timeout, nullptr);
  }
  return 0;
}

}  // namespace vor::sim
