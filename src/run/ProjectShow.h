#pragma once
// vorisp project show: the model, the option items with their values, the size and SHA-256 of
// both buffers and the stored settings of a project; passwords and keys only as set/not set.
#include <string>

#include "run/RunStatus.h"

namespace vor::run {

// Prints the project at path (--json: one object); the exit status.
int showProject(const std::string& path, const GlobalOptions& global);

}  // namespace vor::run
