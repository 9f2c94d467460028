#pragma once
// The options a download writes, settled once the chip is known: the given record, or what
// the chip reports with the user's item edits on top; and the log of what the write changes.
#include "engine/SessionContext.h"

namespace vor {

// Sets ctx.options from ctx.settings (optionBase, optionEdits) and the status frame that
// identification kept, and, with logOptionChanges, logs each item that differs from the chip's
// value. Byte 15 (tool flags, which the clock assumed before identification reads) stays as
// given. Call right after identification.
void resolveOptions(SessionContext& ctx);

}  // namespace vor
