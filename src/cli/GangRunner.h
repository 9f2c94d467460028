#pragma once
// Gang programming: one session per port, each on its own thread with its own port, log prefix
// and progress line, then one summary. Ctrl-C stops every port.
#include <string>
#include <vector>

#include "cli/CliCommon.h"
#include "cli/SessionRunner.h"

namespace vor::cli {

// The ports -p (repeatable) and --ports GLOB name, in that order. Empty after a message on
// stderr when a glob matches nothing or a port is named twice.
std::vector<std::string> gangPorts(const std::vector<std::string>& ports, const std::string& glob,
                                   Language lang);

struct GangJob {
  std::string port;  // as the user named it: the log prefix and the summary's first column
  DownloadSettings settings;
  ChipHooks hooks;
};

// Runs every job at once (in repeat mode each port on its own) and prints the summary; the
// exit status is 0 only when every port succeeded, else the first failed port's status.
int runGangOnTerminal(const CommandContext& ctx, const ModelTable& table,
                      std::vector<GangJob>& jobs, bool repeat, int delayChoice);

}  // namespace vor::cli
