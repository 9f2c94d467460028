#pragma once
// Finding the boot loader (0x7F until a status frame comes), identifying the chip from it, and
// the prepare exchange of the older boot loaders.
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/SessionContext.h"
#include "engine/StepResult.h"

namespace vor {

constexpr uint8_t kSyncByte = 0x7F;
constexpr int kMaxSyncBurst = 8;
constexpr uint32_t kConfirmDelayMs = 50;
constexpr int32_t kConfirmTimeoutMs = 5000;
constexpr int32_t kPrepareTimeoutMs = 5000;
constexpr uint32_t kPrepareDelayMs = 10;
constexpr uint32_t kClockFastHz = 22118400;
constexpr uint32_t kClockNormalHz = 11059200;
// The first line of every session, over either link.
inline constexpr MessagePair kCheckingTarget{"Checking target MCU ... \r\n",
                                             "正在检测目标单片机 ... \r\n"};

// The status frame: 0x7F until one comes (a frame asking for confirmation counts). A frame whose
// checksum fails is taken only when what it names fits the chosen model (a known row, one of
// the accepted models, a firmware of its family); otherwise the wait goes on, and ends with
// FailureCause::StatusFrameDamaged if no other frame comes.
StepResult receiveStatus(SessionContext& ctx);
// The confirmation exchange a status frame with code 0x80 asks for; nothing for the others.
// The session identifies the chip first, so a chip of another generation is named, not timed out.
StepResult confirmReady(SessionContext& ctx);
// receiveStatus, then confirmReady.
StepResult handshake(SessionContext& ctx);
StepResult identify(SessionContext& ctx);
StepResult prepare(SessionContext& ctx);

// What a status frame names, read as identification reads it.
struct StatusNames {
  uint8_t version = 0;
  char letter = 0;
  uint8_t subCode = 0;
  uint16_t magic = 0;
};
StatusNames statusNames(const SessionContext& ctx);
// The firmware is one a chip of this family may report (damage shows as anything else).
bool firmwareKnownFor(unsigned family, uint8_t version, char letter);

// The pieces of identification that depend only on the status frame.
bool optionsModifiable(uint8_t version, char letter);
// Third number of the firmware version, 0 when the frame does not carry one.
uint8_t firmwareThirdNumber(uint8_t version, char letter, size_t receivedLength,
                            const uint8_t* status);
// The clock the status frame's counts give, exact; none when this chip's frame carries none.
std::optional<uint64_t> statusClockHz(unsigned family, int rowVariant, uint8_t version,
                                      const uint8_t* status, uint32_t handshakeBaud);

}  // namespace vor
