/*
 * Turns a SessionReport into the words, keys and advice that a user or a script sees.
 * causeOfResult supplies the cause when the step left none; from then on the cause, not the step
 * result, decides the text. failureLine joins failureText, made from stage and cause, with
 * failureHint, made from cause, stage and rate. The functions keep no state and leave the report
 * unchanged, so they may be called in any order once it is filled, and they build both languages
 * at once.
 */
#include "engine/SessionReport.h"

#include <cstdio>

namespace vor {

// A namespace-scope const has internal linkage by default; the extern declaration in the included
// header is what makes this definition visible to other sources.
const MessagePair kPowerCycleHint{"no answer from the chip yet: power-cycle the target now",
                                  "芯片尚未应答: 请现在给目标单片机重新上电"};

namespace {

// The key is for scripts and must stay stable, while the name is display text and may be reworded.
struct StageWords {
  const char* key;
  MessagePair name;
};

// The one table behind both stageKey and failureText, so a new stage needs its key and its words
// only here. The switch has no default, which lets a compiler that checks enum switches point out
// a forgotten stage.
StageWords wordsOf(SessionStage stage) {
  switch (stage) {
    case SessionStage::None:
      return {"none", {"start", "开始"}};
    case SessionStage::OpenPort:
      return {"open-port", {"opening the port", "打开串口"}};
    case SessionStage::UserExchange:
      return {"user-exchange", {"user exchange", "与用户程序通讯"}};
    case SessionStage::BootEntry:
      return {"boot-entry", {"entering the boot loader", "进入ISP监控程序"}};
    case SessionStage::Handshake:
      return {"handshake", {"handshake", "握手"}};
    case SessionStage::Identification:
      return {"identification", {"identification", "识别芯片"}};
    case SessionStage::Trimming:
      return {"trimming", {"frequency trimming", "频率调节"}};
    case SessionStage::BaudSwitch:
      return {"baud-switch", {"baud switch", "切换波特率"}};
    case SessionStage::Erase:
      return {"erase", {"erase", "擦除"}};
    case SessionStage::Programming:
      return {"programming", {"programming", "编程"}};
    case SessionStage::Options:
      return {"options", {"writing the options", "写入硬件选项"}};
    case SessionStage::Done:
      return {"done", {"finishing", "结束"}};
  }
  // Reached only by a value outside the enumerators; it reads like None.
  return {"none", {"start", "开始"}};
}

// Masks to one byte, so 14 gives "0x0E", but -1 would come out as "0xFF". That is why causeText
// tests for a negative code before calling it.
std::string hex2(int code) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", static_cast<unsigned>(code) & 0xFFu);
  return buf;
}

// Where detail is used it goes into both languages unchanged, because the report holds it in the
// session's language only. Causes that can do without it fall back to a fixed sentence when it is
// empty.
OwnedMessage causeText(const SessionReport& r) {
  switch (r.cause) {
    case FailureCause::None:
      return {"complete", "操作成功"};
    case FailureCause::Timeout:
      return {"no answer within the time-out", "在限定时间内没有应答"};
    case FailureCause::WrongAnswer:
      // -1 means that no answer code was recorded, so none is shown.
      if (r.answerCode < 0) return {"wrong answer", "应答错误"};
      return {"wrong answer (code " + hex2(r.answerCode) + ")",
              "应答错误 (代码 " + hex2(r.answerCode) + ")"};
    case FailureCause::PortLost:
      if (!r.detail.empty()) return {r.detail, r.detail};  // a link other than a serial port
      return {"the serial port was lost", "串口已断开"};
    case FailureCause::PortOpen:
      return {r.detail.empty() ? std::string("the port could not be opened") : r.detail,
              r.detail.empty() ? std::string("无法打开串口") : r.detail};
    case FailureCause::Stopped:
      return {"stopped by the user", "被用户终止"};
    // Needs both model names filled in; an empty one would leave a gap in the sentence.
    case FailureCause::WrongModel:
      return {"wrong model: " + r.chosenModel + " was chosen, the chip is " + r.detectedModel,
              "型号错误: 选择的是 " + r.chosenModel + ", 芯片是 " + r.detectedModel};
    case FailureCause::UnknownModel:
      return {"the chip's signature matches no known model", "芯片的签名不属于任何已知型号"};
    case FailureCause::Unsupported:
      return {"this chip's firmware is not supported for this operation",
              "此芯片的固件版本不支持此操作"};
    case FailureCause::TrimOutOfTolerance:
      return {"the code was written, but the frequency trim error is too large",
              "程序代码已写入, 但频率调节误差太大"};
    case FailureCause::Refused:
      return {r.detail.empty() ? std::string("refused") : r.detail,
              r.detail.empty() ? std::string("已拒绝") : r.detail};
    case FailureCause::WrongPassword:
      return {"wrong download password", "下载口令错误"};
    case FailureCause::ChipLocked:
      return {"the chip is locked (five wrong download passwords)",
              "芯片已被锁死 (下载口令已错误5次)"};
    case FailureCause::StatusFrameDamaged:
      return {"the chip's status frame was damaged on the line", "芯片的状态帧在线路上被损坏"};
    case FailureCause::ChipData:
      return {"the chip's data: " + r.detail, "芯片数据: " + r.detail};
    case FailureCause::Other:
      return {"failed (see the log)", "失败 (见日志)"};
  }
  return {"failed", "失败"};
}

}  // namespace

// Covers only what a result code can tell. Causes such as WrongPassword, Refused or PortOpen have
// no result of their own, so the step that meets them must record them itself, or they are
// reported as something more general.
FailureCause causeOfResult(StepResult result) {
  switch (result) {
    case StepResult::Success:
    case StepResult::CheckOnlyDone:
      return FailureCause::None;
    case StepResult::WrongAnswer:
      return FailureCause::WrongAnswer;
    case StepResult::Timeout:
      return FailureCause::Timeout;
    case StepResult::Terminated:
      return FailureCause::Stopped;
    case StepResult::WrongModel:
      return FailureCause::WrongModel;
    case StepResult::PortLost:
      return FailureCause::PortLost;
    // Neither code says what went wrong, so the text made from Other sends the reader to the log.
    case StepResult::FailureReported:
    case StepResult::BoardReplaced:
      return FailureCause::Other;
  }
  return FailureCause::Other;
}

// The StageWords is a temporary, but the returned pointer stays valid because key points to a
// string literal.
const char* stageKey(SessionStage stage) {
  return wordsOf(stage).key;
}

// Scripts compare these strings, so renaming an enumerator must not change its key. ChipLocked is
// "locked", not "chip-locked".
const char* causeKey(FailureCause cause) {
  switch (cause) {
    case FailureCause::None:
      return "none";
    case FailureCause::Timeout:
      return "timeout";
    case FailureCause::WrongAnswer:
      return "wrong-answer";
    case FailureCause::PortLost:
      return "port-lost";
    case FailureCause::PortOpen:
      return "port-open";
    case FailureCause::Stopped:
      return "stopped";
    case FailureCause::WrongModel:
      return "wrong-model";
    case FailureCause::UnknownModel:
      return "unknown-model";
    case FailureCause::Unsupported:
      return "unsupported";
    case FailureCause::TrimOutOfTolerance:
      return "trim-out-of-tolerance";
    case FailureCause::Refused:
      return "refused";
    case FailureCause::WrongPassword:
      return "wrong-password";
    case FailureCause::ChipLocked:
      return "locked";
    case FailureCause::StatusFrameDamaged:
      return "status-frame-damaged";
    case FailureCause::ChipData:
      return "chip-data";
    case FailureCause::Other:
      return "other";
  }
  return "other";
}

// Success is told without a stage. A trim beyond the tolerance does not count as success here, as
// its cause is not None, so it gets the stage prefix like any failure.
OwnedMessage failureText(const SessionReport& r) {
  if (r.succeeded()) {
    if (r.powerCycleNeeded)
      return {"complete; power-cycle the chip so that its new clock source applies",
              "操作成功; 请给芯片重新上电以使新的时钟源生效"};
    return causeText(r);
  }
  StageWords stage = wordsOf(r.stage);
  OwnedMessage cause = causeText(r);
  return {std::string(stage.name.en) + ": " + cause.en,
          std::string(stage.name.zh) + ": " + cause.zh};
}

// For a time-out the order of the tests goes from the most specific stage to the general advice.
// The texts without cliHints must name no command-line option.
OwnedMessage failureHint(const SessionReport& r, bool cliHints) {
  const std::string rate = std::to_string(r.baud);
  switch (r.cause) {
    case FailureCause::Timeout:
      if (r.stage == SessionStage::UserExchange) {
        return {
            "the user's firmware did not send the bytes asked for: check the read command, "
            "the size and the line settings",
            "用户程序没有发送所需的字节: 请检查读取命令, 读取长度和线路设置"};
      }
      if (r.stage == SessionStage::Handshake) {
        return {"is the target powered and wired to this port? Power-cycle it while waiting",
                "目标板是否已通电并接在此串口上? 请在等待时给它重新上电"};
      }
      // The rate is blamed only in stages from the baud switch on, because fillReport reports the
      // fast rate as soon as one is set, even if the link had not moved to it. At 921600 baud
      // during Erase the advice is a lower rate; at exactly 115200 it is the wiring.
      if (r.baud > 115200 &&
          (r.stage == SessionStage::BaudSwitch || r.stage == SessionStage::Erase ||
           r.stage == SessionStage::Programming || r.stage == SessionStage::Options)) {
        if (cliHints)
          return {"no answer at " + rate + " baud: try --max-baud 115200",
                  "在 " + rate + " 波特率下没有应答: 请试用 --max-baud 115200"};
        return {"no answer at " + rate + " baud: choose a lower maximum baud rate",
                "在 " + rate + " 波特率下没有应答: 请选择较低的最高波特率"};
      }
      return {"check the wiring and the power of the target, then try again",
              "请检查连线和目标板电源, 然后重试"};
    case FailureCause::PortLost:
      return {"check the cable and that the adapter is still plugged in",
              "请检查连线, 确认串口适配器仍已插好"};
    case FailureCause::WrongModel:
      if (cliHints)
        return {"choose the chip's model: -m " + r.detectedModel,
                "请选择芯片的实际型号: -m " + r.detectedModel};
      return {"choose the chip's model, " + r.detectedModel,
              "请选择芯片的实际型号 " + r.detectedModel};
    case FailureCause::UnknownModel:
    case FailureCause::Unsupported:
      return {"a newer version of this program may know this chip", "新版本的软件可能支持此芯片"};
    case FailureCause::StatusFrameDamaged:
      return {"check the cable and the line for noise, power-cycle the target and try again",
              "请检查连线和线路干扰, 给目标单片机重新上电后重试"};
    case FailureCause::TrimOutOfTolerance:
      return {"try again; if it persists, choose another frequency",
              "请重试; 如仍失败, 请选择其他频率"};
    // The chip counts the wrong passwords itself and tells nothing of how many are left.
    case FailureCause::WrongPassword:
      return {
          "the chip allows five wrong passwords, then locks itself: check the password "
          "before trying again",
          "芯片只允许5次错误的下载口令, 之后会自行锁死: 请先检查口令再重试"};
    case FailureCause::ChipLocked:
      return {"a locked chip takes no download password; this program cannot unlock it",
              "被锁死的芯片不再接受下载口令; 本软件无法解锁"};
    // The remaining causes, among them WrongAnswer, PortOpen, Refused and Stopped, give an empty
    // hint, which failureLine takes as "no hint".
    default:
      return {};
  }
}

// Testing the English half is enough, since failureHint fills both languages or neither. A lost
// port at the erase stage with no detail gives "erase: the serial port was lost (check the cable
// and that the adapter is still plugged in)".
OwnedMessage failureLine(const SessionReport& r, bool cliHints) {
  OwnedMessage line = failureText(r);
  OwnedMessage hint = failureHint(r, cliHints);
  if (!hint.en.empty()) {
    line.en += " (" + hint.en + ")";
    line.zh += " (" + hint.zh + ")";
  }
  return line;
}

}  // namespace vor
