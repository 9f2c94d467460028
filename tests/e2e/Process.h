#pragma once
// Starting the real programs for end-to-end tests: a process with its stdout read through a
// pipe, and a wait with a time limit so a hang fails the test instead of the run.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace vor::test {

// A file name in the test's temporary folder that is this process's own: ctest runs the tests
// of one binary side by side, and a file one of them rewrites must not be read by another.
inline std::string tempPath(const std::string& name) {
  const char* dir = std::getenv("TMPDIR");
  std::string base = dir != nullptr && *dir != '\0' ? dir : "/tmp";
  if (base.back() != '/') base += '/';
  return base + "vor_e2e_" + std::to_string(::getpid()) + "_" + name;
}

// The same with the running test's name in it too, for files every test of a file makes anew
// (a state file, a folder) under the same name.
inline std::string testTempPath(const std::string& tag, const std::string& name) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return tempPath(tag + "_" + info->name() + "_" + name);
}

class Process {
 public:
  explicit Process(std::vector<std::string> argv) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      std::vector<char*> args;
      for (auto& a : argv) args.push_back(a.data());
      args.push_back(nullptr);
      execv(args[0], args.data());
      _exit(127);
    }
    close(out[1]);
    stdout_ = out[0];
  }
  ~Process() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }

  // One line of stdout (without the line end), or empty after the time limit or at the end.
  std::string readLine(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    while (std::chrono::steady_clock::now() < deadline) {
      char c;
      fd_set set;
      FD_ZERO(&set);
      FD_SET(stdout_, &set);
      timeval tv{0, 20000};
      if (select(stdout_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      if (::read(stdout_, &c, 1) != 1) break;
      if (c == '\n') return line;
      line += c;
    }
    return line;
  }

  // Everything else on stdout until the process ends or the limit passes.
  std::string readAll(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string all;
    char buf[4096];
    while (std::chrono::steady_clock::now() < deadline) {
      fd_set set;
      FD_ZERO(&set);
      FD_SET(stdout_, &set);
      timeval tv{0, 20000};
      if (select(stdout_ + 1, &set, nullptr, nullptr, &tv) <= 0) continue;
      ssize_t n = ::read(stdout_, buf, sizeof buf);
      if (n <= 0) break;
      all.append(buf, static_cast<size_t>(n));
    }
    return all;
  }

  // Exit status, or -1 when it did not end in time (it is then killed).
  int wait(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  void signal(int sig) { kill(pid_, sig); }
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
};

}  // namespace vor::test
