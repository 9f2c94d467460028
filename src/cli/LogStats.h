#pragma once
// vorisp log --stats: the record's figures (chips per hour, yield, failures by stage and cause,
// a breakdown by port, station, cause or hour), as the window's statistics show them.
#include <memory>
#include <string>

#include "cli/CliCommon.h"

namespace vor::cli {

struct LogStatsArgs {
  bool stats = false;
  std::string by;
  bool wanted() const { return stats || !by.empty(); }
};

// Adds --stats and --by to the log command.
std::shared_ptr<LogStatsArgs> addLogStatsOptions(CLI::App& log, const CommandContext& ctx);
// Prints the figures of the record at url from since on (the record's time form; empty: all)
// and sets the exit status.
void printLogStats(CommandContext& ctx, const std::string& url, const std::string& since,
                   const LogStatsArgs& args);

}  // namespace vor::cli
