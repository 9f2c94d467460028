/*
 * Sends messages and byte traces to one sink through write(), which decides what debug mode lets
 * through. Messages are picked by language first; traces are formatted as hex rows with the time
 * since the previous trace.
 */
#include "engine/TraceLog.h"

#include <cstdio>

namespace vor {

namespace {
constexpr size_t kTraceBytesPerRow = 16;
constexpr const char* kTraceContinuation = "\r\n            ";  // keeps the rows in columns
}  // namespace

TraceLog::TraceLog(LogSink& sink, Clock& clock, Language language)
    : sink_(sink), clock_(clock), language_(language) {}

void TraceLog::write(std::string_view text, bool traceOutput) {
  // Trace output passes in debug mode; ordinary messages then need keepLog_.
  if (debugMode_ && !keepLog_ && !traceOutput) return;
  sink_.append(text);
}

void TraceLog::log(const MessagePair& message) {
  write(message.in(language_), false);
}

void TraceLog::log(const OwnedMessage& message) {
  write(message.in(language_), false);
}

void TraceLog::clear() {
  sink_.clear();
}

std::string TraceLog::formatTraceLine(TraceDirection direction, uint32_t elapsedMs,
                                      const uint8_t* bytes, size_t n, TraceMask mask) {
  char head[32];
  std::snprintf(head, sizeof head,
                direction == TraceDirection::In ? "\r\nIN (%4d) : " : "\r\nOUT(%4d) : ",
                static_cast<int>(elapsedMs));
  std::string line(head);
  // Three characters per byte, plus 14 for each full row's continuation: a line end and twelve
  // spaces.
  line.reserve(line.size() + n * 3 + (n / kTraceBytesPerRow) * 14);
  for (size_t i = 0; i < n; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X ", bytes[i]);
    line += mask.covers(i) ? "** " : hex;
    if ((i + 1) % kTraceBytesPerRow == 0) line += kTraceContinuation;
  }
  return line;
}

void TraceLog::trace(TraceDirection direction, const uint8_t* bytes, size_t n, TraceMask mask) {
  if (!debugMode_) return;
  uint32_t now = clock_.nowMs();
  // Unsigned subtraction stays right when the millisecond counter wraps: from 0xFFFFFFF0 to 0x10
  // gives 32.
  uint32_t elapsed = lastTraceTick_.set ? now - lastTraceTick_.tick : 0;
  lastTraceTick_ = {true, now};
  write(formatTraceLine(direction, elapsed, bytes, n, mask), true);
}

}  // namespace vor
