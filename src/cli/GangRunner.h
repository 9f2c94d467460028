#pragma once
// Gang programming on a terminal: the run layer runs one port per thread; here each port gets
// its log prefix and progress line, and the run ends with one summary. Ctrl-C stops every port.
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "run/PortsRun.h"

namespace vor::cli {

// Runs every job at once (in repeat mode each port on its own) and prints the summary; the
// exit status is 0 only when every port succeeded, else the first failed port's status.
int runGangOnTerminal(const CommandContext& ctx, const ModelTable& table,
                      const std::vector<PortJob>& jobs, bool repeat, int delayChoice,
                      const RunRules& rules = {});

}  // namespace vor::cli
