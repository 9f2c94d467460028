#pragma once
// Reading and writing project files. The reader and the writer are pure functions over bytes;
// the file functions around them add the size limit and the atomic save. Nothing here prints
// or throws: failures come back as values with their reason in both languages.
//
// Applying a reading (window or command line): when fields has Model, select that model and run
// the model change first (unless it is the current one); then take every field that fields
// marks, and the legacy option edits in order. After a damaged record the result still holds
// everything read before it, so that part is applied as well and the failure is shown.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/DownloadSettings.h"
#include "image/ImageBuffer.h"
#include "model/ModelTable.h"
#include "project/ProjectData.h"
#include "support/AtomicFile.h"
#include "support/MessagePair.h"

namespace vor {

enum class ProjectFormat : uint8_t { Binary, Legacy, Unrecognised };

enum class ProjectErrorKind : uint8_t {
  FileUnreadable,  // cannot be opened or read, not a regular file, too large
  NotAProject,     // no magic, no legacy header: nothing was read. The window shows nothing
                   // for this one (it only refreshes its views); the command line reports it.
  Truncated,       // the records stop before the end record
  NotARecord,      // a record does not start with 'p'
  LengthTooLarge,  // a record claims more data than the input holds
  BadCheckByte,    // a record's byte sum is not 0 modulo 256
  WrongLength,     // a record's length does not fit its type
  BadVersion,      // the version text does not start with "ISP."
  DamagedRelease,  // a release program whose trailer or appended project does not check out
};

struct ProjectError {
  ProjectErrorKind kind = ProjectErrorKind::NotAProject;
  size_t offset = 0;    // where in the input the problem lies
  int recordType = -1;  // the record concerned, -1 when none
  OwnedMessage reason;
};

struct ProjectReadResult {
  ProjectFormat format = ProjectFormat::Unrecognised;
  uint32_t version = 0;  // from the version record; 0 without one and for legacy projects
  ProjectData data;      // defaults where fields marks nothing
  ProjectFields fields;
  // Legacy projects set option-panel items instead of option bytes, in line order.
  std::vector<OptionEdit> legacyOptions;
  std::vector<uint8_t> releaseBlock;  // the data of a release block (fields has ReleaseBlock)
  // Values the reading did not take as stored (a debug variable outside its range, put back to
  // its reset value), one line each for the log.
  std::vector<OwnedMessage> notes;
  std::optional<ProjectError> error;

  bool ok() const { return !error.has_value(); }
};

// Reads a record stream or a legacy text project. currentModel is the model selected before the
// reading (0: none); the counters' EEPROM address is taken relative to the model selected at
// the moment the record is read, as the window does.
ProjectReadResult readProject(std::span<const uint8_t> bytes,
                              const ModelTable& models = ModelTable::shipped(),
                              ModelKey currentModel = 0);

// The record stream of a project, records in their fixed order. savedAt goes into the
// (informational) time record; a release block is added for release executables only.
std::vector<uint8_t> writeProject(const ProjectData& data,
                                  const ModelTable& models = ModelTable::shipped(),
                                  uint32_t savedAt = 0,
                                  const std::vector<uint8_t>* releaseBlock = nullptr);

// Project files larger than this are refused before they are read.
constexpr size_t kMaxProjectFile = size_t{16} << 20;

// Reads a regular file of at most kMaxProjectFile bytes and then readProject; data.projectPath
// is the path. A release program (of any size) gives the project appended to it. The
// open-failure message for any error is openProjectFailedMessage(path).
ProjectReadResult loadProjectFile(const std::string& path,
                                  const ModelTable& models = ModelTable::shipped(),
                                  ModelKey currentModel = 0);

struct ProjectSaveError {
  OwnedMessage message;  // "Save project file \"path\" failed !\r\n"
  std::string detail;    // the failed step and what the system said
};

// Writes the project atomically (temporary file, flushed, renamed): a failed save leaves the old
// file as it was. The time record gets the current time; access is the new file's.
std::optional<ProjectSaveError> saveProject(const std::string& path, const ProjectData& data,
                                            const ModelTable& models = ModelTable::shipped(),
                                            const std::vector<uint8_t>* releaseBlock = nullptr,
                                            FileAccess access = FileAccess::Usual);

OwnedMessage openProjectFailedMessage(const std::string& path);
OwnedMessage saveProjectFailedMessage(const std::string& path);

// Whether "Open Code File" or a drop opens the path as a project: ".vor" or ".exe", any case.
bool isProjectPath(const std::string& path);

// Cuts both buffers to what the chosen model's views can hold; true when something was cut.
bool fitBuffersToLimits(ProjectData& data, const AreaLimits& limits);

}  // namespace vor
