/*
 * Puts the simulated USB writer behind a Unix packet socket, so that other programs can use it in
 * real time. UsbSocketServer::open makes the socket; run accepts connections and gives each a
 * thread, in which a request packet passes from serveConnection through answer and control to the
 * writer, and a status with any data goes back. A client opens with the instance number from
 * Describe, then claims the interface, then sends control requests. The threads share one Serving,
 * whose mutex guards the writer, its clock and the claim. The faults given to run make chosen
 * requests or replies go wrong.
 */
#include "sim/UsbSocketServer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "sim/SimulatedUsbWriter.h"
#include "usbsim/UsbSimWire.h"

namespace vor::sim {

namespace {

namespace st = usbsim::status;
using usbsim::Op;
using usbsim::RequestHead;
using Steady = std::chrono::steady_clock;

constexpr int kAcceptPollMs = 50;  // how soon the server sees Stop or a vanished writer
constexpr int kReadPollMs = 2;     // how often a waiting read looks for the chip's answer
// Fields of the USB request type byte. For 0xC0: masked with 0x60 it gives 0x40, a vendor request;
// the low five bits are 0, the device itself; the top bit is set, so data flows to the host.
constexpr uint8_t kRequestKindMask = 0x60;
constexpr uint8_t kVendor = 0x40;
constexpr uint8_t kRecipientMask = 0x1F;
constexpr uint8_t kDirectionIn = 0x80;

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The whole text must be digits of one number: "12x" and an empty text both fail. A number below
// least is still stored in out, so callers must go by the result.
bool number(std::string_view text, int least, int& out) {
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && end == text.data() + text.size() && out >= least;
}

sockaddr_un addressOf(const std::string& path) {
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  // copy() adds no terminator; the zeroed struct and the byte held back supply it. A longer path
  // would be cut silently, so open() checks the length first.
  path.copy(a.sun_path, sizeof a.sun_path - 1);
  return a;
}

// Someone listens at path: a simulator that is still running.
bool listening(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const sockaddr_un a = addressOf(path);
  // A socket file whose process has ended refuses the connection. A live server merely sees a
  // connection that closes without sending anything.
  const bool yes = ::connect(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
  ::close(fd);
  return yes;
}

int32_t statusOf(UsbStatus s, size_t moved) {
  switch (s) {
    case UsbStatus::Ok:
      return static_cast<int32_t>(moved);
    case UsbStatus::Timeout:
      return st::kTimeout;
    case UsbStatus::Gone:
      return st::kNoDevice;
    case UsbStatus::Failed:
      break;
  }
  return st::kPipe;  // the loader stalls a request it refuses
}

// random_device may be predictable on some platforms, so time and process number are mixed in to
// keep two runs apart.
uint64_t newInstance() {
  std::random_device random;
  return (uint64_t{random()} << 32 | random()) ^
         static_cast<uint64_t>(Steady::now().time_since_epoch().count()) ^
         static_cast<uint64_t>(::getpid());
}

}  // namespace

std::optional<UsbFaults> UsbFaults::parse(std::string_view text, std::string* error) {
  UsbFaults f;
  auto fail = [&](const std::string& why) -> std::optional<UsbFaults> {
    if (error) *error = why;
    return std::nullopt;
  };
  // The bound includes text.size() because a trailing comma leaves at exactly there, giving an
  // empty item that is skipped. For "stall=3,deny" the items start at 0 and 8, and at = 13 ends
  // the loop.
  for (size_t at = 0; at <= text.size();) {
    size_t end = std::min(text.find(',', at), text.size());
    const std::string_view item = trimmed(text.substr(at, end - at));
    at = end + 1;
    if (item.empty()) continue;
    if (item == "deny") {
      f.denyOpen = true;
      continue;
    }
    const size_t eq = item.find('=');
    // Without '=' the whole item becomes the name and the value stays empty, so a bare "stall" is
    // reported as lacking its number.
    const std::string_view name = item.substr(0, eq);
    const std::string_view value = eq == std::string_view::npos ? "" : item.substr(eq + 1);
    struct Knob {
      std::string_view name;
      int* field;
      int least;
    };
    // Requests count from 1, because controlOut raises its counter before comparing; replies count
    // from 0, the status reply. Hence the two different minimums.
    const Knob knobs[] = {{"stall", &f.stallAt, 1},
                          {"timeout", &f.timeoutAt, 1},
                          {"short", &f.shortReply, 0},
                          {"silent", &f.silentFrom, 0},
                          {"vanish", &f.vanishAt, 1}};
    const Knob* knob = nullptr;
    for (const Knob& k : knobs)
      if (k.name == name) knob = &k;
    if (!knob)
      return fail("unknown fault \"" + std::string(name) +
                  "\" (stall, timeout, short, silent, vanish or deny)");
    if (!number(value, knob->least, *knob->field))
      return fail(std::string(name) + " needs a whole number from " + std::to_string(knob->least) +
                  ", not \"" + std::string(value) + "\"");
  }
  return f;
}

std::unique_ptr<UsbSocketServer> UsbSocketServer::open(const std::string& given,
                                                       std::string* error) {
  auto fail = [&](const std::string& why) -> std::unique_ptr<UsbSocketServer> {
    if (error) *error = why;
    return nullptr;
  };
  std::string path = given, folder;
  if (path.empty()) {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vorisp-usb-XXXXXX";
    if (!::mkdtemp(pattern.data()))
      return fail("cannot make a folder for the socket: " + std::string(std::strerror(errno)));
    // mkdtemp has put the real name into pattern. The folder is remembered only now, so a given
    // path never leads to a folder being removed.
    folder = pattern;
    path = folder + "/writer.sock";
  }
  auto failHere = [&](const std::string& why) {
    if (!folder.empty()) ::rmdir(folder.c_str());
    return fail(why);
  };
  if (path.size() >= sizeof(sockaddr_un::sun_path))
    return failHere("the socket path \"" + path + "\" is too long");
  struct stat info {};
  // lstat does not follow links: a symbolic link at the path is refused as not a socket, whatever
  // it points to.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) return failHere("\"" + path + "\" exists and is not a socket");
    if (listening(path)) return failHere("another simulator serves \"" + path + "\"");
    ::unlink(path.c_str());  // left by a simulator that has ended
  }
  const int fd = ::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
  if (fd < 0) return failHere("cannot make a socket: " + std::string(std::strerror(errno)));
  const sockaddr_un a = addressOf(path);
  // Only this user may talk to the writer, as the udev rule gives it to the user at the seat.
  const mode_t mask = ::umask(0077);
  // bind creates the socket file, and the umask in force at that moment sets its permissions. The
  // umask belongs to the whole process, so it is put back at once.
  const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&a), sizeof a);
  ::umask(mask);
  if (bound != 0 || ::listen(fd, 16) != 0 || ::lstat(path.c_str(), &info) != 0) {
    // Saved before the cleanup calls below can overwrite errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    // If bind failed, whatever is at the path is not ours and must stay.
    if (bound == 0) ::unlink(path.c_str());
    return failHere("cannot listen at \"" + path + "\": " + why);
  }
  return std::unique_ptr<UsbSocketServer>(new UsbSocketServer(fd, path, folder, info.st_ino));
}

UsbSocketServer::~UsbSocketServer() {
  ::close(fd_);
  unlinkSocket();
}

void UsbSocketServer::unlinkSocket() {
  // Both run() and the destructor come here; the flag lets only the first call touch the file
  // system.
  if (unlinked_) return;
  unlinked_ = true;
  // Only our own socket: another simulator may have taken the path over since.
  struct stat info {};
  if (::lstat(path_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == inode_)
    ::unlink(path_.c_str());
  if (!folder_.empty()) ::rmdir(folder_.c_str());
}

// State of one run(), shared by its connection threads. stop and vanished are atomic and can be
// read without the mutex. The clock is declared before the writer, which keeps a reference to it,
// so it is built first and destroyed last.
struct UsbSocketServer::Serving {
  Serving(SimulatedChip& c, const UsbFaults& f, const std::atomic<bool>& s)
      : chip(c), faults(f), stop(s), writer(c, clock) {
    if (faults.silentFrom >= 0) writer.silentFrom(faults.silentFrom);
    if (faults.shortReply >= 0)
      writer.tamperReply(faults.shortReply, [](std::vector<uint8_t>& reply) {
        // Half the reply, but at least one byte: 20 bytes become 10, and 1 stays 1.
        reply.resize(std::max<size_t>(reply.size() / 2, 1));
      });
  }

  bool ending() const { return stop.load() || vanished.load(); }
  // The writer's clock follows real time; it only ever moves forward.
  void sync() {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
    const auto real = static_cast<uint32_t>(ms.count());
    if (real > clock.nowMs()) clock.advance(real - clock.nowMs());
  }
  // Wakes every connection so that its thread ends (the caller holds the mutex).
  void dropAll() {
    // Shut down, not closed: the thread in serveConnection still uses the descriptor and closes it
    // itself once its recv returns 0.
    for (int fd : fds) ::shutdown(fd, SHUT_RDWR);
  }

  SimulatedChip& chip;
  const UsbFaults faults;
  const std::atomic<bool>& stop;
  std::atomic<bool> vanished{false};
  // Names this run of the simulator. Describe hands it out and Open must bring it back, so a
  // device found in an earlier run cannot be opened in this one.
  const uint64_t instance = newInstance();
  const Steady::time_point started = Steady::now();

  std::mutex mutex;  // everything below
  VirtualClock clock;
  SimulatedUsbWriter writer;
  // 0 means free; connection ids start at 1.
  int owner = 0;     // the connection that holds the interface
  // Only controlOut counts, and each new claim starts again from 0.
  int requests = 0;  // requests of this session so far
  std::vector<int> fds;
};

namespace {

using Serving = UsbSocketServer::Serving;

// Waits ms of real time (0: until the simulator ends), or less when the simulator ends.
void sitOut(const Serving& s, uint32_t ms) {
  // Sleeps in short steps to notice the end early. Callers release the mutex first, or other
  // connections would stand still too.
  const auto until = Steady::now() + std::chrono::milliseconds(ms);
  while (!s.ending() && (ms == 0 || Steady::now() < until))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

int32_t controlOut(Serving& s, std::unique_lock<std::mutex>& lock, const RequestHead& h,
                   std::span<const uint8_t> data) {
  // With stallAt = 3 the first two requests reach the chip and the third is refused without
  // reaching it. As a claim resets the counter, the fault comes back in every session.
  const int n = ++s.requests;
  if (n == s.faults.vanishAt) {
    s.writer.unplug();
    // Set before dropAll, so that the threads it wakes already find the simulator ending. This
    // connection's own socket is shut down as well.
    s.vanished = true;
    std::printf("writer pulled out at request %d\n", n);
    std::fflush(stdout);
    s.dropAll();
    return st::kNoDevice;
  }
  if (n == s.faults.stallAt) return st::kPipe;
  if (n == s.faults.timeoutAt) {
    lock.unlock();
    sitOut(s, h.timeoutMs);
    lock.lock();
    return st::kTimeout;
  }
  s.sync();
  return statusOf(s.writer.controlOut(h.request, h.value, h.index, data, h.timeoutMs), data.size());
}

// Looks for the chip's answer in real time until the transfer's time-out passes.
int32_t controlIn(Serving& s, std::unique_lock<std::mutex>& lock, const RequestHead& h,
                  std::vector<uint8_t>& out) {
  const auto until = Steady::now() + std::chrono::milliseconds(h.timeoutMs);
  std::vector<uint8_t> buffer(h.length);
  for (;;) {
    s.sync();
    size_t received = 0;
    // A time-out of 0, because the waiting is done by this loop in real time; any other value
    // would let the virtual clock jump ahead at once.
    const UsbStatus r = s.writer.controlIn(h.request, h.value, h.index, buffer, received, 0);
    if (r == UsbStatus::Ok) out.assign(buffer.begin(), buffer.begin() + received);
    if (r != UsbStatus::Timeout) return statusOf(r, received);
    // Lets other connections be served between two looks. The claim cannot change meanwhile, since
    // only the owner's own thread gives it up, and that thread is here.
    lock.unlock();
    // Tested after a look, so even a short time-out gets one. With 5 ms the looks come at about 0,
    // 2, 4 and 6 ms, and the last one ends the wait. A time-out of 0 waits until an answer or the
    // end.
    const bool over = s.ending() || (h.timeoutMs != 0 && Steady::now() >= until);
    if (!over) std::this_thread::sleep_for(std::chrono::milliseconds(kReadPollMs));
    lock.lock();
    if (over) return st::kTimeout;
  }
}

int32_t control(Serving& s, const RequestHead& h, std::span<const uint8_t> data,
                std::vector<uint8_t>& out, int id) {
  // The loader answers vendor requests to the device only.
  if ((h.requestType & kRequestKindMask) != kVendor || (h.requestType & kRecipientMask) != 0)
    return st::kPipe;
  const bool in = (h.requestType & kDirectionIn) != 0;
  // An OUT request must bring exactly the bytes it announces; for an IN request the length is the
  // room for the answer.
  if (!in && data.size() != h.length) return st::kInvalidParam;
  std::unique_lock lock(s.mutex);
  if (s.owner != id) return st::kPipe;
  return in ? controlIn(s, lock, h, out) : controlOut(s, lock, h, data);
}

int32_t answer(Serving& s, const RequestHead& h, std::span<const uint8_t> data,
               std::vector<uint8_t>& out, int id, bool& opened) {
  if (s.ending()) return st::kNoDevice;
  switch (static_cast<Op>(h.op)) {
    case Op::Describe: {
      usbsim::Identity identity;
      identity.vendor = kUsbWriterVendorId;
      identity.product = kUsbWriterProductId;
      identity.release = s.chip.firmware().versionByte();
      identity.instance = s.instance;
      out = usbsim::packet(identity);
      return st::kSuccess;
    }
    case Op::Open: {
      if (s.faults.denyOpen) return st::kAccess;
      uint64_t instance = 0;
      // Data of the wrong size leaves instance at 0, which is then compared like any other number.
      if (data.size() == sizeof instance) std::memcpy(&instance, data.data(), sizeof instance);
      if (instance != s.instance) return st::kNoDevice;  // the device it names was pulled out
      opened = true;
      return st::kSuccess;
    }
    case Op::Claim: {
      if (!opened) return st::kIo;
      if (h.index != 0) return st::kNotFound;
      std::lock_guard lock(s.mutex);
      // Claiming again is harmless: the session and its request count go on.
      if (s.owner == id) return st::kSuccess;
      if (s.owner != 0) return st::kBusy;
      s.owner = id;
      s.requests = 0;
      // Brings the clock up to now before the chip starts its session; otherwise the idle time
      // since the last request would fall into the new session.
      s.sync();
      s.writer.plugIn();
      return st::kSuccess;
    }
    case Op::Release: {
      std::lock_guard lock(s.mutex);
      if (s.owner != id) return st::kNotFound;
      s.owner = 0;
      return st::kSuccess;
    }
    case Op::Control:
      if (!opened) return st::kIo;
      return control(s, h, data, out, id);
  }
  return st::kInvalidParam;
}

void serveConnection(Serving& s, int fd, int id) {
  std::vector<uint8_t> buffer(usbsim::kMaxPacket);
  bool opened = false;
  while (!s.ending()) {
    pollfd p{fd, POLLIN, 0};
    // The time-out brings the thread back to the loop condition even when the client stays silent.
    if (::poll(&p, 1, kAcceptPollMs) <= 0) continue;
    // The socket keeps packet boundaries, so one recv yields one request; 0 means that the client
    // has closed.
    const ssize_t n = ::recv(fd, buffer.data(), buffer.size(), 0);
    if (n <= 0) break;
    const std::span<const uint8_t> got(buffer.data(), static_cast<size_t>(n));
    const auto head = usbsim::headOf<RequestHead>(got);
    if (!head || head->magic != usbsim::kWireMagic) break;  // not the stand-in: hang up
    std::vector<uint8_t> out;
    usbsim::ReplyHead reply;
    reply.seq = head->seq;
    reply.status = answer(s, *head, got.subspan(sizeof(RequestHead)), out, id, opened);
    const std::vector<uint8_t> bytes = usbsim::packet(reply, out);
    // MSG_NOSIGNAL turns a vanished client into an error here instead of a signal that would end
    // the process.
    if (::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
      break;
  }
  std::lock_guard lock(s.mutex);
  if (s.owner == id) s.owner = 0;  // a handle closed (or its program died): the interface is free
  // Removed and closed under one lock, so dropAll can never shut down a number the system has
  // since given to another descriptor.
  std::erase(s.fds, fd);
  ::close(fd);
}

}  // namespace

// Serves until stop is set or the writer vanishes and returns 0, or returns the errno of a failed
// poll. It comes back only after every connection thread has been joined.
int UsbSocketServer::run(SimulatedChip& chip, const UsbFaults& faults,
                         const std::atomic<bool>& stop) {
  Serving s(chip, faults, stop);
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::list<Worker> workers;
  int failure = 0;
  int nextId = 1;
  while (!s.ending()) {
    // Joins the threads that have finished. done is set as a thread's last act, so the join hardly
    // waits.
    workers.remove_if([](Worker& w) {
      if (!w.done->load()) return false;
      w.thread.join();
      return true;
    });
    pollfd p{fd_, POLLIN, 0};
    const int ready = ::poll(&p, 1, kAcceptPollMs);
    if (ready < 0 && errno != EINTR) {
      failure = errno;
      break;
    }
    if (ready <= 0) continue;
    const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    {
      std::lock_guard lock(s.mutex);
      // Listed before its thread starts, so the thread's own removal at the end always finds it.
      s.fds.push_back(fd);
    }
    auto done = std::make_shared<std::atomic<bool>>(false);
    const int id = nextId++;
    workers.push_back({std::thread([&s, fd, id, done] {
                         serveConnection(s, fd, id);
                         done->store(true);
                       }),
                       done});
  }
  // Pulled out or stopped: no new connection finds the writer, and the open ones end.
  vanished_ = s.vanished.load();
  unlinkSocket();
  {
    std::lock_guard lock(s.mutex);
    // After a failed poll ending() is still false, so the shutdown is what gets idle connections
    // to finish. The lock is released before the joins because each thread needs it on its way
    // out.
    s.dropAll();
  }
  for (Worker& w : workers) w.thread.join();
  return failure;
}

}  // namespace vor::sim
