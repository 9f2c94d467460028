#include "app/BackgroundJobs.h"

#include <thread>

namespace vor {

void BackgroundJobs::start() {
  if (jobs_.empty()) return;
  std::thread([jobs = std::move(jobs_)] {
    for (const auto& job : jobs) {
      try {
        job();
      } catch (...) {
        // A failed job says nothing; the next one still runs.
      }
    }
  }).detach();
  jobs_.clear();
}

}  // namespace vor
