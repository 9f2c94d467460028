#pragma once
// Projects on the command line: reading one with its failure message, choosing the model it or
// -m names, and a download's settings from a project with the command line's overrides.
#include <string>

#include "engine/DownloadSettings.h"
#include "model/ModelTable.h"
#include "project/ProjectFile.h"
#include "run/DownloadInputs.h"

namespace vor::run {

struct ProjectInput {
  bool loaded = false;
  ProjectReadResult reading;
};

// Reads the project at path. A damaged or unreadable file (or none at all) prints the
// open-failure message with the path and the reason to stderr and gives false.
bool loadProjectInput(const std::string& path, Language lang, ProjectInput& out);

// The model -m names, else the project's; null after a message on stderr.
const ModelRecord* chooseModel(const ModelTable& table, const std::string& name,
                               const ProjectInput& project, Language lang);

// A download needs a code file unless a project brings the data; false after a message.
bool checkCodeGiven(const DownloadInputArgs& args, const ProjectInput& project, Language lang);

struct ProjectDownloadChoices {
  bool freqGiven = false;       // --freq replaces the project's frequency
  bool defaultOptions = false;  // start from the panel's defaults, not the project's options
};

// The download settings a project sets for model, with the command line's overrides: the
// option edits already parsed into settings.optionEdits go on top of the project's options,
// CODEFILE and --eeprom replace its buffers. False after a message on stderr.
bool settingsFromProject(const ProjectInput& project, const ModelTable& table,
                         const ModelRecord& model, const DownloadInputArgs& args,
                         const ProjectDownloadChoices& choices, Language lang, bool quiet,
                         DownloadSettings& settings);

// The series a project's chips are numbered from: its file's name; a release's, the one its
// block carries (its project's), so that the release program and `download --project` of the
// release agree.
std::string projectSeries(const std::string& path, const ProjectReadResult& reading);

// The open-failure message of a reading on one terminal line, with its reason.
std::string openFailureLine(const std::string& path, const ProjectError& error, Language lang);

}  // namespace vor::run
