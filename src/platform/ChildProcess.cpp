/*
 * Starts a program with posix_spawnp and follows it in one loop until it has ended and its two
 * output pipes are closed or the drain time is over. Each turn of the loop reaps the child if it
 * has ended, checks the deadline and the stop callback, then waits briefly in poll and moves what
 * the pipes hold into the outcome. Killing goes to the whole process group, so the loop goes on
 * after a kill until the child has been reaped and its last output read. A failure before the
 * program runs is reported through startError, with started left false.
 */
#include "platform/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>

extern char** environ;

namespace vor {

namespace {

// The longest wait in one poll, and so roughly how late a stop request, the deadline or the
// child's end can be noticed while the pipes are silent.
constexpr int kPollMs = 50;
// Once the program has ended, what is still in its pipes is read for this long at most: a
// program it left running may hold them open.
constexpr int kDrainMs = 200;

// Owns both ends of a pipe; -1 marks an end that is not open, which the destructor skips. An early
// return from runChild therefore needs no closing of its own.
struct Pipe {
  int read = -1, write = -1;
  ~Pipe() {
    if (read >= 0) ::close(read);
    if (write >= 0) ::close(write);
  }
  bool open() {
    int fds[2];
    // Close-on-exec keeps the child from inheriting these descriptors under their own numbers; the
    // copies that the spawn actions make as 1 and 2 do not carry the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    read = fds[0];
    write = fds[1];
    return true;
  }
  // The parent has to give up its write end after the spawn: while it is open, reading never
  // reaches the end of the stream, even with the child gone.
  void closeWrite() {
    if (write >= 0) ::close(write);
    write = -1;
  }
};

// Copies the environment without the variables that are named in added, then appends those, so a
// replaced name does not appear twice with an old and a new value.
std::vector<std::string> environmentWith(
    const std::vector<std::pair<std::string, std::string>>& added) {
  std::vector<std::string> out;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const auto& [n, v] : added) replaced = replaced || n == name;
    if (!replaced) out.push_back(std::move(entry));
  }
  for (const auto& [n, v] : added) out.push_back(n + "=" + v);
  return out;
}

// Builds the null-terminated pointer array that exec-style calls take. The pointers lead into
// texts, which must outlive the result and stay unchanged.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> out;
  for (std::string& t : texts) out.push_back(t.data());
  out.push_back(nullptr);
  return out;
}

// Follows the shell's convention for signals: a child ended by SIGKILL (9) gives 137, which is
// also what a run killed at its time limit reports.
int statusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return -1;
}

// Reads what fd holds now into text; false at the end of the stream.
bool readSome(int fd, std::string& text) {
  char buffer[4096];
  const ssize_t n = ::read(fd, buffer, sizeof buffer);
  if (n > 0) {
    text.append(buffer, static_cast<size_t>(n));
    return true;
  }
  // An interrupted read or an empty non-blocking pipe is not the end, so the stream stays open and
  // is tried again after the next poll.
  return n < 0 && (errno == EINTR || errno == EAGAIN);
}

}  // namespace

ChildOutcome runChild(const ChildRun& run) {
  ChildOutcome outcome;
  if (run.words.empty() || run.words.front().empty()) {
    outcome.startError = "no program named";
    return outcome;
  }
  Pipe out, err;
  if (!out.open() || !err.open()) {
    outcome.startError = std::strerror(errno);
    return outcome;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out.write, 1);
  posix_spawn_file_actions_adddup2(&actions, err.write, 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own process group (killed as one), and the signals this program ignores or blocks
  // back to their defaults.
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD}) sigaddset(&defaults, sig);
  // Group 0 makes the child the leader of a new group whose number is its own pid; killGroup
  // relies on this.
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  // posix_spawnp takes pointers to non-const text, so the arrays are built over local copies that
  // live until the call returns.
  std::vector<std::string> words = run.words;
  std::vector<std::string> env = environmentWith(run.environment);
  std::vector<char*> argv = pointers(words), envp = pointers(env);
  pid_t pid = -1;
  const int spawned =
      ::posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawnp returns the error number itself instead of setting errno.
  if (spawned != 0) {
    outcome.startError = std::strerror(spawned);
    return outcome;
  }
  outcome.started = true;
  out.closeWrite();
  err.closeWrite();
  ::fcntl(out.read, F_SETFL, O_NONBLOCK);
  ::fcntl(err.read, F_SETFL, O_NONBLOCK);

  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(run.timeoutMs);
  std::optional<Clock::time_point> drainUntil;
  // The pipes and the process end independently: a child may close its output and run on, or exit
  // while something it started still holds the pipes. Hence three flags.
  bool outOpen = true, errOpen = true, exited = false;
  int waitStatus = 0;
  auto killGroup = [&] { ::kill(-pid, SIGKILL); };
  while (outOpen || errOpen || !exited) {
    // WNOHANG returns 0 while the child runs. Once it has been reaped, exited keeps waitpid from
    // being called for this pid again.
    if (!exited && ::waitpid(pid, &waitStatus, WNOHANG) == pid) {
      exited = true;
      drainUntil = Clock::now() + std::chrono::milliseconds(kDrainMs);
    }
    if (exited && (!(outOpen || errOpen) || Clock::now() >= *drainUntil)) break;
    // Once one of these flags is set, the group has been killed or the child has ended, so neither
    // the deadline nor the stop is looked at again and the first reason stands.
    if (!exited && !outcome.timedOut && !outcome.stopped && !outcome.outputTooLong) {
      if (Clock::now() >= deadline) {
        outcome.timedOut = true;
        killGroup();
      } else if (run.stopRequested && run.stopRequested()) {
        outcome.stopped = true;
        killGroup();
      }
    }
    // poll ignores an entry with a negative descriptor, so a closed pipe cannot wake it over and
    // over. With both closed it is merely a pause before the next waitpid.
    pollfd fds[2] = {{outOpen ? out.read : -1, POLLIN, 0}, {errOpen ? err.read : -1, POLLIN, 0}};
    ::poll(fds, 2, kPollMs);
    // A hang-up is read as well: data may still be waiting in the pipe, and only a read of 0 bytes
    // marks its end.
    if (outOpen && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
      outOpen = readSome(out.read, outcome.output);
    if (errOpen && (fds[1].revents & (POLLIN | POLLHUP | POLLERR))) {
      errOpen = readSome(err.read, outcome.errors);
      if (outcome.errors.size() > run.errorLimit) {
        // Drops the oldest bytes, since the last messages usually tell why a program failed. With
        // a limit of 4096, 4000 bytes held and 500 new ones, the first 404 go.
        outcome.errors.erase(0, outcome.errors.size() - run.errorLimit);
      }
    }
    if (outcome.output.size() > run.outputLimit && !outcome.outputTooLong) {
      outcome.outputTooLong = true;
      outcome.output.resize(run.outputLimit);
      if (!exited) killGroup();
    }
  }
  // Whatever it left behind in its group goes with it.
  killGroup();
  if (!exited) ::waitpid(pid, &waitStatus, 0);
  outcome.exitStatus = statusOf(waitStatus);
  return outcome;
}

}  // namespace vor
