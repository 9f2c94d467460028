#include "extensions/ExchangeSteps.h"

#include "extensions/ExchangeRules.h"
#include "support/Format.h"

namespace vor {

namespace {

constexpr MessagePair kConnecting{"Connecting with user face ... \r\n",
                                  "正在与用户接口通讯 ... \r\n"};
constexpr MessagePair kConnected{"Connected OK !\r\n\r\n", "通讯完成 !\r\n\r\n"};
constexpr MessagePair kReplyMissing{
    "  The user's firmware sent %u of the %u bytes asked for within %u ms .\r\n",
    "  用户程序只发送了 %u 个字节 (需要 %u 个, 限时 %u ms) .\r\n"};
constexpr MessagePair kLineRefused{
    "  The port refused the line settings %u baud, %s parity, %s stop bits .\r\n",
    "  串口不接受线路设置 %u 波特, %s 校验, %s 停止位 .\r\n"};
constexpr MessagePair kLineRefusedDetail{"the port refused the line settings %u baud, %s parity",
                                         "串口不接受线路设置 %u 波特, %s 校验"};
constexpr MessagePair kResetting{"Entering the boot loader by the modem lines (%s) ... \r\n",
                                 "正在通过串口控制线进入ISP监控程序 (%s) ... \r\n"};
constexpr MessagePair kNoModemLines{
    "  This port has no modem lines (DTR, RTS) that the reset sequence could drive (a "
    "pseudo-terminal has none) .\r\n",
    "  此串口没有可供复位序列控制的 DTR, RTS 控制线 (虚拟终端没有) .\r\n"};
constexpr MessagePair kNoModemLinesDetail{"the port has no modem lines (DTR, RTS) to drive",
                                          "此串口没有可控制的 DTR, RTS 控制线"};

constexpr MessagePair kExchangeOverUsb{
    "  The user exchange needs a serial port to the user's firmware; the USB writer has none, "
    "so the user data would be missing from the image .\r\n",
    "  与用户程序通讯需要串口; USB 下载器没有, 用户数据将无法写入映像 .\r\n"};
constexpr MessagePair kExchangeOverUsbDetail{
    "the user exchange needs a serial port: the USB writer cannot talk to the user's firmware",
    "与用户程序通讯需要串口: USB 下载器无法与用户程序通讯"};
constexpr MessagePair kBootEntryOverUsb{
    "The self-define command and the reset sequence are for serial ports; not sent over USB .\r\n",
    "自定义命令和复位序列仅用于串口; 通过 USB 下载时不发送 .\r\n"};

StepResult refuse(SessionContext& ctx, const OwnedMessage& line, const OwnedMessage& detail) {
  ctx.log.log(line);
  ctx.cause = FailureCause::Refused;
  ctx.causeDetail = detail.in(ctx.settings.language);
  return StepResult::FailureReported;
}

StepResult setLine(SessionContext& ctx, const ExchangeLine& line) {
  if (ctx.link.configureLine(lineSettingsOf(line))) return StepResult::Success;
  const std::string_view parity = kParityWords[line.parity < kParityWords.size() ? line.parity : 0];
  const std::string stop(kStopWords[line.stopBits < kStopWords.size() ? line.stopBits : 0]);
  const std::string p(parity);
  return refuse(ctx, formatPair(kLineRefused, line.baud, p.c_str(), stop.c_str()),
                formatPair(kLineRefusedDetail, line.baud, p.c_str()));
}

// The firmware reads a command byte by byte, so each byte gets a pause after it.
StepResult sendSlowly(SessionContext& ctx, const std::vector<uint8_t>& command) {
  for (uint8_t b : command) {
    if (!ctx.link.write(&b, 1)) return StepResult::PortLost;
    ctx.link.pauseMs(kCommandBytePauseMs);
    if (!ctx.link.running()) return StepResult::Terminated;
    if (ctx.link.lost()) return StepResult::PortLost;
  }
  return StepResult::Success;
}

}  // namespace

StepResult runBeforeHandshake(SessionContext& ctx) {
  StepResult r = StepResult::Success;
  if (ctx.settings.userExchange.enabled && (r = runUserExchange(ctx)) != StepResult::Success)
    return r;
  if (ctx.settings.selfDefine.enabled && (r = sendSelfDefineCommand(ctx)) != StepResult::Success)
    return r;
  if (!ctx.settings.resetSequence.empty()) r = runResetSequence(ctx);
  return r;
}

StepResult runUserExchange(SessionContext& ctx) {
  const UserExchangeRequest& x = ctx.settings.userExchange;
  ctx.stage = SessionStage::UserExchange;
  // What does not depend on the chip's options is refused before the firmware is disturbed.
  StepResult r = checkExchangePlacement(ctx);
  if (r != StepResult::Success) return r;
  ctx.log.log(kConnecting);
  r = setLine(ctx, x.line);
  if (r != StepResult::Success) return r;
  if ((r = sendSlowly(ctx, x.readCommand)) != StepResult::Success) return r;

  std::vector<uint8_t> reply(x.size);
  size_t got = 0;
  ctx.link.startTimer(kExchangeReplyTimeoutMs);
  while (got < reply.size()) {
    if (!ctx.link.running()) return StepResult::Terminated;
    if (ctx.link.lost()) return StepResult::PortLost;
    if (ctx.link.timerExpired()) {
      ctx.log.log(formatPair(kReplyMissing, static_cast<unsigned>(got), unsigned{x.size},
                             static_cast<unsigned>(kExchangeReplyTimeoutMs)));
      return StepResult::Timeout;
    }
    got += ctx.link.read(reply.data() + got, reply.size() - got);
  }
  if ((r = sendSlowly(ctx, x.resetCommand)) != StepResult::Success) return r;
  ctx.exchangeReply = exchangeField(x, reply);
  ctx.log.log(kConnected);
  return StepResult::Success;
}

StepResult sendSelfDefineCommand(SessionContext& ctx) {
  const SelfDefineCommand& s = ctx.settings.selfDefine;
  ctx.stage = SessionStage::BootEntry;
  StepResult r = setLine(ctx, s.line);
  if (r != StepResult::Success) return r;
  if (!s.command.empty() && !ctx.link.write(s.command.data(), s.command.size()))
    return StepResult::PortLost;
  ctx.link.pauseMs(kSelfDefinePauseMs);
  if (!ctx.link.running()) return StepResult::Terminated;
  return ctx.link.lost() ? StepResult::PortLost : StepResult::Success;
}

StepResult runResetSequence(SessionContext& ctx) {
  const ResetSequence& seq = ctx.settings.resetSequence;
  ctx.stage = SessionStage::BootEntry;
  ctx.log.log(formatPair(kResetting, seq.text.c_str()));
  for (const ResetStep& step : seq.steps) {
    if (step.kind == ResetStep::Kind::Wait) {
      ctx.link.pauseMs(step.waitMs);
    } else if (!ctx.link.setModemLine(step.line, step.asserted)) {
      return refuse(
          ctx, OwnedMessage{std::string(kNoModemLines.en), std::string(kNoModemLines.zh)},
          OwnedMessage{std::string(kNoModemLinesDetail.en), std::string(kNoModemLinesDetail.zh)});
    }
    if (!ctx.link.running()) return StepResult::Terminated;
    if (ctx.link.lost()) return StepResult::PortLost;
  }
  return StepResult::Success;
}

StepResult checkUsbBeforeHandshake(SessionContext& ctx) {
  const DownloadSettings& s = ctx.settings;
  if (s.userExchange.enabled) {
    ctx.stage = SessionStage::UserExchange;
    auto text = [](const MessagePair& m) {
      return OwnedMessage{std::string(m.en), std::string(m.zh)};
    };
    return refuse(ctx, text(kExchangeOverUsb), text(kExchangeOverUsbDetail));
  }
  if (s.selfDefine.enabled || !s.resetSequence.empty()) ctx.log.log(kBootEntryOverUsb);
  return StepResult::Success;
}

StepResult checkExchangePlacement(SessionContext& ctx) {
  const UserExchangeRequest& x = ctx.settings.userExchange;
  if (!x.enabled) return StepResult::Success;
  auto why = exchangePlacementRefusal(x, ctx.settings.serials, ctx.model().codeSize, ctx.options);
  if (!why) return StepResult::Success;
  return refuse(ctx, OwnedMessage{"  " + why->en + " .\r\n", "  " + why->zh + " .\r\n"}, *why);
}

BeforeHandshakeSteps& userFirmwareSteps() {
  class Steps final : public BeforeHandshakeSteps {
   public:
    StepResult run(SessionContext& ctx) override { return runBeforeHandshake(ctx); }
    StepResult checkUsb(SessionContext& ctx) override { return checkUsbBeforeHandshake(ctx); }
    StepResult checkPlacement(SessionContext& ctx) override { return checkExchangePlacement(ctx); }
  };
  static Steps steps;
  return steps;
}

}  // namespace vor
