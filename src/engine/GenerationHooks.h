#pragma once
// What the download sequence does differently per boot-loader generation, as one small object
// per generation. The session picks one once the chip is identified and runs one sequence.
#include <cstddef>
#include <cstdint>

#include "engine/Programming.h"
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

class GenerationHooks {
 public:
  virtual ~GenerationHooks() = default;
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

// The hooks for the model's generation on the firmware the chip reported.
const GenerationHooks& hooksFor(const ModelRecord& model, uint8_t firmware);

// Where the chip reports its clock byte (option byte 0; bit 0 set: the internal oscillator).
size_t clockStatusByte(const SessionContext& ctx);

}  // namespace vor
