/*
 * Puts the engine's log on stdout and its progress bar, bells and notices on stderr, so that the
 * streams can share one screen. The log and the bar meet in a TerminalLine: the log records its
 * unfinished line there, the bar redraws that text as its label, and clearBar restores it before
 * the log goes on. The log also tells the bar when it writes, which is how the end of a transfer
 * is noticed and timed.
 */
#include "cli/TerminalSinks.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace vor::cli {

void TerminalLine::clearBar() {
  if (!barShown) return;
  std::fputs("\r\033[K", stderr);
  std::fflush(stderr);
  barShown = false;
  // The bar drew over the label on the shared terminal: write it again.
  if (stdoutIsTerminal && !pending.empty()) {
    std::fputs(pending.c_str(), stdout);
    std::fflush(stdout);
  }
}

TerminalLog::TerminalLog(TerminalLine& line, bool quiet, bool timed)
    : line_(line), quiet_(quiet), timed_(timed) {}

void TerminalLog::append(std::string_view text) {
  // Comes before the quiet test, so that the transfer is timed even when no log is printed.
  if (progress_) progress_->logWritten();
  if (quiet_) return;
  line_.clearBar();
  std::string out = unixLineEnds(text);
  if (timed_) {
    std::string stamped;
    for (char c : out) {
      // The flag outlives the call: a line that arrives in several pieces gets one stamp, at its
      // first character. After 12345 ms the stamp reads "[  12.345] ".
      if (atLineStart_) {
        char stamp[48];
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started_);
        std::snprintf(stamp, sizeof stamp, "[%4lld.%03lld] ",
                      static_cast<long long>(ms.count() / 1000),
                      static_cast<long long>(ms.count() % 1000));
        stamped += stamp;
      }
      stamped += c;
      atLineStart_ = c == '\n';
    }
    out = std::move(stamped);
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
  auto lineEnd = out.rfind('\n');
  // Text without a line end extends the unfinished line: "Erase" followed by " OK" leaves "Erase
  // OK". With one, only what follows the last line end is kept.
  line_.pending = lineEnd == std::string::npos ? line_.pending + out : out.substr(lineEnd + 1);
}

TerminalProgress::TerminalProgress(TerminalLine& line, bool enabled, size_t totalBytes)
    : line_(line), enabled_(enabled && isatty(STDERR_FILENO)), total_(totalBytes) {
  line_.stdoutIsTerminal = isatty(STDOUT_FILENO);
}

TerminalProgress::~TerminalProgress() {
  line_.clearBar();
}

void TerminalProgress::setRange(int low, int high) {
  low_ = low;
  // Keeps high_ above low_, because draw divides by their difference.
  high_ = high > low ? high : low + 1;
}

void TerminalProgress::setPosition(int position) {
  // A position at the low end starts the clock. After the log has ended a transfer, higher
  // positions neither restart it nor draw a bar.
  if (position <= low_ && !running_) {
    running_ = true;
    start_ = Clock::now();
    lastPercent_ = -1;
  }
  position_ = position;
  draw();
}

void TerminalProgress::logWritten() {
  if (!running_) return;
  running_ = false;
  seconds_ = std::chrono::duration<double>(Clock::now() - start_).count();
}

std::string transferSummary(size_t bytes, double seconds) {
  char buf[96];
  // A transfer shorter than the clock's steps says nothing of the link's rate.
  if (seconds < kShortestTimedTransferS) {
    std::snprintf(buf, sizeof buf, "%zu bytes", bytes);
    return buf;
  }
  const double rate = static_cast<double>(bytes) / seconds / 1000.0;
  std::snprintf(buf, sizeof buf, "%zu bytes in %.2f s (%.1f kB/s)", bytes, seconds, rate);
  return buf;
}

void TerminalProgress::draw() {
  if (!enabled_ || !running_) return;
  int percent = std::clamp((position_ - low_) * 100 / (high_ - low_), 0, 100);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  constexpr int kWidth = 24;
  std::string bar(static_cast<size_t>(percent * kWidth / 100), '#');
  bar.resize(kWidth, '.');
  // The byte count is derived from the percentage: at 50% of 8192 bytes it shows 4096 and fills 12
  // of the 24 cells.
  const size_t done = total_ * static_cast<size_t>(percent) / 100;
  const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
  // Stays 0 for the first 0.05 s and at 0%, and the tail then leaves out the time left, which
  // would divide by it.
  const double rate = seconds > 0.05 ? static_cast<double>(done) / seconds : 0.0;
  char tail[96];
  if (rate > 0)
    std::snprintf(tail, sizeof tail, " %zu/%zu B %.1f kB/s %.0f s left", done, total_,
                  rate / 1000.0, static_cast<double>(total_ - done) / rate);
  else
    std::snprintf(tail, sizeof tail, " %zu/%zu B", done, total_);
  std::string label = line_.pending;
  while (!label.empty() && label.back() == ' ') label.pop_back();
  std::fprintf(stderr, "\r\033[K%s [%s] %3d%%%s", label.c_str(), bar.c_str(), percent, tail);
  std::fflush(stderr);
  line_.barShown = true;
}

void TerminalSound::bell() {
  if (!enabled_) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void TerminalNotice::notice(Icon, std::string_view caption, std::string_view text) {
  std::string body = unixLineEnds(text);
  while (!body.empty() && body.back() == '\n') body.pop_back();
  for (char& c : body)
    if (c == '\n') c = ' ';
  std::fputs("vorisp: ", stderr);
  if (!caption.empty())
    std::fprintf(stderr, "%.*s: ", static_cast<int>(caption.size()), caption.data());
  std::fprintf(stderr, "%s\n", body.c_str());
}

}  // namespace vor::cli
