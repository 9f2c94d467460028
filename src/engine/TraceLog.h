#pragma once
// The engine's log: bilingual messages, and in debug mode the byte trace that replaces them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "engine/LogSink.h"
#include "platform/Clock.h"
#include "support/Format.h"
#include "support/MessagePair.h"

namespace vor {

enum class TraceDirection { In, Out };

// Bytes of a traced write that are secret (a password, a key, the checksum over them): the trace
// shows "**" in their place. A few separate spans, as an off-line image block holds its secret
// fields apart from the frame's checksum.
struct TraceMask {
  struct Span {
    size_t from = 0;
    size_t length = 0;
  };
  static constexpr size_t kMaxSpans = 4;

  TraceMask() = default;
  TraceMask(size_t from, size_t length) { add(from, length); }

  // A span beyond the last one that fits widens that one to reach it: more is hidden, never less.
  void add(size_t from, size_t length) {
    if (length == 0) return;
    if (count_ < kMaxSpans) {
      spans_[count_++] = {from, length};
      return;
    }
    Span& last = spans_[kMaxSpans - 1];
    const size_t end = std::max(last.from + last.length, from + length);
    last.from = std::min(last.from, from);
    last.length = end - last.from;
  }
  bool empty() const { return count_ == 0; }
  bool covers(size_t i) const {
    for (size_t k = 0; k < count_; ++k)
      if (i >= spans_[k].from && i - spans_[k].from < spans_[k].length) return true;
    return false;
  }
  std::span<const Span> spans() const { return {spans_.data(), count_}; }

 private:
  std::array<Span, kMaxSpans> spans_{};
  size_t count_ = 0;
};

class TraceLog {
 public:
  TraceLog(LogSink& sink, Clock& clock, Language language = Language::English);

  void setLanguage(Language language) { language_ = language; }
  Language language() const { return language_; }
  void setDebugMode(bool on) { debugMode_ = on; }
  bool debugMode() const { return debugMode_; }
  // Debug mode shows the trace beside the log rather than instead of it (the command line).
  void setKeepLog(bool on) { keepLog_ = on; }
  void setProgress(ProgressSink* progress) { progress_ = progress ? progress : &nullProgress_; }
  ProgressSink& progress() { return *progress_; }

  // Appends the text in the current language (nothing in debug mode).
  void log(const MessagePair& message);
  void log(const OwnedMessage& message);
  // printf rules on the text of the current language, cut at 1024 bytes.
  template <typename... Args>
  void logf(const MessagePair& format, Args... args) {
    if (debugMode_ && !keepLog_) return;
    write(formatPrintf(format.in(language_), args...), false);
  }
  void clear();

  // The IN/OUT line of debug mode; nothing outside it.
  void trace(TraceDirection direction, const uint8_t* bytes, size_t n, TraceMask mask = {});
  // Each session's first trace line shows 0 ms.
  void startSession() { lastTraceTick_.reset(); }

  // The formatted trace line, without side effects; the time field is the elapsed milliseconds.
  static std::string formatTraceLine(TraceDirection direction, uint32_t elapsedMs,
                                     const uint8_t* bytes, size_t n, TraceMask mask = {});

 private:
  void write(std::string_view text, bool traceOutput);

  LogSink& sink_;
  Clock& clock_;
  NullProgress nullProgress_;
  ProgressSink* progress_ = &nullProgress_;
  Language language_;
  bool debugMode_ = false;
  bool keepLog_ = false;
  struct OptionalTick {
    bool set = false;
    uint32_t tick = 0;
    void reset() { set = false; }
  } lastTraceTick_;
};

}  // namespace vor
