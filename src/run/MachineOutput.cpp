#include "run/MachineOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <iostream>

namespace vor::run {

void MachineOutput::enable() {
  if (fd_ >= 0) return;
  std::fflush(stdout);
  std::cout.flush();
  fd_ = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd_ < 0) return;
  ::dup2(STDERR_FILENO, STDOUT_FILENO);
}

void MachineOutput::write(const std::string& json) {
  if (fd_ < 0) {
    std::fputs((json + "\n").c_str(), stdout);
    std::fflush(stdout);
    return;
  }
  const std::string line = json + "\n";
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      healthy_ = false;
      return;
    }
    done += static_cast<size_t>(n);
  }
}

void MachineOutput::resultObject(std::string json, int exit) {
  while (!json.empty() && (json.back() == '\n' || json.back() == ' ')) json.pop_back();
  std::string head = std::string("{\"ok\":") + (exit == 0 ? "true" : "false") +
                     ",\"exit\":" + std::to_string(exit);
  if (json.size() > 2 && json.front() == '{')
    head += "," + json.substr(1);
  else
    head += "}";
  result(head);
}

MachineOutput& machineOutput() {
  static MachineOutput output;
  return output;
}

}  // namespace vor::run
