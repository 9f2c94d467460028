#include "image/FileWatch.h"

#include <sys/stat.h>

namespace vor {

int64_t fileWriteTime(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec;
}

WatchStep watchTick(int64_t recorded, int64_t current, bool downloadRunning) {
  WatchStep step{recorded, false};
  if (downloadRunning || current == 0 || current == recorded) return step;
  step.reloadAndDownload = recorded != 0;
  step.recorded = current;
  return step;
}

}  // namespace vor
