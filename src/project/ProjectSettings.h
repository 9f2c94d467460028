#pragma once
// What a project hands to a download: the model, the option record, the target frequency, the
// joined code image and the stored settings the engine reads, taken as the window's worker
// takes them from its pages. Also the start of a project made without a window.
#include "engine/DownloadSettings.h"
#include "model/ModelTable.h"
#include "project/ProjectData.h"
#include "project/ProjectFile.h"

namespace vor {

// The option bytes 0..15 a reading brings for model: the stored record when the project has
// one; otherwise the model's defaults, as after a model change, with the option lines of a
// legacy project on top. Bytes 16..18 are left blank (they come from the RS485 page).
HardwareOptions projectOptions(const ProjectReadResult& reading, const ModelRecord& model);

// Bytes 16..18 from the RS485 page: byte 16 starts as 0xFF and the pins are 0xFF unless RS485
// control at the next program is enabled.
void applyRs485Control(const Rs485Control& rs485, HardwareOptions& options);

// Fills the fields of settings a project sets for model (the project's own or one chosen
// instead): model, options 0..15 from project.options and 16..18 from its RS485 page, target
// frequency, both buffers joined at model's code size with the options' fill byte, encrypted
// code, the user key (only while its update box is checked), RS485 download, both passwords
// and the three stored debug variables, the user exchange, the self-define command and the
// reset sequence. The other debug variables and everything else stay.
void applyProjectToDownload(const ProjectData& project, const ModelTable& table,
                            const ModelRecord& model, DownloadSettings& settings);

// A project for model as a model change in the window leaves it: the model's default options,
// its first pins entry and its board baud; no data.
ProjectData newProjectFor(const ModelRecord& model);

// Whether saving the project writes a secret (a password or the user key).
bool projectHoldsSecrets(const ProjectData& project);

// saveProject, except that a file holding a secret is readable by its owner only (mode 0600),
// also when it replaces one that others could read or is saved through a symbolic link; without
// a secret a file that exists keeps its permissions, as every save does.
std::optional<ProjectSaveError> saveProjectGuarded(
    const std::string& path, const ProjectData& project,
    const ModelTable& models = ModelTable::shipped());

}  // namespace vor
