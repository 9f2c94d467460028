#pragma once
// The decision behind "Reload and download when target file is modified". The window owns the
// timer and calls watchTick on every tick. A change is acted on only once the file has kept its
// size and write time for kWatchSettleMs and reads whole, so a file the compiler is still
// writing is never programmed half-written.
#include <cstdint>
#include <functional>
#include <string>

namespace vor {

inline constexpr int kWatchIntervalMs = 1000;   // the tick while nothing is changing
inline constexpr int kWatchSettleMs = 500;      // unchanged this long before a reload
inline constexpr int kWatchSettlePollMs = 100;  // the tick while a change settles

struct FileStamp {
  int64_t writeTime = 0;  // nanoseconds since the epoch; 0 when the file does not exist
  int64_t size = 0;
  bool exists() const { return writeTime != 0; }
  bool operator==(const FileStamp&) const = default;
};
FileStamp fileStamp(const std::string& path);

// A code file that is finished: a readable regular file and, for HEX text (the loaders' rule),
// every record passes its check and an end record closes the text.
bool fileParsesWhole(const std::string& path);

struct WatchState {
  FileStamp recorded;          // the file as last loaded (nothing recorded: does not exist)
  FileStamp pending;           // a change that is settling
  int64_t pendingSinceMs = 0;  // when pending was first seen
  bool settling = false;
  bool toldIncomplete = false;  // the user heard that pending does not read whole yet
};

// The watch armed on path as it is now: a later change of it is a change.
WatchState watchStateOf(const std::string& path);

struct WatchStep {
  bool reloadAndDownload = false;  // reload both files silently, refresh, start a download
  bool incomplete = false;         // settled but not whole, said once per change
  int nextTickMs = kWatchIntervalMs;
};

// current: fileStamp now; nowMs: a monotonic clock. A change seen while nothing was recorded is
// only recorded, so arming the watch on a file that appears later does not start a download by
// itself. parsesWhole is asked only once a change has settled.
WatchStep watchTick(WatchState& state, const FileStamp& current, int64_t nowMs,
                    bool downloadRunning, const std::function<bool()>& parsesWhole);

}  // namespace vor
