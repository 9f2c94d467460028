#pragma once
// The steps that run on the session's port before the boot loader's handshake, while the target
// still runs the user's firmware (the user exchange, the self-define command, the reset
// sequence). The engine owns this interface; the extensions implement it, and the run layer
// hands their steps to each session, as it hands an offline board through BoardBridge.
#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

class BeforeHandshakeSteps {
 public:
  virtual ~BeforeHandshakeSteps() = default;
  // In their order; the first result other than Success ends the session.
  virtual StepResult run(SessionContext& ctx) = 0;
  // Over the USB boot loader, where no line reaches the user's firmware.
  virtual StepResult checkUsb(SessionContext& ctx) = 0;
  // Once the options the session writes are known: where the exchange reply may go.
  virtual StepResult checkPlacement(SessionContext& ctx) = 0;
};

// Whether the settings ask for any step before the handshake.
bool wantsStepsBeforeHandshake(const DownloadSettings& settings);

}  // namespace vor
