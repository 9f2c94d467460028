#pragma once
// One row of the chip model table: sizes, signature and the packed capability word of a model.
#include <cstdint>
#include <string>

#include "model/FamilyTraits.h"

namespace vor {

// subCode * 65536 + magic: the item data of every model list and the value kept in the settings.
using ModelKey = uint32_t;
constexpr ModelKey kDefaultModelKey = 0xF449;
// Item data of the "Recent Type" branch of the family tree; never a model.
constexpr ModelKey kRecentBranchKey = 1;
// The magic of the row that describes chips whose status frame carries no signature.
constexpr uint16_t kNoSignatureMagic = 0xFFFF;

constexpr ModelKey makeModelKey(uint16_t magic, uint8_t subCode) {
  return static_cast<ModelKey>(subCode) * 65536u + magic;
}

// Bits of ModelRecord::flags.
namespace model_flags {
constexpr uint32_t kSelectable = 1u << 0;
constexpr uint32_t k5V = 1u << 1;
constexpr uint32_t kIap = 1u << 2;
constexpr uint32_t kReserved = 1u << 3;
constexpr uint32_t kFixedOptions = 1u << 4;
constexpr uint32_t kRcTrimming = 1u << 5;
constexpr uint32_t kBlocks64 = 1u << 6;
constexpr uint32_t kWakeupTimer = 1u << 7;
constexpr unsigned kVariantShift = 8;
constexpr uint32_t kVariantMask = 0x7u << kVariantShift;
constexpr unsigned kBaudShift = 11;
constexpr uint32_t kBaudMask = 0x7u << kBaudShift;
constexpr unsigned kFamilyShift = 14;
constexpr uint32_t kFamilyMask = 0xFFu << kFamilyShift;
constexpr uint32_t kUnusedMask = 0xFFC00000u;  // bits 22..31, always 0

constexpr uint32_t pack(uint8_t lowByte, unsigned variant, unsigned baudScheme, unsigned family) {
  return lowByte | (variant << kVariantShift) | (baudScheme << kBaudShift) |
         (family << kFamilyShift);
}
}  // namespace model_flags

struct ModelRecord {
  uint32_t flags = 0;
  std::string name;
  uint16_t magic = 0;
  uint16_t altMagic = 0;  // 0: none
  uint32_t codeSize = 0;  // counts the reserved tail
  uint32_t eepromSize = 0;
  uint32_t eepromBase = 0;
  uint32_t flashSpan = 0;
  uint8_t reservedTail = 0;
  uint8_t subCode = 0;

  bool selectable() const { return (flags & model_flags::kSelectable) != 0; }
  bool is5V() const { return (flags & model_flags::k5V) != 0; }
  bool isIap() const { return (flags & model_flags::kIap) != 0; }
  bool fixedOptions() const { return (flags & model_flags::kFixedOptions) != 0; }
  bool rcTrimming() const { return (flags & model_flags::kRcTrimming) != 0; }
  bool blocks64() const { return (flags & model_flags::kBlocks64) != 0; }
  bool wakeupTimer() const { return (flags & model_flags::kWakeupTimer) != 0; }
  uint8_t protocolVariant() const {
    return static_cast<uint8_t>((flags & model_flags::kVariantMask) >> model_flags::kVariantShift);
  }
  uint8_t baudScheme() const {
    return static_cast<uint8_t>((flags & model_flags::kBaudMask) >> model_flags::kBaudShift);
  }
  uint8_t family() const {
    return static_cast<uint8_t>((flags & model_flags::kFamilyMask) >> model_flags::kFamilyShift);
  }
  // What the model's family number decides, from the family table.
  const FamilyTraits& traits() const { return traitsOf(family()); }
  ModelKey key() const { return makeModelKey(magic, subCode); }
  uint32_t usableCodeSize() const { return codeSize - reservedTail; }
  uint32_t blockSize() const { return blocks64() ? 64u : 128u; }
};

}  // namespace vor
