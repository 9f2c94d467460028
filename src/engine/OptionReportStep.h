#pragma once
// Printing the chip's hardware options into the log, from the status frame identification kept
// or from the status image rebuilt after the option write.
#include "engine/SessionContext.h"

namespace vor {

enum class OptionReportSource { Status, Written };

void reportOptions(SessionContext& ctx, OptionReportSource source);

}  // namespace vor
