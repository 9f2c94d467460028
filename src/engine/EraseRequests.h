#pragma once
// The erase requests of the boot-loader generations; the generation hooks pick one.
#include <cstdint>
#include <vector>

#include "engine/Programming.h"
#include "engine/StepResult.h"

namespace vor {

struct SessionContext;

struct EraseRequest {
  std::vector<uint8_t> bytes;
  int32_t timeoutMs = kEraseTimeoutMs;
};

// The first generation before 7.2: the length in 512-byte sectors.
EraseRequest firstGenErase(uint32_t length);
// The second generation before 7.2: 256-byte pages and the code size.
EraseRequest secondGenErase(uint32_t length, uint32_t codeSize);
// The first trimmed chips before 7.1: the length and the code size.
EraseRequest earlyTrimErase(uint32_t length, uint32_t codeSize);
// 7.1 and later: the EEPROM sectors, after the password check (7.2 with guards and the
// password), which can stop the session.
StepResult currentErase(SessionContext& ctx, uint32_t eepromSectors, EraseRequest& out);

}  // namespace vor
