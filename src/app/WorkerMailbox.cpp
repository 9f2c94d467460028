#include "app/WorkerMailbox.h"

namespace vor {

bool WorkerMailbox::post(WorkerEvent event) {
  std::lock_guard lock(mutex_);
  // Must be read before the event is added.
  const bool wasEmpty = events_.empty();
  // A byte trace writes many short pieces: they travel as one text.
  if (event.kind == WorkerEvent::Kind::Log && !events_.empty() &&
      events_.back().kind == WorkerEvent::Kind::Log) {
    // Merges only with the last event, so log text keeps its place among other events.
    events_.back().text += event.text;
  } else {
    events_.push_back(std::move(event));
  }
  return wasEmpty;
}

std::vector<WorkerEvent> WorkerMailbox::takeAll() {
  std::lock_guard lock(mutex_);
  std::vector<WorkerEvent> taken;
  // Swapping empties the box under the lock, so the next post reports empty and wakes the receiver
  // again.
  taken.swap(events_);
  return taken;
}

void MailboxSinks::post(WorkerEvent event) {
  post_(std::move(event));
}

void MailboxSinks::append(std::string_view text) {
  WorkerEvent e;
  e.text = std::string(text);
  post(std::move(e));
}

void MailboxSinks::clear() {
  post(WorkerEvent::of(WorkerEvent::Kind::ClearLog));
}

void MailboxSinks::setRange(int low, int high) {
  post(WorkerEvent::of(WorkerEvent::Kind::ProgressRange, low, high));
}

void MailboxSinks::setPosition(int position) {
  post(WorkerEvent::of(WorkerEvent::Kind::ProgressPosition, position));
}

void MailboxSinks::setStep(int step) {
  post(WorkerEvent::of(WorkerEvent::Kind::ProgressStepSize, step));
}

void MailboxSinks::step() {
  post(WorkerEvent::of(WorkerEvent::Kind::ProgressStep));
}

void MailboxSinks::sound(WorkerEvent::Sound kind) {
  post(WorkerEvent::of(WorkerEvent::Kind::Sound, static_cast<int>(kind)));
}

void MailboxSinks::error() {
  sound(WorkerEvent::Sound::Error);
}

void MailboxSinks::information() {
  sound(WorkerEvent::Sound::Information);
}

void MailboxSinks::simpleBeep() {
  sound(WorkerEvent::Sound::Beep);
}

void MailboxSinks::notice(Icon icon, std::string_view caption, std::string_view text) {
  WorkerEvent e = WorkerEvent::of(WorkerEvent::Kind::Notice, static_cast<int>(icon));
  e.text = std::string(text);
  e.caption = std::string(caption);
  post(std::move(e));
}

}  // namespace vor
