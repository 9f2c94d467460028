#pragma once
// What every step of one session works on: the link, the log, the settings snapshot, the model
// table, the receiver and what identification found.
#include <functional>
#include <string>

#include "engine/DownloadSettings.h"
#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "engine/SessionReport.h"
#include "engine/TargetInfo.h"
#include "engine/TraceLog.h"
#include "model/ModelTable.h"

namespace vor {

struct SessionContext {
  SessionContext(SerialLink& l, const DownloadSettings& s, const ModelTable& m,
                 const ModelRecord& selectedModel)
      : link(l),
        log(l.log()),
        settings(s),
        models(m),
        selected(selectedModel),
        options(s.options) {}

  SerialLink& link;
  TraceLog& log;
  const DownloadSettings& settings;
  const ModelTable& models;
  const ModelRecord& selected;
  FrameReceiver rx;
  TargetInfo target;
  // The options as this session writes them (some layouts force bits first).
  HardwareOptions options;
  // The last option write and the chip's answer to it, for the report that follows.
  std::vector<uint8_t> optionsSent;
  std::vector<uint8_t> optionsReply;

  // Where the session is, and what a step found out about a failure beyond its result code.
  SessionStage stage = SessionStage::None;
  FailureCause cause = FailureCause::None;  // None: derived from the result
  std::string causeDetail;
  uint32_t handshakeWaitedMs = 0;
  uint32_t fastBaud = 0;  // the rate the baud switch moves to (or tried to); 0 before it
  bool blocksSent = false;  // a program block went out: the chip may hold the image
  std::function<void(const MessagePair&)> waitingHint;

  // The model identification found, or the selected one before it ran.
  const ModelRecord& model() const { return target.model ? *target.model : selected; }
  bool twoByteChecksum() const { return link.twoByteChecksum(); }
  std::span<const uint8_t> answer() const { return rx.payload(link.twoByteChecksum()); }
};

}  // namespace vor
