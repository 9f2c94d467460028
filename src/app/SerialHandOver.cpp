#include "app/SerialHandOver.h"

namespace vor {

namespace {
constexpr MessagePair kStopped{"stopped before the serial numbers were taken",
                               "在取得序列号之前已停止"};
}  // namespace

bool SerialHandOver::ask(const ModelRecord& model, const HardwareOptions& options,
                         std::array<SerialField, 2>& fields, OwnedMessage& refusal,
                         const std::function<void()>& post) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
      refusal = {std::string(kStopped.en), std::string(kStopped.zh)};
      return false;
    }
    model_ = &model;
    options_ = options;
    fields_ = fields;
    waiting_ = true;
    answered_ = false;
  }
  post();
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return answered_ || cancelled_; });
  waiting_ = false;
  if (!answered_) {
    refusal = {std::string(kStopped.en), std::string(kStopped.zh)};
    return false;
  }
  fields = fields_;
  refusal = refusal_;
  return granted_;
}

void SerialHandOver::answer(const Reserve& reserve) {
  {
    // Held while the numbers are taken: the download thread either still waits for them or
    // has given up before they were taken, never in between.
    std::lock_guard lock(mutex_);
    if (!waiting_ || answered_ || cancelled_) return;
    refusal_ = {};
    granted_ = reserve(*model_, options_, fields_, refusal_);
    answered_ = true;
  }
  changed_.notify_all();
}

void SerialHandOver::cancel() {
  {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
  }
  changed_.notify_all();
}

}  // namespace vor
