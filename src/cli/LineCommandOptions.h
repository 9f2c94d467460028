#pragma once
// The command line's options of the line's own programs: --chip-data, --on-result, their time
// limit, and the consent a project's programs need before they run.
#include "cli/CliCommon.h"
#include "run/LineCommands.h"
#include "run/ProjectInputs.h"

namespace vor::cli {

struct LineCommandArgs {
  std::string chipData, onResult;
  int timeoutSeconds = kDefaultCommandTimeoutS;
  bool allowProjectCommands = false;
};

// withConsent: the download's options (a project's programs run only with
// --allow-project-commands); without: what a project keeps.
void addLineCommandOptions(CLI::App& command, LineCommandArgs& args, Language helpLanguage,
                           bool withConsent);

// The programs a run takes: those of the command line, else a project's once the user allowed
// them. False after a message on stderr: a command line without words, or a project's programs
// that were not allowed.
bool chooseLineCommands(const LineCommandArgs& args, const CLI::App& command,
                        const ProjectInput* project, Language lang, LineCommands& out);

}  // namespace vor::cli
