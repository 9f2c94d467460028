#pragma once
// vorisp project show: the model, the option items with their values, the size and SHA-256 of
// both buffers and the stored settings of a project; passwords and keys only as set/not set.
#include <string>

#include "cli/CliCommon.h"

namespace vor::cli {

// Prints the project at path (--json: one object); the exit status.
int showProject(const std::string& path, const CommandContext& ctx);

}  // namespace vor::cli
