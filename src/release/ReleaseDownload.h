#pragma once
// What a release program does with its project: the download settings, made by the same code
// as `vorisp download --project` (so the chip gets exactly what that command would give it), the
// serial numbers of the project's counters with their own state file per release, and the text
// `--check` prints. No Qt here: the window and the checks share it.
#include <string>

#include "cli/SerialOptions.h"
#include "cli/SessionRunner.h"
#include "engine/DownloadSettings.h"
#include "project/ReleaseFile.h"

namespace vor::upgrade {

// The release this program carries, read from its own file as data.
ReleaseReading readOwnRelease();

struct RunChoice {
  std::string port;  // a device path or a port-list name
  int minBaudIndex = 1;
  int maxBaudIndex = 9;
  bool repeat = false;
  int repeatDelayIndex = 0;
  std::string serialStatePath;  // empty: releaseSerialStatePath of the block's identifier
};

// Where a release keeps the next serial numbers: one file per release identifier beside the
// command line's state file, so two releases never share a series by accident.
std::string releaseSerialStatePath(const std::string& releaseId);

// The settings and serial-number hooks of one run; false after a message on stderr (and in why
// for the window).
bool prepareRun(const ReleaseReading& release, const RunChoice& choice, DownloadSettings& settings,
                cli::ChipHooks& hooks, OwnedMessage& why);

// Prints what the release holds: the project as `vorisp project show` shows it (path given as
// shownPath), then the release block. Returns the exit status.
int printCheck(const std::string& path, Language lang);

}  // namespace vor::upgrade
