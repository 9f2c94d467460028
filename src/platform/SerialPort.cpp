#include "platform/SerialPort.h"

// termios2 and BOTHER come from the kernel headers; <termios.h> cannot be included with them,
// so the queue purge below is the TCFLSH ioctl that tcflush() wraps.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>

namespace vor {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

Deadline deadlineAfterMs(uint64_t ms) {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
}

// Milliseconds left until the deadline, rounded up so a wait never ends early; 0 when it passed.
int msLeft(Deadline deadline) {
  auto left =
      std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<int64_t>(left.count(), 0, INT_MAX));
}

// Unix98 pty slaves (/dev/pts/N) use majors 136..143.
bool isPtySlave(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  unsigned m = major(st.st_rdev);
  return m >= 136 && m <= 143;
}

SerialOpenError openError(SerialOpenErrorKind kind, int err, const std::string& path) {
  const std::string q = "\"" + path + "\"";
  SerialOpenError e;
  e.kind = kind;
  e.osError = err;
  switch (kind) {
    case SerialOpenErrorKind::Missing:
      e.message = {
          "Serial port " + q +
              " does not exist: check that the device is plugged in and the name is right.",
          "串口 " + q + " 不存在：请检查设备是否已连接、名称是否正确。"};
      break;
    case SerialOpenErrorKind::Busy:
      e.message = {"Serial port " + q + " is busy: another program is using it.",
                   "串口 " + q + " 已被其他程序占用。"};
      break;
    case SerialOpenErrorKind::Permission:
      e.message = {"No permission to open serial port " + q +
                       ": add your user to the dialout group with \"sudo usermod -aG dialout "
                       "$USER\", then log out and back in.",
                   "没有打开串口 " + q +
                       " 的权限：请用 \"sudo usermod -aG dialout $USER\" 把当前用户加入 dialout "
                       "组，然后重新登录。"};
      break;
    case SerialOpenErrorKind::NotSerial:
      e.message = {q + " is not a serial device.", q + " 不是串口设备。"};
      break;
    case SerialOpenErrorKind::Other:
      e.message = {"Cannot open serial port " + q + ": " + std::strerror(err) + ".",
                   "无法打开串口 " + q + "：" + std::strerror(err) + "。"};
      break;
  }
  return e;
}

SerialOpenErrorKind kindOfOpenErrno(int err) {
  switch (err) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return SerialOpenErrorKind::Missing;
    case EACCES:
    case EPERM:
      return SerialOpenErrorKind::Permission;
    case EBUSY:
      return SerialOpenErrorKind::Busy;
    case EISDIR:
    case ENOTTY:
      return SerialOpenErrorKind::NotSerial;
    default:
      return SerialOpenErrorKind::Other;
  }
}

constexpr tcflag_t bits(unsigned v) {
  return static_cast<tcflag_t>(v);
}

}  // namespace

SerialOpenResult SerialPort::open(const std::string& devicePath) {
  SerialOpenResult result;
  auto fail = [&](SerialOpenErrorKind kind, int err) {
    result.error = openError(kind, err, devicePath);
    return std::move(result);
  };

  // Only character devices are opened: a FIFO or a file given by mistake is refused untouched,
  // and a read-only file is not reported as a group-permission problem.
  struct stat st {};
  if (::stat(devicePath.c_str(), &st) != 0) return fail(kindOfOpenErrno(errno), errno);
  if (!S_ISCHR(st.st_mode)) return fail(SerialOpenErrorKind::NotSerial, ENOTTY);

  // Non-blocking for good: every read and write waits in poll() with its own deadline.
  int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fail(kindOfOpenErrno(errno), errno);

  auto failClosed = [&](SerialOpenErrorKind kind, int err) {
    ::close(fd);
    return fail(kind, err);
  };
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return failClosed(SerialOpenErrorKind::NotSerial, errno);
  // The kernel lets a privileged process open an exclusive tty anyway; the port is taken all
  // the same, so say busy rather than share it.
  int exclusive = 0;
  if (ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0) {
    return failClosed(SerialOpenErrorKind::Busy, EBUSY);
  }
  if (ioctl(fd, TIOCEXCL) != 0) return failClosed(SerialOpenErrorKind::Other, errno);

  result.port.reset(new SerialPort(fd, devicePath));
  return result;
}

SerialPort::~SerialPort() {
  close();
}

bool SerialPort::configure(const LineSettings& line) {
  if (fd_ < 0 || line.baud == 0 || line.stopBitCode < 0 || line.stopBitCode > 2) return false;
  termios2 t{};
  if (ioctl(fd_, TCGETS2, &t) != 0) return false;

  // Raw bytes: no line editing, no translation, no software or hardware flow control, no
  // parity check on input (bytes with a parity error are delivered as they came).
  t.c_iflag = 0;
  t.c_oflag = 0;
  t.c_lflag = 0;
  t.c_cflag &= ~bits(CBAUD | CIBAUD | CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= bits(BOTHER | CS8 | CREAD | CLOCAL);  // CIBAUD 0: input rate = output rate
  if (line.parity == Parity::Even) t.c_cflag |= bits(PARENB);
  if (line.parity == Parity::Odd) t.c_cflag |= bits(PARENB | PARODD);
  // Mark and space: the parity bit is fixed (CMSPAR), at 1 with PARODD and at 0 without.
  if (line.parity == Parity::Mark) t.c_cflag |= bits(PARENB | CMSPAR | PARODD);
  if (line.parity == Parity::Space) t.c_cflag |= bits(PARENB | CMSPAR);
  if (line.stopBitCode != 0) t.c_cflag |= bits(CSTOPB);
  t.c_ispeed = line.baud;
  t.c_ospeed = line.baud;
  // Reads are timed by poll(), not by the driver. VMIN 1 matters all the same: with 0 the tty
  // counts as readable when it is empty, so poll() returns at once and read() returns 0,
  // which would both spin and look like end-of-file.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  if (ioctl(fd_, TCSETS2, &t) != 0) {
    // A pty drops parity and may refuse a change that consists only of that; nothing on the
    // other side of a pty can see parity anyway.
    if (!(errno == EINVAL && isPtySlave(fd_))) return false;
  }
  approximatedStopBits_ = stopBitsApproximated(line.stopBitCode);
  return true;
}

bool SerialPort::setModemLine(ModemLine line, bool asserted) {
  if (fd_ < 0) return false;
  int bit = line == ModemLine::Dtr ? TIOCM_DTR : TIOCM_RTS;
  return ioctl(fd_, asserted ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

void SerialPort::purge() {
  if (fd_ >= 0) ioctl(fd_, TCFLSH, TCIOFLUSH);
}

bool SerialPort::readQueued(uint8_t* buffer, size_t max, size_t& got, short revents) {
  // Whatever is still queued is read first; a hang-up shows as end-of-file or EIO after it.
  ssize_t k = ::read(fd_, buffer, max);
  if (k > 0) {
    got += static_cast<size_t>(k);
    return true;
  }
  if (k == 0 || (errno != EAGAIN && errno != EINTR) ||
      (revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    lost_ = true;  // hang-up, unplugged, I/O error: every later poll would return at once
    return false;
  }
  return true;
}

size_t SerialPort::read(uint8_t* buffer, size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  const Deadline deadline = deadlineAfterMs(uint64_t{kReadMsPerByte} * n);
  size_t got = 0;
  while (got < n) {
    int left = msLeft(deadline);
    if (left == 0) break;
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    if (!readQueued(buffer + got, n - got, got, p.revents)) break;
  }
  return got;
}

size_t SerialPort::readAvailable(uint8_t* buffer, size_t max, uint32_t timeoutMs) {
  if (fd_ < 0 || max == 0) return 0;
  const Deadline deadline = deadlineAfterMs(timeoutMs);
  size_t got = 0;
  for (;;) {
    pollfd p{fd_, POLLIN, 0};
    int r = ::poll(&p, 1, msLeft(deadline));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return 0;
    if (!readQueued(buffer, max, got, p.revents)) return got;
    if (got > 0) break;
  }
  // The rest of what is queued now, without waiting for more.
  while (got < max) {
    size_t before = got;
    if (!readQueued(buffer + got, max - got, got, 0) || got == before) break;
  }
  return got;
}

bool SerialPort::write(const uint8_t* data, size_t n) {
  if (fd_ < 0) return false;
  const Deadline deadline = deadlineAfterMs(kWriteTimeoutMs);
  size_t sent = 0;
  while (sent < n) {
    ssize_t k = ::write(fd_, data + sent, n - sent);
    if (k > 0) {
      sent += static_cast<size_t>(k);
      continue;
    }
    if (k < 0 && errno == EINTR) continue;
    if (k < 0 && errno != EAGAIN) {
      lost_ = errno == EIO || errno == ENXIO || errno == ENODEV || errno == EPIPE;
      return false;
    }
    int left = msLeft(deadline);
    if (left == 0) return false;
    pollfd p{fd_, POLLOUT, 0};
    int r = ::poll(&p, 1, left);
    if (r < 0 && errno == EINTR) continue;
    if (r > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
      lost_ = true;
      return false;
    }
    if (r <= 0) return false;
  }
  return true;
}

void SerialPort::close() {
  if (fd_ < 0) return;
  // Exclusivity belongs to the tty, not to our fd: clear it, or the port stays locked while
  // anything else still holds it open.
  ioctl(fd_, TIOCNXCL);
  ::close(fd_);
  fd_ = -1;
}

std::optional<LineSettings> readLineSettings(int fd) {
  termios2 t{};
  if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
  LineSettings line;
  line.baud = t.c_ospeed;  // the kernel keeps it current whether or not BOTHER was used
  // Odd parity is not a setting of ours; it reads as none so that a checker rejects it.
  bool even = (t.c_cflag & bits(PARENB)) != 0 && (t.c_cflag & bits(PARODD)) == 0;
  line.parity = even ? Parity::Even : Parity::None;
  line.stopBitCode = (t.c_cflag & bits(CSTOPB)) != 0 ? 2 : 0;
  return line;
}

}  // namespace vor
