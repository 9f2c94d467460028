#pragma once
// What the option code needs to know about a chip model and its boot loader: the few fields of a
// model row, the option layout its family number selects, and the firmware generation.
#include <cstdint>
#include <optional>

#include "model/ModelRecord.h"

namespace vor {

// The fields of a model row that option bytes depend on (a ModelRecord without its name and
// signatures), so that option code and its tests need no table.
struct OptionModel {
  uint32_t flags = 0;
  uint32_t codeSize = 0;
  uint32_t eepromSize = 0;
  uint32_t flashSpan = 0;
  uint8_t reservedTail = 0;
  uint8_t subCode = 0;

  int family() const {
    return static_cast<int>((flags & model_flags::kFamilyMask) >> model_flags::kFamilyShift);
  }
  const FamilyTraits& traits() const { return traitsOf(static_cast<unsigned>(family())); }
  bool is5V() const { return (flags & model_flags::k5V) != 0; }
  bool fixedOptions() const { return (flags & model_flags::kFixedOptions) != 0; }
  bool wakeupTimer() const { return (flags & model_flags::kWakeupTimer) != 0; }
  int protocolVariant() const {
    return static_cast<int>((flags & model_flags::kVariantMask) >> model_flags::kVariantShift);
  }
  // The last code bytes hold the chip ID, so no "add ID" option exists for the model.
  bool idReserved() const { return reservedTail == 7; }
};

inline OptionModel optionModelOf(const ModelRecord& r) {
  OptionModel m;
  m.flags = r.flags;
  m.codeSize = r.codeSize;
  m.eepromSize = r.eepromSize;
  m.flashSpan = r.flashSpan;
  m.reservedTail = r.reservedTail;
  m.subCode = r.subCode;
  return m;
}

// The family's option layout (OptionLayout, from the family table); numbers without one
// (14, 15, 26..31, 52..57, above 58 and below 0) give nothing.
std::optional<OptionLayout> layoutOfFamily(int family);
inline std::optional<OptionLayout> layoutOf(const OptionModel& m) {
  return layoutOfFamily(m.family());
}

// The boot loader's version as the status frame reports it.
struct FirmwareVersion {
  uint8_t version = 0;  // major in the high nibble, minor in the low one: 0x72 is 7.2
  char letter = 0;
  uint8_t third = 0;  // 0 when unknown

  int major() const { return version >> 4; }
  int minor() const { return version & 0x0F; }
  // 7.2 and later speak the newer command set (guard bytes, option payload positions).
  bool isNew() const { return version >= 0x72; }
};

// Whether the boot loader lets the host change options on a fixed-option model.
bool optionsModifiable(const FirmwareVersion& fw);

}  // namespace vor
