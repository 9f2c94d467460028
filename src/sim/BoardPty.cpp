/*
 * Serves a SimulatedBoard on a pseudo-terminal in real time. open() makes the pair in raw mode and
 * keeps both ends; run() then loops on one thread. Each pass hands the board the host's line
 * settings and bytes, writes out what the board answers, and sleeps until the next event is due or
 * the line must be looked at again.
 */
#include "sim/BoardPty.h"

#include <sys/ioctl.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "platform/SerialPort.h"

namespace vor::sim {

namespace {
// The longest sleep of a pass. A change of baud rate on the slave side does not wake a poll on the
// master, so the settings are read again at least this often.
constexpr double kLinePollMs = 2;
}

std::unique_ptr<BoardPty> BoardPty::open(std::string* error) {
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
  // The constructor is private, so std::make_unique cannot be used.
  return std::unique_ptr<BoardPty>(new BoardPty(master, slave, name));
}

BoardPty::~BoardPty() {
  ::close(master_);
  ::close(slave_);
}

int BoardPty::run(SimulatedBoard& board, const std::atomic<bool>& stop) {
  const int master = master_, slave = slave_;
  int sessionsSeen = board.sessions();
  const auto origin = std::chrono::steady_clock::now();
  auto nowMs = [&] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - origin)
        .count();
  };
  std::vector<uint8_t> unsent;
  uint8_t buf[4096];
  while (!stop.load()) {
    // One time stamp serves the whole pass, in milliseconds since run() began, so the board sees
    // time that does not go back.
    double now = nowMs();
    // A host killed in a session cannot give up its exclusive use of the tty (see PtyTransport).
    if (board.sessions() != sessionsSeen && !board.inSession()) {
      // Remembering the count makes this happen once per ended session, not on every pass.
      sessionsSeen = board.sessions();
      ::ioctl(slave, TIOCNXCL);
    }
    if (auto line = readLineSettings(slave))
      board.setHostLine({static_cast<double>(line->baud), std::nullopt, line->stopBitCode}, now);
    // Reads until nothing is left, because the descriptor is non-blocking. EIO, which Linux gives
    // on a master whose slave side is closed, counts as no data.
    for (;;) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n > 0) {
        board.fromHost({buf, static_cast<size_t>(n)}, now);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EIO && errno != EINTR)
        return errno;
      break;
    }
    // Bytes the terminal does not take now stay in unsent, in order, and are tried again on the
    // next pass.
    auto out = board.toHost(now);
    unsent.insert(unsent.end(), out.begin(), out.end());
    while (!unsent.empty()) {
      ssize_t n = ::write(master, unsent.data(), unsent.size());
      if (n > 0) {
        unsent.erase(unsent.begin(), unsent.begin() + n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return errno;
      break;
    }
    double waitMs = kLinePollMs;
    // An event 0.5 ms ahead gives a wait of 0.5 ms, one 50 ms ahead gives 2 ms, and an overdue one
    // gives 0. ppoll is used because poll counts whole milliseconds.
    if (auto next = board.nextEventAt()) waitMs = std::clamp(*next - nowMs(), 0.0, waitMs);
    auto ns = static_cast<long>(waitMs * 1e6);
    timespec timeout{ns / 1000000000L, ns % 1000000000L};
    pollfd p{master, POLLIN, 0};
    ::ppoll(&p, 1, &timeout, nullptr);
  }
  return 0;
}

}  // namespace vor::sim
