#include "engine/GenerationHooks.h"

#include "engine/Generation.h"
#include "engine/SessionContext.h"

namespace vor {

namespace {

// The untrimmed chips on any firmware and the first trimmed ones before 7.1: the prepare frame,
// the flash limit, no extra records, no wrapped images.
class ClassicHooks final : public GenerationHooks {
 public:
  bool takesWrappedImages() const override { return false; }
  ImagePlan imagePlan(const ModelRecord& model) const override {
    return {flashLimitApplies(model), false};
  }
  bool preparesFirst() const override { return true; }
  ClockStep clockStep(const SessionContext&) const override { return ClockStep::Trim; }
  uint8_t programCommand(const SessionContext& ctx) const override {
    return ctx.target.firmwareVersion < kFirmware72 ? 0x00 : 0x02;
  }
  bool sendsExtraRecords() const override { return false; }
  bool endsBeforeOptions(const SessionContext& ctx) const override {
    return !ctx.target.optionsModifiable && ctx.model().fixedOptions();
  }
};

// Today's trimmed chips: the status frame tells trimming from the external clock.
class CurrentHooks : public GenerationHooks {
 public:
  bool takesWrappedImages() const override { return true; }
  ImagePlan imagePlan(const ModelRecord&) const override { return {false, true}; }
  bool preparesFirst() const override { return false; }
  ClockStep clockStep(const SessionContext& ctx) const override {
    const auto& t = ctx.target;
    if (t.protocolVariant == 4) return ClockStep::None;
    if ((t.statusByte(clockStatusByte(ctx)) & 0x01) == 0) return ClockStep::ExternalClock;
    return ClockStep::TrimOrExternal;
  }
  uint8_t programCommand(const SessionContext& ctx) const override {
    return ctx.settings.encryptedCode ? 0x82 : 0x02;
  }
  bool sendsExtraRecords() const override { return true; }
  bool endsBeforeOptions(const SessionContext& ctx) const override {
    return ctx.target.protocolVariant == 4;
  }
};

// The divided RC clock: always trimmed, whatever the status frame says.
class DividedHooks final : public CurrentHooks {
 public:
  ClockStep clockStep(const SessionContext&) const override { return ClockStep::Trim; }
};

}  // namespace

const GenerationHooks& hooksFor(const ModelRecord& model, uint8_t firmware) {
  static const ClassicHooks kClassic;
  static const CurrentHooks kCurrent;
  static const DividedHooks kDivided;
  if (runsClassicSequence(model.family(), firmware)) return kClassic;
  if (model.traits().generation == BootGeneration::Divided) return kDivided;
  return kCurrent;
}

size_t clockStatusByte(const SessionContext& ctx) {
  // Layout F keeps it with its other option bytes, layout H at the front of the frame.
  constexpr size_t kLayoutFClockByte = 23;
  constexpr size_t kLayoutHClockByte = 7;
  return ctx.model().traits().layout == OptionLayout::F ? kLayoutFClockByte : kLayoutHClockByte;
}

}  // namespace vor
