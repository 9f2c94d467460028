#pragma once
// One chip's serial numbers, handed between the download thread and the window's. Before the
// erase the download thread asks and waits; the window's thread takes the numbers from the
// "Auto Increment" page and saves them (the settings store belongs to that thread), then
// answers. A Stop ends the wait, and a request the window reaches after that stays unanswered,
// so no number is taken for a chip that is never written.
#include <array>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "engine/DownloadSettings.h"
#include "model/ModelRecord.h"
#include "support/MessagePair.h"

namespace vor {

// How a chip that had numbers taken for it ended.
enum class SerialChipEnd {
  Programmed,    // the download succeeded: the chip holds its numbers
  Untouched,     // it failed before any program block: the numbers go back
  MaybeWritten,  // it failed later: the chip may hold them, so they are spent
};

class SerialHandOver {
 public:
  using Reserve = std::function<bool(const ModelRecord& model, const HardwareOptions& options,
                                     std::array<SerialField, 2>& fields, OwnedMessage& refusal)>;

  // Download thread: post() makes the window's thread call answer(); then waits for the answer
  // or a Stop. False with the reason when refused or stopped.
  bool ask(const ModelRecord& model, const HardwareOptions& options,
           std::array<SerialField, 2>& fields, OwnedMessage& refusal,
           const std::function<void()>& post);
  // Window's thread: runs reserve for the waiting request; nothing when none waits.
  void answer(const Reserve& reserve);
  // Any thread: a Stop. Remembered, so a later ask() is refused at once.
  void cancel();

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool waiting_ = false;
  bool answered_ = false;
  bool cancelled_ = false;
  bool granted_ = false;
  const ModelRecord* model_ = nullptr;
  HardwareOptions options_;
  std::array<SerialField, 2> fields_;
  OwnedMessage refusal_;
};

}  // namespace vor
