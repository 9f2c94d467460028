#pragma once
// The option panel's rules that need no widgets: what the frequency box accepts, how the
// low-voltage and CPU-core levels follow the frequency, which level choices draw a warning, the
// typed confirmation number, and which controls may be used. The panel asks these and only
// moves its widgets.
#include <cstdint>
#include <string>
#include <string_view>

#include "options/OptionItems.h"
#include "options/OptionModel.h"

namespace vor {

// --- the frequency box ---

// The box's text in MHz: leading blanks skipped, then the longest number; text that is not a
// number, or not a finite one, reads as 0. The C locale does not matter.
double parseFrequencyText(std::string_view text);

// MHz as whole Hz, truncated, but without losing a Hz to binary rounding (4.0001 MHz is
// 4000100 Hz, not 4000099); clamped to 0 .. UINT32_MAX.
uint32_t frequencyHzOf(double mhz);

// A frequency read back from a project file as the box shows it: the MHz printed with "%f" and
// stripped of trailing "0" characters (24000000 gives "24.", 11059200 gives "11.0592").
std::string frequencyTextOfHz(uint32_t hz);

// The validating part of the frequency check for a family.
struct FrequencyLimit {
  enum class Action : uint8_t {
    Accept,
    Replace,  // the box's text becomes `text`
    Confirm,  // ask for the confirmation number; `text` when the user does not give it
  };
  Action action = Action::Accept;
  std::string_view text;
};
FrequencyLimit frequencyLimit(int family, double mhz, bool frequencyChanged);

// --- levels that follow the frequency ---

struct LevelStep {
  enum class Mode : uint8_t { None, Set, Raise };
  Mode mode = Mode::None;
  int index = 0;

  // The list index after the step; "raise" never lowers.
  int applyTo(int current) const;
};

// What the frequency check does to the level list and the CPU-core list. The level list is left
// alone while the user's low level is accepted; the CPU-core list follows in any case.
struct SupplySteps {
  LevelStep level;
  LevelStep core;
};
SupplySteps supplySteps(const OptionModel& m, double mhz, bool frequencyChanged,
                        bool lowLevelAccepted);

// The answer to the user picking level index `index` at frequency `mhz`.
struct LevelWarning {
  enum class Kind : uint8_t {
    Accept,   // no message; the choice counts as accepted
    TooLow,   // an OK box; the level will be raised again
    Percent,  // a Yes/No box naming the expected error, then the confirmation number
  };
  Kind kind = Kind::Accept;
  int percent = 0;
};
LevelWarning levelWarning(const OptionModel& m, double mhz, int index);

// --- the confirmation prompt ---

// The number the user has to type before a risky choice is taken.
inline constexpr std::string_view kConfirmationNumber = "40617283945";

// Leading and trailing double quotes are dropped before the comparison, so copying the number
// with the quotes the prompt shows around it counts too.
bool confirmationMatches(std::string_view typed, std::string_view number = kConfirmationNumber);

// The prompt's text: the question, then the request to type the number.
OwnedMessage confirmationText(std::string_view question, std::string_view number);

// The Yes/No box of LevelWarning::Percent, formatted with the percentage.
std::string levelPercentText(int percent);

// --- enabling ---

// Locked: every option control disabled. Fixed-option models of family 32 and above stay
// locked whatever is asked.
bool panelLocked(const OptionModel& m, bool lockRequested);
// The boxes that act on the EEPROM, usable only on a model that has one.
bool needsEeprom(OptionItemId id);
bool itemUsable(const OptionItem& item, const OptionModel& m, bool locked);
// Families below 32: the internal oscillator needs the RESET pin as reset pin, so checking the
// clock-source box clears and disables "RESET pin used as I/O port".
bool resetPinFollowsClockSource(const OptionModel& m);

}  // namespace vor
