#pragma once
// One run of the engine over a serial port or the USB boot loader (a port named "USBn"): open,
// handshake, identify, the steps the operation and the chip's generation call for, the outcome
// with its sound and last line, close.
#include <functional>
#include <memory>
#include <string>

#include "engine/DownloadSettings.h"
#include "engine/LogSink.h"
#include "engine/PlacedFields.h"
#include "engine/RunFlag.h"
#include "engine/SessionReport.h"
#include "engine/StepResult.h"
#include "engine/TargetInfo.h"
#include "engine/TraceLog.h"
#include "model/ModelTable.h"
#include "platform/Clock.h"
#include "platform/SerialDevice.h"
#include "platform/UsbDevice.h"

namespace vor {

struct SessionContext;
class BoardBridge;
class BeforeHandshakeSteps;
class SequenceHooks;
enum class ClockStep : uint8_t;

// Opens the named port; on failure returns null and says why in error.
using PortOpener =
    std::function<std::unique_ptr<SerialDevice>(const std::string& port, std::string& error)>;
// Opens the ordinal-th USB writer (1 is the first); on failure returns null and says why.
using UsbOpener = std::function<std::unique_ptr<UsbDevice>(int ordinal, std::string& error)>;

struct SessionSinks {
  LogSink& log;
  ProgressSink* progress = nullptr;
  SoundSink* sound = nullptr;
  NoticeSink* notice = nullptr;
  // A hint while the session waits, such as kPowerCycleHint once the handshake has waited
  // kPowerCycleHintAfterMs; the window shows it in its status bar, the CLI on stderr.
  std::function<void(const MessagePair&)> waitingHint = nullptr;
  // Runs once per chip before the erase when a serial field is enabled, with the chip's model
  // and the options this download writes: fills the fields' bytes with the numbers reserved
  // (and saved) for this chip. False stops the session with the reason before anything is
  // written to the chip.
  std::function<bool(const ModelRecord& model, const HardwareOptions& options,
                     std::array<SerialField, 2>& fields, OwnedMessage& refusal)>
      reserveSerials = nullptr;
  // Runs once per chip that is to be programmed, after its serial numbers and before the erase:
  // the line's own data for this chip (identified: model and target filled in). False stops the
  // session with the reason before anything is written to the chip.
  std::function<bool(const ModelRecord& model, const TargetInfo& target,
                     std::vector<ChipData>& data, OwnedMessage& refusal)>
      chipData = nullptr;
};

class DownloadSession {
 public:
  DownloadSession(const DownloadSettings& settings, const ModelTable& models, SessionSinks sinks,
                  Clock& clock, PortOpener openPort);

  StepResult run();
  // How a run over "USBn" opens its device; the attached writers through libusb by default.
  void setUsbOpener(UsbOpener open) { openUsb_ = std::move(open); }
  // The offline board that runs the board operations and relays to a chip behind it; without
  // one a board's answer is a wrong answer. Not owned.
  void setBoardBridge(BoardBridge* board) { board_ = board; }
  // The steps before the handshake (user exchange, self-define command, reset sequence); without
  // them a session that asks for one is refused before the port is touched. Not owned.
  void setBeforeHandshake(BeforeHandshakeSteps* steps) { beforeHandshake_ = steps; }
  // The settings of the next run (a repeat run takes a fresh snapshot before each chip).
  void replaceSettings(DownloadSettings settings) { settings_ = std::move(settings); }
  // Safe from any thread and from a signal handler.
  void stop() { running_.stop(); }
  RunFlag& runFlag() { return running_; }

  // What identification found in the last run (valid once a status frame came).
  const TargetInfo& target() const { return target_; }
  int sessionsRun() const { return sessionsRun_; }
  // The last run ended because the port could not be opened.
  bool portOpenFailed() const { return portOpenFailed_; }
  // Why the last run ended as it did: stage, cause, the models, what to try next.
  const SessionReport& report() const { return report_; }

 private:
  StepResult runSteps(SessionContext& ctx);
  StepResult runUsb(TraceLog& log, SoundSink& sound, const ModelRecord& selected, int ordinal);
  // False, with the reason in the log, for the operations this program cannot run.
  bool operationAvailable(SessionContext& ctx);
  // The steps after identification, with what differs per generation from hooks.
  StepResult sequence(SessionContext& ctx, const SequenceHooks& hooks);
  StepResult settleClock(SessionContext& ctx, ClockStep step);
  StepResult writeAndReportOptions(SessionContext& ctx);
  void useExternalClock(SessionContext& ctx);
  // The chip's serial numbers, then its data from the line (both before the erase).
  StepResult reserveSerials(SessionContext& ctx);
  StepResult placeChipData(SessionContext& ctx);
  // Stops the chip before its erase: the error sound, the reason in the log, the cause.
  StepResult refuseBeforeErase(SessionContext& ctx, const OwnedMessage& why, FailureCause cause);
  // Stops the session with the error sound, the log line and the cause.
  StepResult refuse(SessionContext& ctx, const OwnedMessage& line, std::string detail,
                    FailureCause cause);
  // The outcome sounds, or none when the settings keep the session silent.
  SoundSink& sound();
  // The steps before the handshake, or a refusal when they were asked for and none were given.
  StepResult stepsBeforeHandshake(SessionContext& ctx);
  // Refuses an image whose data reaches end where the chip takes only limit bytes.
  void refuseDataBeyond(TraceLog& log, SoundSink& sound, uint32_t end, uint32_t limit);
  // The port or USB writer could not be opened: sound, log lines, the message box with box.
  StepResult openFailed(TraceLog& log, SoundSink& sound, const std::string& error,
                        const MessagePair& box);
  // What every session context starts with, whatever the link.
  void startContext(SessionContext& ctx, const ModelRecord& selected) const;
  void fillReport(const SessionContext& ctx, StepResult result);
  void outcome(SessionContext& ctx, StepResult result);
  void finish(SessionContext& ctx, StepResult result);

  DownloadSettings settings_;  // the session's own snapshot
  const ModelTable& models_;
  SessionSinks sinks_;
  NullSound nullSound_;
  NullNotice nullNotice_;
  Clock& clock_;
  PortOpener openPort_;
  UsbOpener openUsb_;
  BoardBridge* board_ = nullptr;
  BeforeHandshakeSteps* beforeHandshake_ = nullptr;
  RunFlag running_;
  TargetInfo target_;
  SessionReport report_;
  int sessionsRun_ = 0;
  bool portOpenFailed_ = false;
  bool oldChipWarning_ = false;
  bool clockSourceChange_ = false;
};

}  // namespace vor
