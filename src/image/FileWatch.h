#pragma once
// The decision behind "Reload and download when target file is modified"; the window owns the
// one-second timer and calls watchTick on every tick.
#include <cstdint>
#include <string>

namespace vor {

// The file's last-write time in nanoseconds since the epoch; 0 when it does not exist.
int64_t fileWriteTime(const std::string& path);

struct WatchStep {
  int64_t recorded = 0;            // the time to remember from now on
  bool reloadAndDownload = false;  // reload both files silently, refresh, start a download
};

// recorded: the time remembered so far (0: none); current: fileWriteTime now.
// A change seen while no time was recorded is only remembered, so arming the watch on a file
// that appears later does not start a download by itself.
WatchStep watchTick(int64_t recorded, int64_t current, bool downloadRunning);

}  // namespace vor
