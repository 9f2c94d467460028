#pragma once
// The release program without its window, for scripts: `--download-now --exit` where there is
// no display to show one on, and a release that cannot be read, which has nothing to show a
// window for but a box nobody may be there to close. No Qt here.
#include <string>

#include "project/ReleaseFile.h"

namespace vor::upgrade {

// Whether a window can be shown at all: Qt's platform is named (offscreen included), or an X11
// or Wayland display is set in the environment.
bool displayAvailable();

// The reason a release cannot be run, on stderr after the program's name; the exit status for
// an unreadable input (2).
int refuseUnreadableRelease(const std::string& program, const ReleaseReading& release);

struct HeadlessChoice {
  std::string port;  // a device path or a port-list name; empty: the first port found
  std::string serialStatePath;
};

// One download of the release's project, as the window's Download button starts it with the
// release's baud limits, the log on stdout; returns its exit status.
int runWithoutWindow(const ReleaseReading& release, const HeadlessChoice& choice);

}  // namespace vor::upgrade
