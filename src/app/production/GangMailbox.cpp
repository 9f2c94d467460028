#include "app/production/GangMailbox.h"

#include <algorithm>

#include "app/WorkerMailbox.h"

namespace vor {

bool GangMailbox::post(GangEvent event) {
  std::lock_guard lock(mutex_);
  const bool wasEmpty = events_.empty();
  // A byte trace writes many short pieces: a port's run of them travels as one text.
  if (event.kind == GangEvent::Kind::Log && !events_.empty() &&
      events_.back().kind == GangEvent::Kind::Log && events_.back().port == event.port) {
    events_.back().text += event.text;
  } else {
    events_.push_back(std::move(event));
  }
  return wasEmpty;
}

std::vector<GangEvent> GangMailbox::takeAll() {
  std::lock_guard lock(mutex_);
  std::vector<GangEvent> taken;
  taken.swap(events_);
  return taken;
}

bool GangMailbox::empty() {
  std::lock_guard lock(mutex_);
  return events_.empty();
}

void GangPortSinks::post(GangEvent event) {
  event.port = port_;
  if (box_.post(std::move(event)) && wake_) wake_();
}

void GangPortSinks::append(std::string_view text) {
  GangEvent e;
  e.text = std::string(text);
  post(std::move(e));
}

void GangPortSinks::setRange(int low, int high) {
  low_ = low;
  high_ = std::max(high, low + 1);
  shown_ = -1;
  setPosition(low);
}

void GangPortSinks::setPosition(int position) {
  position_ = std::clamp(position, low_, high_);
  // Only a change of the shown percent travels: a tile draws no more than a hundred steps.
  const int percent = (position_ - low_) * 100 / (high_ - low_);
  if (percent == shown_) return;
  shown_ = percent;
  GangEvent e;
  e.kind = GangEvent::Kind::Progress;
  e.first = position_ - low_;
  e.second = high_ - low_;
  post(std::move(e));
}

void GangPortSinks::sound(int kind) {
  GangEvent e;
  e.kind = GangEvent::Kind::Sound;
  e.first = kind;
  post(std::move(e));
}

void GangPortSinks::error() {
  sound(static_cast<int>(WorkerEvent::Sound::Error));
}

void GangPortSinks::information() {
  sound(static_cast<int>(WorkerEvent::Sound::Information));
}

void GangPortSinks::simpleBeep() {
  sound(static_cast<int>(WorkerEvent::Sound::Beep));
}

void GangPortSinks::notice(Icon, std::string_view caption, std::string_view text) {
  append(std::string(caption) + (caption.empty() ? "" : ": ") + std::string(text) + "\r\n");
}

}  // namespace vor
