#pragma once
// The start-up thread: jobs that run once beside the interface (the update check, the driver
// files), in order. Nothing waits for them and they report nothing; a job still running when
// the program ends is abandoned with the process.
#include <functional>
#include <vector>

namespace vor {

class BackgroundJobs {
 public:
  void add(std::function<void()> job) { jobs_.push_back(std::move(job)); }
  // Starts the thread (when there is anything to do) and returns at once.
  void start();
  bool empty() const { return jobs_.empty(); }

 private:
  std::vector<std::function<void()>> jobs_;
};

}  // namespace vor
