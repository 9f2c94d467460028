#pragma once
// The engine's log: bilingual messages, and in debug mode the byte trace that replaces them.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/LogSink.h"
#include "platform/Clock.h"
#include "support/Format.h"
#include "support/MessagePair.h"

namespace vor {

enum class TraceDirection { In, Out };

// Bytes of a traced write that are secret (a password, a key, the checksum over them): the trace
// shows "**" in their place.
struct TraceMask {
  size_t from = 0;
  size_t length = 0;
  bool covers(size_t i) const { return i >= from && i - from < length; }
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
