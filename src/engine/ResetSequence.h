#pragma once
// Boot entry by the serial port's modem lines: a short sequence of line changes and pauses,
// such as "dtr:0,rts:1,wait:100,rts:0", checked when it is parsed, or the name of a preset
// for the usual wiring (RTS switching the target's power, DTR driving its reset).
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SerialDevice.h"
#include "support/MessagePair.h"

namespace vor {

struct ResetStep {
  enum class Kind : uint8_t { Line, Wait };
  Kind kind = Kind::Wait;
  ModemLine line = ModemLine::Dtr;
  bool asserted = false;  // "1": the line is asserted (TIOCM set)
  uint32_t waitMs = 0;

  friend bool operator==(const ResetStep&, const ResetStep&) = default;
};

constexpr uint32_t kMaxResetWaitMs = 10000;
constexpr size_t kMaxResetSteps = 32;

struct ResetSequence {
  std::vector<ResetStep> steps;
  std::string text;  // as given: a preset's name or the sequence

  bool empty() const { return steps.empty(); }
  friend bool operator==(const ResetSequence&, const ResetSequence&) = default;
};

struct ResetPreset {
  std::string_view name;
  std::string_view sequence;
  MessagePair wiring;  // what the preset is for
};

inline constexpr std::array<ResetPreset, 4> kResetPresets{{
    {"rts-power",
     "rts:0,wait:500,rts:1",
     {"RTS switches the target's power on while asserted: off 500 ms, then on",
      "RTS 有效时接通目标板电源: 断电 500 ms 后上电"}},
    {"rts-power-inverted",
     "rts:1,wait:500,rts:0",
     {"RTS cuts the target's power while asserted: off 500 ms, then on",
      "RTS 有效时切断目标板电源: 断电 500 ms 后上电"}},
    {"dtr-reset",
     "dtr:1,wait:100,dtr:0",
     {"DTR holds the target in reset while asserted: a 100 ms reset pulse",
      "DTR 有效时使目标板复位: 100 ms 复位脉冲"}},
    {"dtr-reset-inverted",
     "dtr:0,wait:100,dtr:1",
     {"DTR holds the target in reset while clear: a 100 ms reset pulse",
      "DTR 无效时使目标板复位: 100 ms 复位脉冲"}},
}};

// A preset's name or a sequence of comma-separated steps "dtr:0|1", "rts:0|1" and
// "wait:MS" (1..10000). Empty text gives an empty sequence. Nothing, with the reason in why,
// for anything else.
std::optional<ResetSequence> parseResetSequence(std::string_view text, OwnedMessage* why = nullptr);

}  // namespace vor
