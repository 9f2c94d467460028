// The USB half of DownloadSession::run: the same report, outcome and bookkeeping as over a serial
// port, with the USB boot loader's steps in between.
#include "engine/BeforeHandshake.h"
#include "engine/DownloadSession.h"
#include "engine/SessionContext.h"
#include "engine/usb/UsbSteps.h"

namespace vor {

namespace {

constexpr MessagePair kOpenDeviceBox{"Device open fail !\r\nPlease check the device .",
                                     "设备打开失败 !\r\n请检查设备是否与电脑正确连接 ."};
constexpr MessagePair kWriterLost{"the USB writer was pulled out", "USB 下载器已被拔出"};

std::unique_ptr<UsbDevice> openWriter(int ordinal, std::string& error, Language language) {
  UsbOpenResult r = openUsbWriter(ordinal);
  if (!r) error = r.message.in(language);
  return std::move(r.device);
}

}  // namespace

StepResult DownloadSession::runUsb(TraceLog& log, SoundSink& sound, const ModelRecord& selected,
                                   int ordinal) {
  std::string error;
  report_.stage = SessionStage::OpenPort;
  std::unique_ptr<UsbDevice> device =
      openUsb_ ? openUsb_(ordinal, error) : openWriter(ordinal, error, settings_.language);
  if (!device) return openFailed(log, sound, error, kOpenDeviceBox);

  // The shared steps reach the log, the clock and Stop through a link; this one has no port.
  SerialLink portless(nullptr, clock_, log, running_);
  SessionContext ctx(portless, settings_, models_, selected);
  startContext(ctx, selected);
  UsbLink usb(std::move(device), clock_, log, running_);
  log.clear();

  StepResult result = StepResult::Success;
  if (!operationAvailable(ctx)) result = StepResult::FailureReported;
  if (result == StepResult::Success)
    result = beforeHandshake_ ? beforeHandshake_->checkUsb(ctx) : stepsBeforeHandshake(ctx);
  if (result == StepResult::Success) result = usbIdentify(ctx, usb);
  if (result == StepResult::Success) result = reserveSerials(ctx);
  if (result == StepResult::Success) result = usbErase(ctx, usb);
  if (result == StepResult::Success && settings_.writeUserKey) result = usbWriteUserKey(ctx, usb);
  if (result == StepResult::Success) result = usbProgram(ctx, usb);
  if (result == StepResult::Success) result = usbWriteOptions(ctx, usb);
  // The serial receiver holds nothing of this link: a wrong answer's code is the USB reply's,
  // and a stalled request or a reply cut short brought no code at all.
  const int answerCode = usb.answered() ? usb.reply().answerCode() : -1;
  usbEndSession(usb, clock_);

  if (result == StepResult::Success) ctx.stage = SessionStage::Done;
  target_ = ctx.target;
  fillReport(ctx, result);
  if (report_.cause == FailureCause::WrongAnswer) report_.answerCode = answerCode;
  if (report_.cause == FailureCause::PortLost)
    report_.detail = std::string(kWriterLost.in(settings_.language));
  outcome(ctx, result);
  usb.close();
  running_.end();
  ++sessionsRun_;
  return result;
}

}  // namespace vor
