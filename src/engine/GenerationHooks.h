#pragma once
// What the steps do differently per boot-loader generation, as one small object per generation:
// the erase request, the baud command, the trim strategy, and the shape of the download sequence
// (prepare frame, clock step, program command, extra records, options) on the chip's firmware.
// The session picks the generation's hooks from the family table and runs one sequence.
#include <cstddef>
#include <cstdint>

#include "engine/BaudSwitch.h"
#include "engine/EraseRequests.h"
#include "engine/Programming.h"
#include "engine/StepResult.h"
#include "model/ModelRecord.h"

namespace vor {

struct SessionContext;

// How the session settles the chip's clock before the baud switch.
enum class ClockStep : uint8_t {
  Trim,            // trim when the model has an RC oscillator to trim
  None,            // the chip neither trims nor reports a clock source
  ExternalClock,   // the status says the chip runs from an external clock
  TrimOrExternal,  // trim; a trim the chip skips means the external clock
};

// How the RC oscillator is measured and set.
enum class TrimStrategy : uint8_t { Early, Current, Divided };

// The shape of the download sequence after identification.
class SequenceHooks {
 public:
  virtual ~SequenceHooks() = default;
  // The monitor and control chip images (command 0x42, wrapped) and the user key.
  virtual bool takesWrappedImages() const = 0;
  virtual ImagePlan imagePlan(const ModelRecord& model) const = 0;
  // The prepare frame of protocol variants 1 and 2 goes before the clock step.
  virtual bool preparesFirst() const = 0;
  virtual ClockStep clockStep(const SessionContext& ctx) const = 0;
  // The first byte of the program blocks (the first block's bit aside).
  virtual uint8_t programCommand(const SessionContext& ctx) const = 0;
  virtual bool sendsExtraRecords() const = 0;
  // The session ends after programming, without writing the options.
  virtual bool endsBeforeOptions(const SessionContext& ctx) const = 0;
};

class GenerationHooks {
 public:
  virtual ~GenerationHooks() = default;
  // The sequence this generation's boot loader runs on this firmware.
  virtual const SequenceHooks& sequence(uint8_t firmware) const = 0;
  // The erase request for `length` bytes of code and the EEPROM sectors, after any password
  // check it needs (which can stop the session).
  virtual StepResult eraseRequest(SessionContext& ctx, uint32_t length, uint32_t eepromSectors,
                                  EraseRequest& out) const = 0;
  virtual BaudCommand baudCommand(const BaudRequest& in) const = 0;
  virtual TrimStrategy trimStrategy() const = 0;
};

// The hooks of a generation; numbers without models get today's.
const GenerationHooks& hooksOf(BootGeneration generation);

// Where the chip reports its clock byte (option byte 0; bit 0 set: the internal oscillator).
size_t clockStatusByte(const SessionContext& ctx);

}  // namespace vor
