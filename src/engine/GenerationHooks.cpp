/*
 * Maps each boot-loader generation to an object that answers the session's questions about its
 * commands and its download sequence. hooksOf() picks the generation's object, whose sequence()
 * then picks one of three shared sequence objects, in some generations by firmware. The objects
 * hold no data of their own, so whatever varies per chip is read from the session context or the
 * arguments. Most answers are plain lookups, but eraseRequest() can talk to the chip and fail, so
 * its result has to be checked before the request is used.
 */
#include "engine/GenerationHooks.h"

#include "engine/Generation.h"
#include "engine/SessionContext.h"

namespace vor {

namespace {

// The untrimmed chips on any firmware and the first trimmed ones before 7.1: the prepare frame,
// the flash limit, no extra records, no wrapped images.
class ClassicSequence final : public SequenceHooks {
 public:
  bool takesWrappedImages() const override { return false; }
  ImagePlan imagePlan(const ModelRecord& model) const override {
    return {flashLimitApplies(model), false};
  }
  bool preparesFirst() const override { return true; }
  ClockStep clockStep(const SessionContext&) const override { return ClockStep::Trim; }
  // Firmware 7.2 takes the same 0x02 that CurrentSequence uses for plain code; the encryption
  // setting plays no part here.
  uint8_t programCommand(const SessionContext& ctx) const override {
    return ctx.target.firmwareVersion < kFirmware72 ? 0x00 : 0x02;
  }
  bool sendsExtraRecords() const override { return false; }
  // Both conditions must hold. identify() marks the options modifiable on any firmware from 7.2,
  // so there the session goes on to the options.
  bool endsBeforeOptions(const SessionContext& ctx) const override {
    return !ctx.target.optionsModifiable && ctx.model().fixedOptions();
  }
};

// Today's trimmed chips: the status frame tells trimming from the external clock.
class CurrentSequence : public SequenceHooks {
 public:
  bool takesWrappedImages() const override { return true; }
  ImagePlan imagePlan(const ModelRecord&) const override { return {false, true}; }
  bool preparesFirst() const override { return false; }
  ClockStep clockStep(const SessionContext& ctx) const override {
    const auto& t = ctx.target;
    // Variant 4 is settled before the status byte is looked at, so its clock bit has no influence.
    // identify() raises only variants below 3 to 5, so a 4 is still a 4 here.
    if (t.protocolVariant == 4) return ClockStep::None;
    // Bit 0 clear means no trim is tried; when it is set, the trim itself may still reveal an
    // external clock.
    if ((t.statusByte(clockStatusByte(ctx)) & 0x01) == 0) return ClockStep::ExternalClock;
    return ClockStep::TrimOrExternal;
  }
  uint8_t programCommand(const SessionContext& ctx) const override {
    // Encrypted code is announced by the top bit: 0x82 is 0x02 with 0x80 added.
    return ctx.settings.encryptedCode ? 0x82 : 0x02;
  }
  bool sendsExtraRecords() const override { return true; }
  bool endsBeforeOptions(const SessionContext& ctx) const override {
    return ctx.target.protocolVariant == 4;
  }
};

// The divided RC clock: always trimmed, whatever the status frame says.
class DividedSequence final : public CurrentSequence {
 public:
  // Replaces the variant 4 test as well as the status test; everything else is inherited from
  // CurrentSequence.
  ClockStep clockStep(const SessionContext&) const override { return ClockStep::Trim; }
};

// Shared by all the hooks, which hand out references to them; being const and without fields, they
// can serve any number of sessions.
const ClassicSequence kClassicSequence;
const CurrentSequence kCurrentSequence;
const DividedSequence kDividedSequence;

// Today's trimmed chips; 7.1 and 7.2 differ in the erase request only.
class CurrentHooks : public GenerationHooks {
 public:
  const SequenceHooks& sequence(uint8_t) const override { return kCurrentSequence; }
  // The code length is unused: this request names only the EEPROM sectors. The password check
  // inside can stop the session, and then the request is left unfilled.
  StepResult eraseRequest(SessionContext& ctx, uint32_t, uint32_t eepromSectors,
                          EraseRequest& out) const override {
    return currentErase(ctx, eepromSectors, out);
  }
  BaudCommand baudCommand(const BaudRequest& in) const override { return currentBaudCommand(in); }
  TrimStrategy trimStrategy() const override { return TrimStrategy::Current; }
};

// The untrimmed generations: the classic sequence always; 7.2 firmware erases as today's chips.
class OlderHooks : public CurrentHooks {
 public:
  // Ignores the firmware, so a 7.2 chip keeps the classic sequence although its erase request is
  // the current one. The trim strategy stays the inherited Current.
  const SequenceHooks& sequence(uint8_t) const override { return kClassicSequence; }
  StepResult eraseRequest(SessionContext& ctx, uint32_t length, uint32_t eepromSectors,
                          EraseRequest& out) const override {
    if (ctx.target.firmwareVersion >= kFirmware72)
      return CurrentHooks::eraseRequest(ctx, length, eepromSectors, out);
    // Replaces the whole request, timeout included; the first generation relies on this for its
    // own erase timeout.
    out = classicErase(ctx.model(), length);
    return StepResult::Success;
  }
  BaudCommand baudCommand(const BaudRequest& in) const override { return olderBaudCommand(in); }

 private:
  // Supplies the one part in which the two untrimmed generations differ; it is reached only below
  // firmware 7.2.
  virtual EraseRequest classicErase(const ModelRecord& model, uint32_t length) const = 0;
};

class FirstGenHooks final : public OlderHooks {
  EraseRequest classicErase(const ModelRecord&, uint32_t length) const override {
    return firstGenErase(length);
  }
};

class SecondGenHooks final : public OlderHooks {
  EraseRequest classicErase(const ModelRecord& model, uint32_t length) const override {
    return secondGenErase(length, model.codeSize);
  }
};

// The first trimmed chips: their own commands and sequence before 7.1, today's from 7.1.
class EarlyTrimHooks final : public CurrentHooks {
 public:
  const SequenceHooks& sequence(uint8_t firmware) const override {
    // The cast gives both branches a common type; the two sequence classes are siblings, and the
    // conditional would not compile without it.
    return firmware < kFirmware71 ? static_cast<const SequenceHooks&>(kClassicSequence)
                                  : kCurrentSequence;
  }
  StepResult eraseRequest(SessionContext& ctx, uint32_t length, uint32_t eepromSectors,
                          EraseRequest& out) const override {
    // The same 7.1 limit decides the sequence and the baud command, so the three must change
    // together or a chip would get a mix of old and new commands. At exactly 7.1, currentErase()
    // still takes its path without guards.
    if (ctx.target.firmwareVersion >= kFirmware71)
      return CurrentHooks::eraseRequest(ctx, length, eepromSectors, out);
    out = earlyTrimErase(length, ctx.model().codeSize);
    return StepResult::Success;
  }
  BaudCommand baudCommand(const BaudRequest& in) const override {
    return in.firmwareVersion < kFirmware71 ? earlyTrimBaudCommand(in) : currentBaudCommand(in);
  }
  // Stays Early on every firmware, unlike the other answers, which switch at 7.1.
  TrimStrategy trimStrategy() const override { return TrimStrategy::Early; }
};

// Erase and baud commands are those of the current chips; only the clock handling differs.
class DividedHooks final : public CurrentHooks {
 public:
  const SequenceHooks& sequence(uint8_t) const override { return kDividedSequence; }
  TrimStrategy trimStrategy() const override { return TrimStrategy::Divided; }
};

}  // namespace

// The objects are static, so the returned reference stays valid after the call. A value without a
// case of its own also falls through to the current hooks.
const GenerationHooks& hooksOf(BootGeneration generation) {
  static const FirstGenHooks kFirst;
  static const SecondGenHooks kSecond;
  static const EarlyTrimHooks kEarlyTrim;
  static const CurrentHooks kCurrent;
  static const DividedHooks kDivided;
  switch (generation) {
    case BootGeneration::First:
      return kFirst;
    case BootGeneration::Second:
      return kSecond;
    case BootGeneration::EarlyTrim:
      return kEarlyTrim;
    case BootGeneration::Divided:
      return kDivided;
    case BootGeneration::Current:
    case BootGeneration::None:
      break;
  }
  return kCurrent;
}

size_t clockStatusByte(const SessionContext& ctx) {
  // Layout F keeps it with its other option bytes, layout H at the front of the frame.
  constexpr size_t kLayoutFClockByte = 23;
  constexpr size_t kLayoutHClockByte = 7;
  // The result is an index into the stored status frame, which clockStep() reads; every layout
  // other than F gets 7.
  return ctx.model().traits().layout == OptionLayout::F ? kLayoutFClockByte : kLayoutHClockByte;
}

}  // namespace vor
