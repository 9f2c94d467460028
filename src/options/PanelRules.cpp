#include "options/PanelRules.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "options/PanelTexts.h"

namespace vor {
namespace {

// The frequency box's text of a whole ceiling.
std::string_view wholeMhzText(uint8_t mhz) {
  switch (mhz) {
    case 28:
      return "28.000";
    case 30:
      return "30.000";
    case 35:
      return "35.000";
    default:
      return {};
  }
}

LevelStep set(int index) {
  return {LevelStep::Mode::Set, index};
}
LevelStep raise(int index) {
  return {LevelStep::Mode::Raise, index};
}

// The level step per family; None for families whose level does not follow the frequency.
LevelStep levelStepOf(const OptionModel& m, double f, bool changed) {
  auto setOrRaise = [&](int index) { return changed ? set(index) : raise(index); };
  switch (m.traits().levelRule) {
    case LevelRule::H35:
      return setOrRaise(f < 18 ? 4 : f < 24 ? 5 : 6);
    case LevelRule::H36To38:
      return setOrRaise(f > 24 ? 6 : m.is5V() ? 4 : 5);
    case LevelRule::H41H44H45:
      return changed ? set(4) : raise(3);
    case LevelRule::H42H43:
      return changed ? set(5) : raise(4);
    case LevelRule::H46:
      return changed ? set(f > 24 ? 5 : 4) : raise(f > 24 ? 4 : 3);
    case LevelRule::H47To51:
      return changed ? set(f > 24 ? 5 : 3) : raise(f > 24 ? 4 : 2);
    case LevelRule::None:
      break;
  }
  return {};
}

LevelStep coreStepOf(int family, double f, bool changed) {
  if (family < 0) return {};
  switch (traitsOf(static_cast<unsigned>(family)).coreRule) {
    case CoreRule::H42H43:
      if (changed) return set(f > 28 ? 31 : f > 24 ? 26 : 12);
      return raise(f <= 24 ? 10 : f <= 28 ? 24 : 31);
    case CoreRule::H41H44To51:
      if (changed) return set(f > 28 ? 30 : f > 24 ? 24 : 12);
      return raise(f <= 24 ? 10 : f <= 28 ? 22 : 28);
    case CoreRule::None:
      break;
  }
  return {};
}

// The warning table: the first row whose family, supply and frequency band match gives the
// answer for level indexes 0..5; higher indexes are always accepted.
enum class Band : uint8_t { Below18, From18Below24, From24, UpTo24, Above24 };
enum class Supply : uint8_t { Any, FiveVolt, ThreeVolt };

constexpr int8_t A = -1;  // too low: OK box
constexpr int8_t ok = 0;  // accepted; a positive cell is the Yes/No box's percentage

struct WarningRow {
  FamilySet families;
  Supply supply;
  Band band;
  std::array<int8_t, 6> cells;
};

constexpr FamilySet k36To38 = FamilySet::range(36, 38);
constexpr FamilySet k47To51 = FamilySet::range(47, 51);

// For each listed family and supply the bands cover the frequencies without overlap, so row order
// does not affect the result. Family 35 at 20 MHz uses the second row: index 1 is too low, index 2
// warns of 15 percent and index 5 is accepted.
constexpr WarningRow kWarnings[] = {
    {{35}, Supply::Any, Band::Below18, {A, 30, 12, 4, ok, ok}},
    {{35}, Supply::Any, Band::From18Below24, {A, A, 15, 5, 2, ok}},
    {{35}, Supply::Any, Band::From24, {A, A, A, A, 5, 2}},
    {k36To38, Supply::FiveVolt, Band::UpTo24, {A, A, A, ok, ok, ok}},
    {k36To38, Supply::ThreeVolt, Band::UpTo24, {A, A, A, 10, 2, ok}},
    {k36To38, Supply::Any, Band::Above24, {A, A, A, A, A, ok}},
    {{41, 45}, Supply::Any, Band::UpTo24, {12, 7, 4, ok, ok, ok}},
    {{41, 44, 45}, Supply::Any, Band::Above24, {A, A, A, ok, ok, ok}},
    {{42, 43}, Supply::Any, Band::UpTo24, {A, 15, 10, 2, ok, ok}},
    {{42, 43}, Supply::Any, Band::Above24, {A, 15, 6, 2, ok, ok}},
    {{44}, Supply::Any, Band::UpTo24, {15, 8, 4, ok, ok, ok}},
    {{46}, Supply::Any, Band::UpTo24, {15, 10, 6, ok, ok, ok}},
    {{46}, Supply::Any, Band::Above24, {A, A, 10, 5, ok, ok}},
    {k47To51, Supply::Any, Band::UpTo24, {10, 3, ok, ok, ok, ok}},
    {k47To51, Supply::Any, Band::Above24, {A, A, A, 10, ok, ok}},
};

bool inBand(Band band, double f) {
  switch (band) {
    case Band::Below18:
      return f < 18;
    case Band::From18Below24:
      return f >= 18 && f < 24;
    case Band::From24:
      return f >= 24;
    case Band::UpTo24:
      return f <= 24;
    case Band::Above24:
      return f > 24;
  }
  return false;
}

bool hasSupply(Supply supply, const OptionModel& m) {
  switch (supply) {
    case Supply::Any:
      return true;
    case Supply::FiveVolt:
      return m.is5V();
    case Supply::ThreeVolt:
      return !m.is5V();
  }
  return false;
}

}  // namespace

double parseFrequencyText(std::string_view text) {
  size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
  // std::from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand.
  if (at < text.size() && text[at] == '+') ++at;
  double value = 0;
  const char* first = text.data() + at;
  const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
  // std::from_chars accepts "inf" and "nan", hence the finite test. Trailing text is ignored, so
  // "12 MHz" reads as 12 and "11,0592" as 11.
  if (error != std::errc{} || end == first || !std::isfinite(value)) return 0;
  return value;
}

uint32_t frequencyHzOf(double mhz) {
  // The negated test catches NaN as well as zero and negative values.
  if (!(mhz > 0)) return 0;
  const double hz = mhz * 1e6;
  constexpr double kMax = std::numeric_limits<uint32_t>::max();
  // Casting a double beyond the range of uint32_t is undefined, so the clamp comes before the
  // cast; 5000 MHz ends here.
  if (hz >= kMax) return std::numeric_limits<uint32_t>::max();
  // The product of a decimal MHz text is off by far less than a millionth of a Hz.
  return static_cast<uint32_t>(std::floor(hz + 1e-6));
}

std::string frequencyTextOfHz(uint32_t hz) {
  char buffer[32];
  // Six decimals of a MHz are whole Hz, so no digit is lost; 0 becomes "0." because the stripping
  // stops at the point.
  std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(hz) / 1e6);
  std::string text(buffer);
  while (!text.empty() && text.back() == '0') text.pop_back();
  return text;
}

FrequencyLimit frequencyLimit(int family, double mhz, bool frequencyChanged) {
  using Action = FrequencyLimit::Action;
  if (mhz < 4) return {Action::Replace, "4.000"};
  if (family < 0) return {};
  const FamilyTraits& t = traitsOf(static_cast<unsigned>(family));
  if (t.frequencyHardMhz == 0) return {};
  const std::string_view ceiling = wholeMhzText(t.frequencyCeilingMhz);
  if (mhz > t.frequencyHardMhz) return {Action::Replace, ceiling};
  if (frequencyChanged && mhz > t.frequencyCeilingMhz) return {Action::Confirm, ceiling};
  return {};
}

int LevelStep::applyTo(int current) const {
  switch (mode) {
    case Mode::None:
      return current;
    case Mode::Set:
      return index;
    case Mode::Raise:
      return std::max(current, index);
  }
  return current;
}

SupplySteps supplySteps(const OptionModel& m, double mhz, bool frequencyChanged,
                        bool lowLevelAccepted) {
  SupplySteps steps;
  if (!lowLevelAccepted) steps.level = levelStepOf(m, mhz, frequencyChanged);
  steps.core = coreStepOf(m.family(), mhz, frequencyChanged);
  return steps;
}

LevelWarning levelWarning(const OptionModel& m, double mhz, int index) {
  // An index outside the six cells is accepted here, before it could address the row.
  if (index < 0 || index >= 6) return {};
  const int family = m.family();
  for (const WarningRow& row : kWarnings) {
    if (!row.families.contains(family) || !hasSupply(row.supply, m) || !inBand(row.band, mhz))
      continue;
    const int cell = row.cells[static_cast<size_t>(index)];
    if (cell == A) return {LevelWarning::Kind::TooLow, 0};
    if (cell > 0) return {LevelWarning::Kind::Percent, cell};
    return {};
  }
  return {};
}

bool confirmationMatches(std::string_view typed, std::string_view number) {
  while (!typed.empty() && typed.front() == '"') typed.remove_prefix(1);
  while (!typed.empty() && typed.back() == '"') typed.remove_suffix(1);
  return typed == number;
}

OwnedMessage confirmationText(std::string_view question, std::string_view number) {
  namespace t = panel_texts;
  OwnedMessage text;
  for (Language lang : {Language::English, Language::Chinese}) {
    // The same question and number go into both languages; only the words around the number
    // differ.
    std::string& out = lang == Language::Chinese ? text.zh : text.en;
    out.append(question);
    out.append(t::kConfirmBefore.in(lang));
    out.append(number);
    out.append(t::kConfirmAfter.in(lang));
  }
  return text;
}

std::string levelPercentText(int percent) {
  std::string text(panel_texts::kLevelPercentFormat);
  // The marker is replaced by hand and not through printf, so its doubled percent sign has to
  // become a single one: 15 gives "15%". Without the marker the text is returned unchanged.
  const size_t at = text.find("%d%%");
  if (at != std::string::npos) text.replace(at, 4, std::to_string(percent) + "%");
  return text;
}

bool panelLocked(const OptionModel& m, bool lockRequested) {
  return lockRequested || (m.fixedOptions() && m.traits().newer);
}

bool needsEeprom(OptionItemId id) {
  return id == OptionItemId::FillEeprom00 || id == OptionItemId::FillEepromFF ||
         id == OptionItemId::EraseEeprom;
}

bool itemUsable(const OptionItem& item, const OptionModel& m, bool locked) {
  // A model without EEPROM loses just the boxes named by needsEeprom, while a lock disables every
  // item.
  return !locked && (!needsEeprom(item.id) || m.eepromSize != 0);
}

bool resetPinFollowsClockSource(const OptionModel& m) {
  return !m.traits().newer;
}

}  // namespace vor
