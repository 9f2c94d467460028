#include "cli/TerminalSinks.h"

#include <unistd.h>

#include <algorithm>

namespace vor::cli {

std::string unixLineEnds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    out += text[i];
  }
  return out;
}

void printImageMessages(const std::vector<ImageMessage>& messages, Language lang, bool onlyErrors) {
  for (const ImageMessage& m : messages) {
    std::string text = unixLineEnds(m.text.in(lang));
    if (m.kind == MessageKind::Error) {
      bool lineEnd = !text.empty() && text.back() == '\n';
      if (lineEnd) text.pop_back();
      if (!m.detail.empty()) text += " (" + m.detail + ")";
      std::fprintf(stderr, "%s\n", text.c_str());
    } else if (!onlyErrors) {
      if (text.empty() || text.back() != '\n') text += '\n';
      std::fputs(text.c_str(), stdout);
    }
  }
  std::fflush(stdout);
}

void TerminalLog::append(std::string_view text) {
  std::string out = unixLineEnds(text);
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

TerminalProgress::TerminalProgress(bool enabled) : enabled_(enabled && isatty(STDERR_FILENO)) {}

TerminalProgress::~TerminalProgress() {
  if (drawn_) std::fputs("\r\033[K", stderr);
}

void TerminalProgress::setRange(int low, int high) {
  low_ = low;
  high_ = high > low ? high : low + 1;
}

void TerminalProgress::setPosition(int position) {
  position_ = position;
  draw();
}

void TerminalProgress::draw() {
  if (!enabled_) return;
  int percent = std::clamp((position_ - low_) * 100 / (high_ - low_), 0, 100);
  if (percent == lastPercent_) return;
  lastPercent_ = percent;
  if (percent == 0 && drawn_) {  // a transfer loop ended: take the bar away
    std::fputs("\r\033[K", stderr);
    drawn_ = false;
    return;
  }
  constexpr int kWidth = 40;
  std::string bar(static_cast<size_t>(percent * kWidth / 100), '#');
  bar.resize(kWidth, ' ');
  std::fprintf(stderr, "\r[%s] %3d%%", bar.c_str(), percent);
  std::fflush(stderr);
  drawn_ = true;
}

void TerminalSound::bell() {
  if (!enabled_) return;
  std::fputc('\a', stderr);
  std::fflush(stderr);
}

void TerminalNotice::notice(Icon, std::string_view caption, std::string_view text) {
  std::string body = unixLineEnds(text);
  if (!caption.empty())
    std::fprintf(stderr, "%.*s: ", static_cast<int>(caption.size()), caption.data());
  std::fprintf(stderr, "%s\n", body.c_str());
}

}  // namespace vor::cli
