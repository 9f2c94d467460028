#pragma once
// Several ports at once (a gang): one PortRun per port, each on its own thread with its own
// sinks, the same serial series and record for all; Stop stops every port.
#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "run/ChipLoop.h"

namespace vor::run {

constexpr size_t kMaxPorts = 64;

// The ports named one by one and those a glob pattern matches ("ttyUSB*" looks in /dev), in
// that order. Empty after a message on stderr when the pattern matches nothing, a port is named
// twice or there are more than kMaxPorts.
std::vector<std::string> gangPorts(const std::vector<std::string>& ports, const std::string& glob,
                                   Language lang);

struct PortJob {
  std::string port;  // as the user named it
  DownloadSettings settings;
  ChipHooks hooks;
};

// One port's sinks, made on that port's thread and living while it runs.
class PortSinks {
 public:
  virtual ~PortSinks() = default;
  virtual PortFrontEnd frontEnd() = 0;
  // On the port's thread once its run has ended.
  virtual void ended(const PortOutcome&) {}
};
using PortSinksFactory = std::function<std::unique_ptr<PortSinks>(size_t index)>;

class PortsRun {
 public:
  // Runs every job at once until each has ended; outcomes in the jobs' order.
  std::vector<PortOutcome> run(const std::vector<PortJob>& jobs, const ModelTable& table,
                               bool repeat, int delayChoice, const PortSinksFactory& sinks,
                               const RunRules& rules = {}, Clock& clock = SystemClock::instance());
  // Safe from any thread and from a signal handler: every port stops, and none starts a next
  // chip.
  void stopAll();

 private:
  std::array<std::atomic<PortRun*>, kMaxPorts> runs_{};
  std::atomic<bool> stopping_{false};
};

// The exit status of a gang: 0 when every port succeeded, else the first failed port's.
int gangStatus(const std::vector<PortOutcome>& outcomes);

}  // namespace vor::run
