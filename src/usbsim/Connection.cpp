/*
 * Carries requests to a simulated writer over a Unix socket and waits for the numbered replies.
 * open() connects, and call() numbers a request, sends it and reads until the reply with that
 * number arrives or time runs out. A failed socket sets lost_, after which call() refuses at once.
 * Nothing here locks, so calls on one connection must not overlap.
 */
#include "usbsim/Connection.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace vor::usbsim {

namespace {

using Steady = std::chrono::steady_clock;

// Milliseconds left until deadline, for poll(): -1 for no limit, 0 once it has passed.
int leftMs(std::optional<Steady::time_point> deadline) {
  if (!deadline) return -1;
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Steady::now()).count();
  // A remainder under one millisecond rounds down to 0 and counts as passed.
  return left > 0 ? static_cast<int>(left) : 0;
}

std::optional<Steady::time_point> deadlineIn(int waitMs) {
  if (waitMs < 0) return std::nullopt;
  return Steady::now() + std::chrono::milliseconds(waitMs);
}

}  // namespace

std::unique_ptr<Connection> Connection::open(const std::string& path, int waitMs) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The path must leave room for a final zero byte: with Linux's 108-byte sun_path, 107 characters
  // is the longest accepted.
  if (path.empty() || path.size() >= sizeof address.sun_path) return nullptr;
  path.copy(address.sun_path, path.size());
  // SOCK_SEQPACKET keeps message borders, so one recv() yields one whole reply.
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return nullptr;
  const auto deadline = deadlineIn(waitMs);
  for (;;) {
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
      return std::unique_ptr<Connection>(new Connection(fd));
    // A full backlog (EAGAIN) clears as the simulator accepts; anything else means nobody is
    // listening there.
    if (errno != EAGAIN && errno != EINTR) break;
    // Checked after a try, so a waitMs of 0 still makes one attempt.
    if (leftMs(deadline) == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::close(fd);
  return nullptr;
}

Connection::~Connection() {
  ::close(fd_);
}

int32_t Connection::send(const std::vector<uint8_t>& bytes, int waitMs) {
  const auto deadline = deadlineIn(waitMs);
  for (;;) {
    const ssize_t n = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (n == static_cast<ssize_t>(bytes.size())) return status::kSuccess;
    if (n >= 0 || (errno != EAGAIN && errno != EINTR)) {
      lost_ = true;
      return status::kNoDevice;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (::poll(&p, 1, leftMs(deadline)) == 0) return status::kTimeout;
  }
}

int32_t Connection::call(RequestHead head, std::span<const uint8_t> out, std::vector<uint8_t>* in,
                         int waitMs) {
  if (in) in->clear();
  if (lost_) return status::kNoDevice;
  head.magic = kWireMagic;
  head.seq = ++seq_;
  // Set before sending, so of 500 ms with 200 spent sending, 300 remain for the reply.
  const auto deadline = deadlineIn(waitMs);
  if (int32_t sent = send(packet(head, out), waitMs); sent != status::kSuccess) return sent;
  std::vector<uint8_t> buffer(sizeof(ReplyHead) + kMaxData);
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, leftMs(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return status::kTimeout;
    const ssize_t n = ::recv(fd_, buffer.data(), buffer.size(), 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (n <= 0) {
      lost_ = true;  // the simulator ended or dropped us: the device is gone
      return status::kNoDevice;
    }
    const std::span<const uint8_t> got(buffer.data(), static_cast<size_t>(n));
    const auto reply = headOf<ReplyHead>(got);
    // If request 7 timed out and its reply arrives while 8 is waiting, it is skipped, and the
    // deadline stays as it was.
    if (!reply || reply->seq != head.seq) continue;  // a late answer to a request given up on
    if (in) in->assign(got.begin() + sizeof(ReplyHead), got.end());
    return reply->status;
  }
}

// Connecting and asking each get waitMs, so 500 can take about 1000 ms in all.
std::optional<Identity> describe(const std::string& path, int waitMs) {
  auto connection = Connection::open(path, waitMs);
  if (!connection) return std::nullopt;
  RequestHead head;
  head.op = static_cast<uint8_t>(Op::Describe);
  std::vector<uint8_t> data;
  if (connection->call(head, {}, &data, waitMs) != status::kSuccess) return std::nullopt;
  return headOf<Identity>(data);
}

}  // namespace vor::usbsim
