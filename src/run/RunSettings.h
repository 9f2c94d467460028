#pragma once
// The settings every run starts from, whichever front end asks: the model a name stands for,
// the port a name stands for, and option edits given as NAME=VALUE.
#include <string>
#include <vector>

#include "engine/DownloadSettings.h"
#include "model/ModelTable.h"
#include "run/RunStatus.h"

namespace vor::run {

// The model named: the exact name, else the one name that matches in any case; null after
// printing the nearest names to stderr.
const ModelRecord* findModelOrSuggest(const ModelTable& table, const std::string& name,
                                      Language lang);

// Fills the fields every session needs from the global options, the model and the port (a
// device path, a port-list name or "USBn"). False (after a message on stderr) when the port
// names no serial port or USB writer.
bool prepareSettings(const GlobalOptions& global, const ModelTable& table, const ModelRecord& model,
                     const std::string& port, DownloadSettings& settings);

// Turns NAME=VALUE arguments (NAME the item's key or label) into item edits on top of the
// panel's defaults: settings.options holds the defaults with the edits, settings.optionEdits
// the edits. False after a message naming what is wrong.
bool applyOptionArguments(const ModelRecord& model, const std::vector<std::string>& args,
                          DownloadSettings& settings, Language lang);

}  // namespace vor::run
