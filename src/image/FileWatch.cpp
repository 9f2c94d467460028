/*
 * Decides when a watched code file has changed and come to rest, so that it can be reloaded and
 * downloaded. watchStateOf takes the starting stamp; the caller then passes a fresh stamp and the
 * time to watchTick, which keeps its progress in WatchState between ticks and answers with the
 * next step. Whether the file is finished is asked through a callback; fileParsesWhole can answer
 * that by reading the file from disk.
 */
#include "image/FileWatch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "image/HexFile.h"

namespace vor {

FileStamp fileStamp(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return {};
  return {int64_t{st.st_mtim.tv_sec} * 1'000'000'000 + st.st_mtim.tv_nsec, int64_t{st.st_size}};
}

bool fileParsesWhole(const std::string& path) {
  // O_NONBLOCK keeps the open from waiting when path is a FIFO without a writer; the S_ISREG test
  // then rejects it before any read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool whole = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  std::vector<char> chunk(64 * 1024);
  HexReader reader(0xFF);
  bool hex = isHexName(path);
  bool first = true;
  while (whole) {
    const ssize_t n = ::read(fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) whole = false;
    if (n <= 0) break;
    const std::string_view piece(chunk.data(), static_cast<size_t>(n));
    if (first) {
      hex = hex || looksLikeHexText({reinterpret_cast<const uint8_t*>(piece.data()),
                                     std::min(piece.size(), kHexHeadBytes)});
      first = false;
    }
    if (!hex) continue;  // a binary file is whole once it reads
    reader.feed(piece);
    if (reader.ended()) break;
  }
  ::close(fd);
  if (!whole || !hex) return whole;
  const bool ended = reader.ended();
  return ended && !reader.finish().damaged;
}

WatchState watchStateOf(const std::string& path) {
  WatchState state;
  state.recorded = fileStamp(path);
  return state;
}

WatchStep watchTick(WatchState& state, const FileStamp& current, int64_t nowMs,
                    bool downloadRunning, const std::function<bool()>& parsesWhole) {
  WatchStep step;
  if (downloadRunning) return step;
  if (!current.exists()) {
    state.settling = false;  // deleted while being rebuilt: wait for the new one
    return step;
  }
  if (!state.recorded.exists()) {
    state.recorded = current;
    return step;
  }
  if (current == state.recorded) {
    state.settling = false;
    return step;
  }
  // The clock restarts with each new stamp: a change first seen at 1000 ms still waits at 1400 and
  // is tested from 1500 on.
  if (!state.settling || current != state.pending) {
    state.settling = true;
    state.pending = current;
    state.pendingSinceMs = nowMs;
    state.toldIncomplete = false;
    step.nextTickMs = kWatchSettlePollMs;
    return step;
  }
  if (nowMs - state.pendingSinceMs < kWatchSettleMs) {
    step.nextTickMs = kWatchSettlePollMs;
    return step;
  }
  if (!parsesWhole()) {
    step.incomplete = !state.toldIncomplete;
    state.toldIncomplete = true;
    return step;
  }
  // Recording the stamp together with the request keeps the next tick from asking for the same
  // change again.
  state.recorded = current;
  state.settling = false;
  step.reloadAndDownload = true;
  return step;
}

}  // namespace vor
