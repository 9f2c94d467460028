#pragma once
// The steps that run on the session's port before the boot loader's handshake, while the target
// still runs the user's firmware: the user exchange (read command, the reply, reset command),
// the self-define command and the reset sequence on the modem lines, each when asked for.
#include <cstdint>

#include "engine/BeforeHandshake.h"
#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

constexpr uint32_t kCommandBytePauseMs = 5;
constexpr int32_t kExchangeReplyTimeoutMs = 5000;
constexpr uint32_t kSelfDefinePauseMs = 50;

// In this order: the user exchange (its reply goes to ctx.exchangeReply), the self-define
// command, the reset sequence. The first result other than Success ends the session.
StepResult runBeforeHandshake(SessionContext& ctx);
StepResult runUserExchange(SessionContext& ctx);
StepResult sendSelfDefineCommand(SessionContext& ctx);
StepResult runResetSequence(SessionContext& ctx);

// Over the USB boot loader there is no line to the user's firmware: an exchange is refused (its
// bytes would be missing from the image), the self-define command and a reset sequence are
// left out with a line in the log (the chip is in its boot loader already).
StepResult checkUsbBeforeHandshake(SessionContext& ctx);

// Once the options this session writes are known: refuses a reply that would share bytes with
// a serial number or with the chip ID and reset block at the end of the code area.
StepResult checkExchangePlacement(SessionContext& ctx);

// The steps above, as a session takes them (DownloadSession::setBeforeHandshake).
BeforeHandshakeSteps& userFirmwareSteps();

}  // namespace vor
