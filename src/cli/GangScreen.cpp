/*
 * Shares one terminal among the threads of a gang run: log lines scroll on stdout while a block of
 * progress lines, one per port, is kept below them on stderr. GangLog and GangProgress turn a
 * session's output into calls on GangScreen, which takes its mutex, erases the block, writes, and
 * draws the block again. The methods ending in Locked expect the caller to hold that mutex.
 */
#include "cli/GangScreen.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "cli/TerminalSinks.h"

namespace vor::cli {

namespace {

// The screen printPortLine() writes through; null while none is open.
std::atomic<GangScreen*> gOpenScreen{nullptr};

// Cut at most at limit bytes, never inside a character.
void cutAt(std::string& text, size_t limit) {
  // With a three-byte character at bytes 2 to 4 and a limit of 4, the limit steps back over the
  // continuation bytes to 2, and the whole character goes.
  if (text.size() <= limit) return;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) --limit;
  text.resize(limit);
}

int terminalColumns() {
  winsize size{};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 20) return size.ws_col;
  return 80;
}

}  // namespace

// Quiet turns the bars off for good, so status() and progress() then return at once.
GangScreen::GangScreen(std::vector<std::string> ports, bool quiet)
    : quiet_(quiet),
      bars_(!quiet && isatty(STDERR_FILENO)),
      sharedTerminal_(isatty(STDOUT_FILENO)) {
  for (std::string& p : ports) {
    portWidth_ = std::max(portWidth_, p.size());
    rows_.push_back({std::move(p), {}, -1});
  }
  gOpenScreen.store(this);
}

GangScreen::~GangScreen() {
  close();
}

void GangScreen::eraseLocked() {
  if (shown_ == 0) return;
  // Moves up shown_ lines, to column one, and clears to the end of the screen. This relies on the
  // cursor standing just below the block, so other output to this terminal has to erase it first.
  std::fprintf(stderr, "\033[%dA\r\033[J", shown_);
  std::fflush(stderr);
  shown_ = 0;
}

void GangScreen::drawLocked() {
  if (!bars_) return;
  eraseLocked();
  // One column stays free, since a line that fills the last one may wrap on some terminals: 80
  // columns leave 79.
  const size_t columns = static_cast<size_t>(terminalColumns()) - 1;
  std::string block;
  for (const Row& r : rows_) {
    constexpr int kWidth = 20;
    std::string line = r.port + std::string(portWidth_ - r.port.size() + 2, ' ');
    if (r.percent >= 0) {
      // 37 percent gives 37 * 20 / 100 = 7 hashes, filled up with 13 dots.
      std::string bar(static_cast<size_t>(r.percent * kWidth / 100), '#');
      bar.resize(kWidth, '.');
      char pct[8];
      std::snprintf(pct, sizeof pct, "%3d%%", r.percent);
      line += "[" + bar + "] " + pct + "  ";
    }
    line += r.label;
    // A line that wraps would throw off the count of lines to erase.
    cutAt(line, columns);
    block += line + "\n";
  }
  std::fputs(block.c_str(), stderr);
  std::fflush(stderr);
  shown_ = static_cast<int>(rows_.size());
}

void GangScreen::logLine(size_t port, std::string_view text) {
  if (quiet_) return;
  std::lock_guard lock(mutex_);
  if (sharedTerminal_) eraseLocked();
  Row& r = rows_[port];
  std::string line = r.port + ": " + std::string(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
  setLabelLocked(port, text);
  // With stdout going elsewhere the block was not erased, so it is drawn here only if none is up
  // yet.
  if (bars_ && (sharedTerminal_ || shown_ == 0)) drawLocked();
}

// Trailing dots and spaces go, so a line that grows dot by dot keeps the same label and status()
// need not redraw. Text with nothing else in it leaves the old label.
void GangScreen::setLabelLocked(size_t port, std::string_view label) {
  std::string text(label);
  while (!text.empty() && (text.back() == ' ' || text.back() == '.')) text.pop_back();
  while (!text.empty() && text.front() == ' ') text.erase(0, 1);
  if (!text.empty()) rows_[port].label = text;
}

void GangScreen::status(size_t port, std::string_view label) {
  if (!bars_) return;
  std::lock_guard lock(mutex_);
  const std::string before = rows_[port].label;
  setLabelLocked(port, label);
  if (rows_[port].label != before) drawLocked();
}

void GangScreen::progress(size_t port, int percent) {
  if (!bars_) return;
  std::lock_guard lock(mutex_);
  if (rows_[port].percent == percent) return;
  rows_[port].percent = percent;
  drawLocked();
}

void GangScreen::print(std::FILE* stream, const std::string& text) {
  std::lock_guard lock(mutex_);
  if (stream == stderr || sharedTerminal_) eraseLocked();
  std::fputs((text + "\n").c_str(), stream);
  std::fflush(stream);
  if (bars_) drawLocked();
}

// May be called twice, as the destructor does after an explicit call. The port threads should have
// ended: status() and progress() read bars_ before they lock.
void GangScreen::close() {
  gOpenScreen.store(nullptr);
  std::lock_guard lock(mutex_);
  eraseLocked();
  bars_ = false;
}

void printPortLine(std::FILE* stream, const std::string& port, const std::string& line) {
  const std::string tag = "vorisp: ";
  const std::string text =
      line.rfind(tag, 0) == 0 ? tag + port + ": " + line.substr(tag.size()) : port + ": " + line;
  if (GangScreen* screen = gOpenScreen.load()) return screen->print(stream, text);
  std::fputs((text + "\n").c_str(), stream);
  std::fflush(stream);
}

// Text arrives in pieces of any length: "Erasing...\nWri" logs the first line and shows "Wri" as
// status until its line end comes. Empty lines are dropped.
void GangLog::append(std::string_view text) {
  pending_ += unixLineEnds(text);
  for (size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty()) screen_.logLine(port_, line);
  }
  if (!pending_.empty()) screen_.status(port_, pending_);
}

void GangProgress::setRange(int low, int high) {
  low_ = low;
  // Keeps the range at least 1 wide, as setPosition() divides by it.
  high_ = high > low ? high : low + 1;
}

void GangProgress::setPosition(int position) {
  position_ = position;
  const int percent = std::clamp((position_ - low_) * 100 / (high_ - low_), 0, 100);
  // lastPercent_ starts at -2, outside 0 to 100, so the first position gets through.
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  screen_.progress(port_, percent);
}

}  // namespace vor::cli
