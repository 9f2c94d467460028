#pragma once
// What the benchmarks that run the real programs share: a work folder of their own, files read
// whole, a program started with its output in a file, and a paced vorisp-sim on a
// pseudo-terminal that ends with the run.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace vor::bench {

namespace fs = std::filesystem;

// A folder under the temporary one, named after the benchmark and this process, removed at exit.
inline const fs::path& workDir(const char* benchmark) {
  struct Dir {
    fs::path path;
    explicit Dir(const char* name)
        : path(fs::temp_directory_path() /
               (std::string("vor_") + name + "_bench_" + std::to_string(::getpid()))) {
      fs::create_directories(path);
    }
    ~Dir() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  };
  static const Dir dir(benchmark);
  return dir.path;
}

inline std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// Starts a program with stdout and stderr in a file; -1 when fork failed.
inline pid_t spawn(std::vector<std::string> args, const fs::path& output) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int fd = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      ::close(fd);
    }
    ::execv(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// vorisp-sim with the given arguments, its output in log; pty() is empty when it never said
// where it listens. Ended by its pid when the run is over.
class Simulator {
 public:
  Simulator(std::vector<std::string> args, fs::path log) : log_(std::move(log)) {
    using namespace std::chrono_literals;
    fs::remove(log_);  // the previous run's PTY line must not be taken for this one's
    pid_ = spawn(std::move(args), log_);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      std::istringstream lines(readFile(log_));
      std::string line;
      if (std::getline(lines, line) && line.rfind("PTY ", 0) == 0 && !lines.eof()) {
        pty_ = line.substr(4);
        return;
      }
      std::this_thread::sleep_for(10ms);
    }
  }
  ~Simulator() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  const std::string& pty() const { return pty_; }
  std::string log() const { return readFile(log_); }

 private:
  fs::path log_;
  pid_t pid_ = -1;
  std::string pty_;
};

}  // namespace vor::bench
