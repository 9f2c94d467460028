#pragma once
// What a release program does with its project: the download settings, made by the same code
// as `vorisp download --project` (so the chip gets exactly what that command would give it), the
// serial numbers from the release's series in the production store of the machine it runs on
// (or a state file given with --serial-state), each chip's row in that store, and the text
// `--check` prints. No Qt here: the window and the checks share it.
#include <memory>
#include <string>

#include "engine/DownloadSettings.h"
#include "project/ReleaseFile.h"
#include "run/ChipHooks.h"
#include "run/ProductionLine.h"

namespace vor::upgrade {

// The release this program carries, read from its own file as data.
ReleaseReading readOwnRelease();

struct RunChoice {
  std::string port;  // a device path, a port-list name or "USBn"
  int minBaudIndex = 1;
  int maxBaudIndex = 9;
  bool repeat = false;
  int repeatDelayIndex = 0;
  std::string serialStatePath;  // empty: the series in the production store
  std::string db;               // empty: the machine's default production store
};

// The settings and hooks (serial numbers, record rows) of one run; false after a message on
// stderr (and in why for the window). record is the store the hooks write to.
bool prepareRun(const ReleaseReading& release, const RunChoice& choice, DownloadSettings& settings,
                run::ChipHooks& hooks, std::shared_ptr<run::ProductionLine>& record,
                OwnedMessage& why);

// Prints what the release holds: the project as `vorisp project show` shows it (path given as
// shownPath), then the release block. Returns the exit status.
int printCheck(const std::string& path, Language lang);

}  // namespace vor::upgrade
