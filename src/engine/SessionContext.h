#pragma once
// What every step of one session works on: the link, the log, the settings snapshot, the model
// table, the receiver and what identification found.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/DownloadSettings.h"
#include "engine/IspFrame.h"
#include "engine/SerialLink.h"
#include "engine/SessionReport.h"
#include "engine/StepResult.h"
#include "engine/TargetInfo.h"
#include "engine/TraceLog.h"
#include "model/ModelTable.h"

namespace vor {

struct SessionContext;

// An offline board between the host and the chip (src/board has the one the programs use).
// Without one a board's answer is a wrong answer and the board operations are unavailable.
class BoardBridge {
 public:
  virtual ~BoardBridge() = default;
  // A board answered the handshake ("Q"): identify it and make the link go through it;
  // BoardReplaced after a firmware update (connect again), any other non-zero ends the session.
  virtual StepResult identifyBoard(SessionContext& ctx) = 0;
  // Before each handshake attempt through the board: its target link, power and handshake.
  virtual void startTargetHandshake(SessionContext& ctx) = 0;
  // A baud change of the target behind the board (the host's own link stays as it is).
  virtual StepResult changeTargetBaud(SessionContext& ctx, uint32_t rate,
                                      std::optional<uint8_t> confirmation) = 0;
  // The board's closing commands, last of every session through it.
  virtual void endSession(SessionContext& ctx, bool success) = 0;
  // Download into the board and clean the board: the whole operation.
  virtual StepResult runBoardOperation(SessionContext& ctx) = 0;
  // The image that makes the identified chip a board's control chip; empty after a message.
  virtual std::optional<std::vector<uint8_t>> controlChipImage(SessionContext& ctx) = 0;
};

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
  // Status frames the handshake did not act on: their checksum failed and what they named
  // could not be this chip.
  int droppedStatusFrames = 0;
  uint32_t fastBaud = 0;    // the rate the baud switch moves to (or tried to); 0 before it
  bool blocksSent = false;  // a program block went out: the chip may hold the image
  std::function<void(const MessagePair&)> waitingHint;
  // What the user's firmware sent in the exchange before the handshake, for the image.
  SerialField exchangeReply;
  // What the line's own systems gave this chip, placed like the serial numbers.
  std::vector<SerialField> chipData;
  BoardBridge* board = nullptr;
  int sessionsBefore = 0;  // sessions this worker start ran before this one

  // The model identification found, or the selected one before it ran.
  const ModelRecord& model() const { return target.model ? *target.model : selected; }
  bool twoByteChecksum() const { return link.twoByteChecksum(); }
  std::span<const uint8_t> answer() const { return rx.payload(link.twoByteChecksum()); }
};

}  // namespace vor
